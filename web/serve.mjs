// Serves the page's folder on the loopback interface, with the headers the
// page is meant to be served with: its content security policy, a caching
// policy under which every file is revalidated, and compression. Used by the
// browser tests and the figures, and by hand:
//   node web/serve.mjs [folder] [--port N]      (default build/web/site, 8080)
import {createServer} from 'node:http';
import {createHash} from 'node:crypto';
import {readFile, stat} from 'node:fs/promises';
import {join, extname, resolve, sep} from 'node:path';
import {fileURLToPath} from 'node:url';
import {brotliCompressSync, constants, gzipSync} from 'node:zlib';

export const ContentSecurityPolicy =
    "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'";

// Every file may be kept, but is asked after again before each use (answered
// 304 while it is unchanged): the files keep their names from build to build.
// No no-store, so that the browser may keep the page in its back/forward cache.
export const CachePolicy = 'no-cache';

const types = {
    '.html': 'text/html; charset=utf-8',
    '.css': 'text/css; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.webmanifest': 'application/manifest+json; charset=utf-8',
    '.gif': 'image/gif',
    '.png': 'image/png',
    '.ico': 'image/x-icon',
};
// The pictures are compressed already; everything else shrinks.
const compressed = new Set(['.html', '.css', '.js', '.webmanifest', '.ico']);

// Each file read and compressed once, again only when it changes on disk.
const prepared = new Map();

async function prepare(file) {
    const {mtimeMs, size} = await stat(file);
    const known = prepared.get(file);
    if (known?.mtimeMs === mtimeMs && known.size === size) {
        return known;
    }
    const body = await readFile(file);
    const entry = {
        mtimeMs,
        size,
        identity: body,
        etag: `"${createHash('sha256').update(body).digest('base64url').slice(0, 22)}"`,
    };
    if (compressed.has(extname(file))) {
        entry.br = brotliCompressSync(body, {params: {[constants.BROTLI_PARAM_QUALITY]: 11}});
        entry.gzip = gzipSync(body, {level: 9});
    }
    prepared.set(file, entry);
    return entry;
}

// The first of brotli and gzip the request accepts, or none.
function encodingFor(request, entry) {
    const accepted = (request.headers['accept-encoding'] ?? '').split(',')
        .map((part) => part.trim().split(';'))
        .filter(([, q]) => q === undefined || !/^q=0(\.0*)?$/.test(q.trim()))
        .map(([name]) => name.trim());
    return ['br', 'gzip'].find((name) => entry[name] !== undefined && accepted.includes(name)) ?? 'identity';
}

// Resolves to {url, requests, close}; requests lists every path asked for.
// `intercept(path)`, if given, is awaited before each answer: it may hold a
// file back, or give {status, body} to answer instead of the file.
export function serve(folder, {port = 0, headers = {}, intercept} = {}) {
    const root = resolve(folder);
    const requests = [];
    const server = createServer(async (request, response) => {
        let path;
        try {
            path = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
        } catch {
            response.writeHead(400).end();
            return;
        }
        requests.push(path);
        const file = resolve(join(root, path.endsWith('/') ? path + 'index.html' : path));
        const type = types[extname(file)];
        if (!['GET', 'HEAD'].includes(request.method) || !file.startsWith(root + sep) || type === undefined) {
            response.writeHead(404).end();
            return;
        }
        const instead = await intercept?.(path);
        if (instead) {
            response.writeHead(instead.status, {'Content-Type': type}).end(instead.body);
            return;
        }
        let entry;
        try {
            entry = await prepare(file);
        } catch {
            response.writeHead(404).end();
            return;
        }
        const common = {
            'Content-Type': type,
            'Content-Security-Policy': ContentSecurityPolicy,
            'Cache-Control': CachePolicy,
            'ETag': entry.etag,
            'Vary': 'Accept-Encoding',
            ...headers,
        };
        if (request.headers['if-none-match'] === entry.etag) {
            response.writeHead(304, common).end();
            return;
        }
        const encoding = encodingFor(request, entry);
        const body = entry[encoding];
        response.writeHead(200, {
            ...common,
            ...(encoding === 'identity' ? {} : {'Content-Encoding': encoding}),
            'Content-Length': body.length,
        });
        response.end(request.method === 'HEAD' ? undefined : body);
    });
    return new Promise((resolvePromise, reject) => {
        server.once('error', reject);
        server.listen(port, '127.0.0.1', () => {
            resolvePromise({
                url: `http://127.0.0.1:${server.address().port}/`,
                requests,
                // Also ends the connections a browser keeps open, so that the
                // address is gone at once, as when the network is.
                close: () => new Promise((done) => {
                    server.close(done);
                    server.closeAllConnections();
                }),
            });
        });
    });
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
    const args = process.argv.slice(2);
    const portAt = args.indexOf('--port');
    const port = portAt >= 0 ? Number(args.splice(portAt, 2)[1]) : 8080;
    const folder = args[0] ?? join(fileURLToPath(new URL('..', import.meta.url)), 'build/web/site');
    const {url} = await serve(folder, {port});
    console.log(`Serving ${folder} on ${url} (Ctrl+C to stop)`);
}
