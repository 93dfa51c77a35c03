// The page offline and installed: after its first load it opens and plays
// with the network gone, a new build replaces what it keeps, Back returns to
// the game in progress, its manifest makes it installable; and the headers it
// is served with (compression, a caching policy that revalidates, no
// no-store).
import assert from 'node:assert/strict';
import {cp, mkdtemp, readFile, readdir, rm, writeFile} from 'node:fs/promises';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {after, before, test} from 'node:test';
import {ContentSecurityPolicy, serve} from '../../web/serve.mjs';
import {InFirefox, InWebKit} from './browser.mjs';
import {GamePage, SiteFolder, startSite} from './site.mjs';
import {Referee} from './referee.mjs';
import {Captions} from './texts.mjs';

let site;
before(async () => {
    site = await startSite();
});
after(async () => {
    await site?.close();
});

// Until the page's service worker has its files and is active, to answer for
// the page from its next load on.
const installed = (page) => page.evaluate(async () => {
    await navigator.serviceWorker.ready;
});

// The caches the page holds: each name with the paths it keeps.
const kept = (page) => page.evaluate(async () => {
    const held = {};
    for (const name of await caches.keys()) {
        const requests = await (await caches.open(name)).keys();
        held[name] = requests.map((request) => new URL(request.url).pathname).sort();
    }
    return held;
});

const stampOf = (worker) => worker.match(/const Kept = '([^']+)'/)[1];

test('after its first load the page opens and plays with the network gone', async () => {
    // A server of its own, a fresh origin, which goes away after the first load.
    const server = await serve(SiteFolder);
    try {
        const first = await GamePage.open({...site, server});
        await installed(first.page);
        const files = (await readdir(SiteFolder)).filter((name) => name !== 'service-worker.js');
        const stamp = stampOf(await readFile(join(SiteFolder, 'service-worker.js'), 'utf8'));
        assert.deepEqual(await kept(first.page), {
            [stamp]: ['/', ...files.map((name) => `/${name}`)].sort(),
        }, 'every file of the page kept, under the build\'s name');
        await server.close();
        await fetch(server.url).then(() => assert.fail('the server is still there'), () => {});

        const offline = new GamePage({...site, server}, first.page);
        await first.page.reload();
        await offline.ready();
        const referee = new Referee(false);
        for (const index of [4, 11, 30]) {
            await offline.play(referee, 'right', index);
        }
        await offline.fireToTheEnd(referee, [0, 1], {toTheEnd: false});
        await offline.expectPixels(await offline.state(), 'offline, two shots');
        // No request failed, no error: everything came from what was kept.
        await offline.close();
    } finally {
        await server.close();
    }
});

test('a new build replaces the files kept from the last', async () => {
    const folder = await mkdtemp(join(tmpdir(), 'zanporu-build-'));
    await cp(SiteFolder, folder, {recursive: true});
    const server = await serve(folder);
    try {
        const game = await GamePage.open({...site, server, files: new Set(await readdir(folder))});
        await installed(game.page);
        // What a new build brings: a changed file, and the worker with a new stamp.
        const worker = await readFile(join(folder, 'service-worker.js'), 'utf8');
        const old = stampOf(worker);
        await writeFile(join(folder, 'service-worker.js'), worker.replace(old, 'zanporu-next'));
        const style = `${await readFile(join(folder, 'page.css'), 'utf8')}\n/* the next build */\n`;
        await writeFile(join(folder, 'page.css'), style);
        const after = await game.page.evaluate(async () => {
            const registration = await navigator.serviceWorker.getRegistration();
            await registration.update();
            const next = registration.installing ?? registration.waiting;
            if (next.state !== 'activated') {
                await new Promise((resolve) => next.addEventListener('statechange', () => {
                    if (next.state === 'activated') {
                        resolve();
                    }
                }));
            }
            // The old worker's cache goes once the new one has taken over.
            for (let wait = 0; wait < 100 && (await caches.keys()).length > 1; ++wait) {
                await new Promise((resolve) => setTimeout(resolve, 20));
            }
            return {
                names: await caches.keys(),
                style: await (await (await caches.open('zanporu-next')).match('page.css'))?.text(),
            };
        });
        assert.deepEqual(after, {names: ['zanporu-next'], style});
        await game.close();
    } finally {
        await server.close();
        await rm(folder, {recursive: true, force: true});
    }
});

// Firefox keeps the page as well, but puppeteer over WebDriver BiDi waits in
// vain for Back to end when the page comes from the back/forward cache.
test('Back after leaving the page finds the game in progress as it was left', {
    skip: InFirefox && 'puppeteer sees no end of Back from the back/forward cache over WebDriver BiDi',
}, async () => {
    const game = await GamePage.open(site);
    const referee = new Referee(false);
    for (const index of [2, 9]) {
        await game.play(referee, 'right', index);
    }
    await game.page.evaluate(() => {
        window.__kept = true;
    });
    await game.page.goto('about:blank');
    await game.page.goBack();
    // The same document, not a new one: the browser kept the page whole.
    assert.equal(await game.page.evaluate(() => window.__kept), true);
    await game.expect(referee, 'Back');
    await game.close();
});

// The width and height a PNG's header gives.
const pngSize = (bytes) => `${bytes.readUInt32BE(16)}x${bytes.readUInt32BE(20)}`;

test('the manifest names the game in Japanese, with its icons at their sizes, one for masks', async () => {
    const game = await GamePage.open(site);
    const href = await game.page.$eval('link[rel="manifest"]', (link) => link.href);
    const manifest = await (await fetch(href)).json();
    assert.deepEqual({
        name: manifest.name, short: manifest.short_name, lang: manifest.lang, display: manifest.display,
        start: new URL(manifest.start_url, href).href, theme: /^#[0-9a-f]{6}$/.test(manifest.theme_color),
    }, {
        name: Captions.MainCaption, short: Captions.MainCaption, lang: 'ja', display: 'standalone',
        start: site.server.url, theme: true,
    });
    const icons = [];
    for (const icon of manifest.icons) {
        const bytes = Buffer.from(await (await fetch(new URL(icon.src, href))).arrayBuffer());
        assert.equal(pngSize(bytes), icon.sizes, `${icon.src} is as large as the manifest says`);
        icons.push(`${icon.sizes} ${icon.purpose}`);
    }
    assert.deepEqual(icons.sort(), ['192x192 any', '512x512 maskable']);
    if (!InFirefox && !InWebKit) {
        // Chromium's own verdict on installing the page as an app.
        const client = await game.page.createCDPSession();
        const {errors} = await client.send('Page.getAppManifest');
        assert.deepEqual(errors, [], 'the manifest as Chromium reads it');
        await installed(game.page);
        const {installabilityErrors} = await client.send('Page.getInstallabilityErrors');
        assert.deepEqual(installabilityErrors, []);
    }
    await game.close();
});

// The headers of every file of the page, for each way of asking.
test('every file is served compressed where that helps, revalidated, never no-store', async () => {
    const server = await serve(SiteFolder);
    try {
        for (const name of await readdir(SiteFolder)) {
            const url = new URL(name === 'index.html' ? '' : name, server.url);
            const bytes = await readFile(join(SiteFolder, name));
            const packed = !/\.(gif|png)$/.test(name);
            for (const [accepts, encoding] of [['br, gzip', 'br'], ['gzip', 'gzip'], ['identity', null]]) {
                const response = await fetch(url, {headers: {'Accept-Encoding': accepts}});
                const headers = Object.fromEntries(response.headers);
                assert.equal(headers['content-encoding'], packed ? encoding ?? undefined : undefined, `${name} for ${accepts}`);
                assert.deepEqual(Buffer.from(await response.arrayBuffer()), bytes, `${name} for ${accepts}`);
                assert.equal(headers['content-security-policy'], ContentSecurityPolicy);
                assert.equal(headers['cache-control'], 'no-cache', `${name}: kept, but revalidated`);
                if (packed) {
                    assert.equal(headers.vary, 'Accept-Encoding');
                }
            }
            const {headers} = await fetch(url, {method: 'HEAD'});
            const again = await fetch(url, {headers: {'If-None-Match': headers.get('etag')}});
            assert.equal(again.status, 304, `${name} unchanged answers 304`);
        }
    } finally {
        await server.close();
    }
});
