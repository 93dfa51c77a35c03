// The page under its content security policy: nothing it does is refused,
// it asks only for its own files, and it keeps nothing in the browser but
// those files, for offline play.
import assert from 'node:assert/strict';
import {readFile} from 'node:fs/promises';
import {after, before, test} from 'node:test';
import {ContentSecurityPolicy} from '../../web/serve.mjs';
import {GamePage, SiteFolder, startSite} from './site.mjs';
import {Referee} from './referee.mjs';

let site;
before(async () => {
    site = await startSite();
});
after(async () => {
    await site?.close();
});

test('a game under the policy: no violation, only its own files, nothing else stored', async () => {
    let policy;
    const game = await GamePage.open(site, {
        beforeLoad: (page) => page.on('response', (response) => {
            if (response.url() === site.server.url) {
                policy = response.headers()['content-security-policy'];
            }
        }),
    });
    assert.equal(policy, ContentSecurityPolicy);
    const referee = new Referee(false);
    for (const index of [5, 6, 7]) {
        await game.play(referee, 'right', index);
    }
    await game.fireToTheEnd(referee, Array.from({length: 36}, (_, index) => index));
    await game.chooseMode(true);
    await game.expect(new Referee(true), 'two players chosen');
    const worker = await readFile(`${SiteFolder}/service-worker.js`, 'utf8');
    const build = worker.match(/const Build = '([^']+)'/)[1];
    const stored = await game.page.evaluate(async () => ({
        worker: await navigator.serviceWorker.ready.then(() => true),
        cookie: document.cookie,
        local: localStorage.length,
        session: sessionStorage.length,
        databases: (await indexedDB.databases()).length,
        caches: await caches.keys(),
    }));
    assert.deepEqual({...stored, caches: stored.caches.map((name) => name.endsWith(` ${build}`))},
                     {worker: true, cookie: '', local: 0, session: 0, databases: 0, caches: [true]});
    assert.deepEqual(await game.page.cookies(), []);
    // GamePage.close fails on any violation, error or foreign request.
    await game.close();
});

// The watch on violations sees them: an inline style and an eval, both of
// which the policy forbids, are reported.
test('a violation of the policy is noticed', async () => {
    const game = await GamePage.open(site);
    await game.page.evaluate(() => {
        document.body.setAttribute('style', 'color: red');
        try {
            eval('1');
        } catch {
            // refused, as it must be
        }
    });
    await assert.rejects(game.close(), /style-src|script-src|unsafe-eval|Refused/);
});
