// The page's server on its own, asked as a browser or anyone on a network
// may ask it: a file rebuilt is served anew, codings follow the request's
// weights, no path leads out of the site's folder, and it answers nothing but
// GET and HEAD.
import assert from 'node:assert/strict';
import {request} from 'node:http';
import {mkdir, mkdtemp, rm, symlink, utimes, writeFile} from 'node:fs/promises';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {after, before, test} from 'node:test';
import {brotliDecompressSync, gunzipSync} from 'node:zlib';
import {serve} from '../../web/serve.mjs';

// A site folder, and beside it a folder whose name starts with the site's,
// holding what must never be served.
let folder;
let site;
const Script = 'const game = "zanporu";\n'.repeat(40);
const Secret = 'the neighbour\'s secret';
before(async () => {
    folder = await mkdtemp(join(tmpdir(), 'zanporu-serve-'));
    site = join(folder, 'site');
    await mkdir(site);
    await mkdir(join(folder, 'site-other'));
    await writeFile(join(site, 'index.html'), '<!DOCTYPE html><title>site</title>');
    await writeFile(join(site, 'page.js'), Script);
    await writeFile(join(site, 'board.gif'), 'GIF89a not really');
    await writeFile(join(folder, 'site-other', 'secret.html'), Secret);
    await writeFile(join(folder, 'secret.css'), Secret);
    await symlink(join(folder, 'site-other', 'secret.html'), join(site, 'link.html'));
    await symlink('page.js', join(site, 'same.js'));
});
after(async () => {
    await rm(folder, {recursive: true, force: true});
});

// One request sent exactly as given, path and headers untouched (fetch would
// tidy the path first); the body as it came, undecoded.
function ask(url, path, {method = 'GET', headers = {}} = {}) {
    const {port} = new URL(url);
    return new Promise((resolve, reject) => {
        const sent = request({host: '127.0.0.1', port, path, method, headers}, (response) => {
            const chunks = [];
            response.on('data', (chunk) => chunks.push(chunk));
            response.on('end', () => resolve({
                status: response.statusCode, headers: response.headers, body: Buffer.concat(chunks),
            }));
        });
        sent.on('error', reject);
        sent.end();
    });
}

function decoded({headers, body}) {
    const decode = {br: brotliDecompressSync, gzip: gunzipSync}[headers['content-encoding']] ?? ((bytes) => bytes);
    return decode(body).toString();
}

async function withServer(options, run) {
    const server = await serve(site, options);
    try {
        await run(server);
    } finally {
        await server.close();
    }
}

test('a file rebuilt at the same size is served anew in every coding, its old tag answered with it', async () => {
    await withServer({}, async (server) => {
        const css = join(site, 'rebuilt.css');
        await writeFile(css, 'a { color: red; }');
        const first = await ask(server.url, '/rebuilt.css');
        assert.equal(decoded(first), 'a { color: red; }');
        // Each coding is its own representation: a tag names one body only.
        const tags = new Map();
        for (const coding of ['identity', 'gzip', 'br']) {
            tags.set(coding, (await ask(server.url, '/rebuilt.css', {headers: {'Accept-Encoding': coding}})).headers.etag);
        }
        assert.equal(new Set(tags.values()).size, 3, `one tag for two codings: ${[...tags.entries()]}`);
        const other = await ask(server.url, '/rebuilt.css',
                                {headers: {'Accept-Encoding': 'br', 'If-None-Match': tags.get('gzip')}});
        assert.equal(other.status, 200, 'the gzip body\'s tag revalidates the br body');
        // The next build, as long, written a moment later.
        await writeFile(css, 'b { color: red; }');
        const later = new Date(Date.now() + 2000);
        await utimes(css, later, later);
        for (const coding of ['identity', 'gzip', 'br']) {
            const again = await ask(server.url, '/rebuilt.css',
                                    {headers: {'Accept-Encoding': coding, 'If-None-Match': first.headers.etag}});
            assert.equal(again.status, 200, `the old tag, ${coding}`);
            assert.equal(decoded(again), 'b { color: red; }', `the body, ${coding}`);
            assert.notEqual(again.headers.etag, first.headers.etag);
            const unchanged = await ask(server.url, '/rebuilt.css',
                                        {headers: {'Accept-Encoding': coding, 'If-None-Match': again.headers.etag}});
            assert.equal(unchanged.status, 304, `the new tag, ${coding}`);
        }
    });
});

// What Accept-Encoding says, and the coding the script must come in.
const codings = [
    [undefined, 'identity'],
    ['', 'identity'],
    ['br, gzip', 'br'],
    ['gzip, br', 'br'],
    ['gzip', 'gzip'],
    ['deflate, identity', 'identity'],
    ['br;q=0', 'identity'],
    ['br;q=0, gzip', 'gzip'],
    ['br; q=0.0, gzip;q=0.000', 'identity'],
    ['BR;Q=0, GZIP', 'gzip'],
    ['br;level=5;q=0, gzip', 'gzip'],
    ['gzip;q=1, br;q=0.5', 'gzip'],
    ['br;q=0.2, gzip;q=0.8', 'gzip'],
    ['br;q=0.9, gzip;q=0.8', 'br'],
    ['br;q=nonsense, gzip', 'gzip'],
    ['*', 'br'],
    ['*;q=0', 'identity'],
    ['gzip;q=0, *', 'br'],
    ['br;q=0, *', 'gzip'],
    ['*, br;q=0', 'gzip'],
    ['br;q=0, gzip;q=0, *;q=0.5', 'identity'],
];

test('each file comes in the coding the request wants most, and whole', async () => {
    await withServer({}, async (server) => {
        for (const [accepts, coding] of codings) {
            const headers = accepts === undefined ? {} : {'Accept-Encoding': accepts};
            const answer = await ask(server.url, '/page.js', {headers});
            assert.equal(answer.headers['content-encoding'] ?? 'identity', coding, `Accept-Encoding: ${accepts}`);
            assert.equal(decoded(answer), Script, `Accept-Encoding: ${accepts}`);
            const picture = await ask(server.url, '/board.gif', {headers});
            assert.equal(picture.headers['content-encoding'], undefined, `a picture for ${accepts}`);
        }
    });
});

// Paths that would lead out of the site's folder, as a request line may
// carry them: plain, encoded, with backslashes, and by a symbolic link.
const outside = [
    '/../site-other/secret.html',
    '/../site/../site-other/secret.html',
    '/%2e%2e/site-other/secret.html',
    '/%2E%2E/site-other/secret.html',
    '/.%2e/site-other/secret.html',
    '/..%2fsite-other%2fsecret.html',
    '/%2e%2e%2fsite-other%2fsecret.html',
    '/%2e%2e%2f..%2fsecret.css',
    '/..\\site-other\\secret.html',
    '\\..\\site-other\\secret.html',
    '/..%5csite-other%5csecret.html',
    '/%2e%2e%5c%2e%2e%5csecret.css',
    '/link.html',
    '/page.js%00.html',
];

test('no path leads out of the site\'s folder', async () => {
    await withServer({}, async (server) => {
        for (const path of outside) {
            const answer = await ask(server.url, path);
            assert.ok([400, 403, 404].includes(answer.status), `${path} answered ${answer.status}`);
            assert.equal(answer.body.length, 0, `${path} answered with a body`);
        }
        // While the site's own files, a link among them included, are served.
        for (const path of ['/', '/index.html', '/page.js', '/same.js', '/./page.js']) {
            assert.equal((await ask(server.url, path)).status, 200, path);
        }
    });
});

test('only GET and HEAD are answered', async () => {
    await withServer({}, async (server) => {
        for (const method of ['POST', 'PUT', 'DELETE', 'PATCH', 'OPTIONS', 'TRACE', 'PROPFIND']) {
            const answer = await ask(server.url, '/page.js', {method});
            assert.deepEqual({status: answer.status, allow: answer.headers.allow, body: answer.body.length},
                             {status: 405, allow: 'GET, HEAD', body: 0}, method);
        }
        const head = await ask(server.url, '/page.js', {method: 'HEAD'});
        assert.deepEqual({status: head.status, length: head.headers['content-length'], body: head.body.length},
                         {status: 200, length: String(Script.length), body: 0});
    });
});

// Served under a path of a larger site, the files are there and nowhere else.
test('under a base path the site is served there and only there', async () => {
    await withServer({base: '/games/zanporu/'}, async (server) => {
        assert.equal(new URL(server.url).pathname, '/games/zanporu/');
        const answers = {};
        for (const path of ['/games/zanporu/', '/games/zanporu/page.js', '/page.js', '/games/page.js',
                            '/games/zanporu-other/page.js', '/games/zanporu/../site-other/secret.html']) {
            answers[path] = (await ask(server.url, path)).status;
        }
        assert.deepEqual(answers, {
            '/games/zanporu/': 200, '/games/zanporu/page.js': 200, '/page.js': 404, '/games/page.js': 404,
            '/games/zanporu-other/page.js': 404, '/games/zanporu/../site-other/secret.html': 404,
        });
        assert.deepEqual(server.requests, ['/', '/page.js']);
    });
    for (const base of ['games/zanporu/', '/games/zanporu', '/games/../']) {
        await assert.rejects(serve(site, {base}), /base path/, base);
    }
});
