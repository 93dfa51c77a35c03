// The page offline and installed: after its first load it opens and plays
// with the network gone, at the root of its server or under a path, from a
// link with a query too; each build keeps its files under a name of its own,
// and a new build replaces what the last kept at the next load of any tab,
// whatever the server lets the browser keep; Back returns to the game in
// progress, its manifest makes it installable; and the headers it is served
// with (compression, a caching policy that revalidates, no no-store).
import assert from 'node:assert/strict';
import {cp, mkdtemp, readFile, readdir, rm, writeFile} from 'node:fs/promises';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {execFile} from 'node:child_process';
import {fileURLToPath} from 'node:url';
import {promisify} from 'node:util';
import {after, before, test} from 'node:test';
import {ContentSecurityPolicy, serve} from '../../web/serve.mjs';
import {InFirefox, InWebKit} from './browser.mjs';
import {GamePage, SiteFolder, startSite} from './site.mjs';
import {Referee} from './referee.mjs';
import {Captions} from './texts.mjs';

const WebFolder = fileURLToPath(new URL('../../web', import.meta.url));

let site;
before(async () => {
    site = await startSite();
});
after(async () => {
    await site?.close();
});

// Whether the page's service worker has its files and is active, to answer
// for the page from its next load on, within half a minute (a loaded
// machine takes its time).
const installed = (page) => page.evaluate(() => Promise.race([
    navigator.serviceWorker.ready.then(() => true),
    new Promise((resolve) => setTimeout(() => resolve(false), 30000)),
]));

// The caches the page holds: each name with the paths it keeps.
const kept = (page) => page.evaluate(async () => {
    const held = {};
    for (const name of await caches.keys()) {
        const requests = await (await caches.open(name)).keys();
        held[name] = requests.map((request) => new URL(request.url).pathname).sort();
    }
    return held;
});

const stampOf = (worker) => worker.match(/const Build = '([^']+)'/)[1];

// Until the next worker the page's registration finds has taken over, or for
// at most twenty seconds; gives the state it got to.
const updated = (page) => page.evaluate(async () => {
    const registration = await navigator.serviceWorker.getRegistration();
    const last = registration.active;
    await registration.update();
    // (Firefox may have installed it by the time the update is done.)
    const next = registration.installing ?? registration.waiting ??
        (registration.active !== last ? registration.active : null);
    if (next) {
        await Promise.race([
            new Promise((resolve) => {
                const check = () => next.state === 'activated' && resolve();
                next.addEventListener('statechange', check);
                check();
            }),
            new Promise((resolve) => setTimeout(resolve, 20000)),
        ]);
    }
    return next?.state;
});

// At the root of its server, and under a path of a larger site.
for (const base of ['/', '/games/zanporu/']) {
    test(`after its first load at ${base} the page opens and plays with the network gone, a link's query too`,
         async () => {
        // A server of its own, a fresh origin, which goes away after the first load.
        const server = await serve(SiteFolder, {base});
        try {
            const first = await GamePage.open({...site, server});
            assert.ok(await installed(first.page), 'the worker installed');
            const scope = await first.page.evaluate(async () => (await navigator.serviceWorker.ready).scope);
            assert.equal(scope, server.url);
            // All but the worker, the scripts of a game against another
            // device and the QR code library of a friend's game, which need
            // the network anyway.
            const files = (await readdir(SiteFolder)).filter((name) => name !== 'service-worker.js' &&
                                                             !/^(network|hashes-.+|qrcode)\.js$/.test(name));
            const stamp = stampOf(await readFile(join(SiteFolder, 'service-worker.js'), 'utf8'));
            const held = await kept(first.page);
            assert.deepEqual(Object.values(held), [[base, ...files.map((name) => `${base}${name}`)].sort()],
                             'every file of the page kept');
            assert.ok(Object.keys(held)[0].endsWith(stamp), 'under the build\'s name');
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
            // A link shared with a query, to the folder and to its page.
            for (const link of ['?from=a-friend', 'index.html?from=a-friend&lang=ja']) {
                await first.page.goto(new URL(link, server.url).href);
                await offline.ready();
                await offline.play(new Referee(false), 'right', 9);
            }
            // No request failed, no error: everything came from what was kept.
            await offline.close();
        } finally {
            await server.close();
        }
    });
}

// Each build's worker written by the build's own step, for a folder of two
// files: its stamp, which names its cache, and the files it keeps.
async function stampFor(files) {
    const folder = await mkdtemp(join(tmpdir(), 'zanporu-stamp-'));
    try {
        for (const [name, text] of Object.entries(files)) {
            await writeFile(join(folder, name), text);
        }
        await promisify(execFile)('cmake', [
            `-DTEMPLATE=${WebFolder}/service-worker.js`, `-DOUTPUT=${folder}/service-worker.js`,
            `-DSITE=${folder}`, `-DFILES=${Object.keys(files).join(',')}`, '-P', `${WebFolder}/stamp_worker.cmake`,
        ]);
        const worker = await readFile(join(folder, 'service-worker.js'), 'utf8');
        return {stamp: stampOf(worker), files: worker.match(/const Files = \[(.*)\];/)[1]};
    } finally {
        await rm(folder, {recursive: true, force: true});
    }
}

test('each build names its own cache: any change to any file gives a new name, the same files the same', async () => {
    const build = {'page.css': 'a { color: red; }', 'page.js': 'let game = 1;'};
    const first = await stampFor(build);
    assert.match(first.stamp, /^[0-9a-f]{16}$/);
    assert.equal(first.files, "'./', 'page.css', 'page.js'");
    assert.deepEqual(await stampFor({...build}), first, 'the same build again');
    for (const [change, next] of [
        ['one file rebuilt at the same size', {...build, 'page.js': 'let game = 2;'}],
        ['the other file', {...build, 'page.css': 'b { color: red; }'}],
        ['the same texts in each other\'s files', {'page.css': build['page.js'], 'page.js': build['page.css']}],
    ]) {
        assert.notEqual((await stampFor(next)).stamp, first.stamp, change);
    }
});

// A server may let the browser keep each file for a while: the new build's
// worker must still fill its cache with the new build's files.
const servers = [
    {name: 'a server that has each file revalidated', headers: {}},
    {name: 'a server that lets the browser keep each file for an hour', headers: {'Cache-Control': 'max-age=3600'}},
];

for (const {name, headers} of servers) {
    test(`behind ${name}, a new build is what the next load of any tab gets, its old cache gone`, async () => {
        // Two copies of the game on one origin, as a site may hold them: the
        // one updated here, and beside it another whose name starts the same.
        const root = await mkdtemp(join(tmpdir(), 'zanporu-build-'));
        const folder = join(root, 'zanporu');
        await cp(SiteFolder, folder, {recursive: true});
        await cp(SiteFolder, join(root, 'zanporu-beta'), {recursive: true});
        const server = await serve(root, {headers});
        const files = new Set(await readdir(folder));
        const copy = (path) => ({...site, server: {...server, url: new URL(path, server.url).href}, files});
        try {
            const beta = await GamePage.open(copy('zanporu-beta/'));
            assert.ok(await installed(beta.page), 'the other copy\'s worker');
            await beta.close();
            // Two tabs of the game, both answered by its worker.
            const game = await GamePage.open(copy('zanporu/'));
            assert.ok(await installed(game.page));
            await game.page.reload();
            await game.ready();
            const other = await GamePage.open(copy('zanporu/'));
            const controlled = (tab) => tab.page.evaluate(() => navigator.serviceWorker.controller !== null);
            assert.deepEqual([await controlled(game), await controlled(other)], [true, true]);
            // What other pages of the origin, and this game's builds before
            // their caches named their scope, left.
            await game.page.evaluate(async () => {
                await caches.open('another page');
                await caches.open('zanporu-0123456789abcdef');
            });
            // What a new build brings: changed files, and the worker with a new stamp.
            const worker = await readFile(join(folder, 'service-worker.js'), 'utf8');
            await writeFile(join(folder, 'service-worker.js'), worker.replace(stampOf(worker), 'next'));
            const style = `${await readFile(join(folder, 'page.css'), 'utf8')}\n/* the next build */\n`;
            await writeFile(join(folder, 'page.css'), style);
            const markup = await readFile(join(folder, 'index.html'), 'utf8');
            await writeFile(join(folder, 'index.html'), markup.replace(/<meta name="version" content="[^"]*">/,
                                                                      '<meta name="version" content="next">'));

            assert.equal(await updated(game.page), 'activated', 'the new worker took over with both tabs open');
            const after = await game.page.evaluate(async () => {
                const names = {};
                for (const name of await caches.keys()) {
                    const paths = (await (await caches.open(name)).keys())
                        .map((request) => new URL(request.url).pathname);
                    const ofTheOtherCopy = paths.length > 0 && paths.every((path) => path.startsWith('/zanporu-beta/'));
                    names[name] = name.endsWith('next') ? 'the next build' : ofTheOtherCopy ? 'the other copy' : name;
                }
                const next = Object.keys(names).find((name) => names[name] === 'the next build');
                return {
                    names: Object.values(names).sort(),
                    style: await (await (await caches.open(next ?? 'none')).match('page.css'))?.text(),
                };
            });
            assert.deepEqual(after, {names: ['another page', 'the next build', 'the other copy'], style});
            await game.page.reload();
            await game.ready();
            assert.equal(await game.page.$eval('meta[name="version"]', (meta) => meta.content), 'next',
                         'the reload is the new build');
            // The tab left open on the last build plays on.
            await other.play(new Referee(false), 'right', 5);
            await game.play(new Referee(false), 'right', 5);
            await other.close();
            await game.close();
        } finally {
            await server.close();
            await rm(root, {recursive: true, force: true});
        }
    });
}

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
        assert.ok(await installed(game.page));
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
