// Serves the page's folder on the loopback interface, with the headers the
// page is meant to be served with: its content security policy, a caching
// policy under which every file is revalidated, and compression. Used by the
// browser tests and the figures, and by hand:
//   node web/serve.mjs [folder] [--port N] [--base /path/]
//   (default build/web/site, 8080, /)
// It answers GET and HEAD for the folder's own files and nothing else: no
// path leads out of the folder, by dot segments, encoded or not, backslashes
// or symbolic links.
import {createServer} from 'node:http';
import {createHash} from 'node:crypto';
import {readFile, realpath, stat} from 'node:fs/promises';
import {extname, isAbsolute, join, relative, resolve, sep} from 'node:path';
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

// Each file read and compressed once, again only when its time or size on
// disk changes; its tag is a digest of what it holds, so that a rebuilt file
// of the same size is never taken for the one before.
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

// A weight as a request gives it: 0 to 1 with at most three decimals.
const Weight = /^(?:0(?:\.\d{0,3})?|1(?:\.0{0,3})?)$/;

// How much the request wants each coding it names, '*' for those it does not
// name; a weight that is no weight makes its coding unwanted.
function weights(header) {
    const wanted = new Map();
    for (const part of header.split(',')) {
        const [name, ...parameters] = part.split(';').map((piece) => piece.trim());
        if (name === '') {
            continue;
        }
        let weight = 1;
        for (const parameter of parameters) {
            const [key, value = ''] = parameter.split('=').map((piece) => piece.trim());
            if (key.toLowerCase() === 'q') {
                weight = Weight.test(value) ? Number(value) : 0;
            }
        }
        wanted.set(name.toLowerCase(), weight);
    }
    return wanted;
}

// The coding the request wants most of those the file has, brotli before
// gzip when it wants both as much; none when it names no coding at all.
function encodingFor(header, available) {
    if (header === undefined) {
        return 'identity';
    }
    const wanted = weights(header);
    let best = 'identity';
    let bestWeight = 0;
    for (const name of available) {
        const weight = wanted.get(name) ?? wanted.get('*') ?? 0;
        if (weight > bestWeight) {
            best = name;
            bestWeight = weight;
        }
    }
    return best;
}

// Whether the request's If-None-Match names this tag (or any, '*').
function matches(header, etag) {
    return header !== undefined &&
        header.split(',').map((tag) => tag.trim().replace(/^W\//, '')).some((tag) => tag === etag || tag === '*');
}

// Whether `file` lies inside `folder`, by whole names: site-other is not in site.
function isInside(folder, file) {
    const path = relative(folder, file);
    return path !== '' && !isAbsolute(path) && path.split(sep)[0] !== '..';
}

// The file of the folder a request's path names, its path inside the site as
// the request gave it, or null for any path that is not one of the folder's
// names: outside the base, with a dot segment, or with an encoded slash,
// backslash or NUL inside a name.
function fileFor(root, base, pathname) {
    if (!pathname.startsWith(base)) {
        return null;
    }
    let names;
    try {
        names = pathname.slice(base.length).split('/').map(decodeURIComponent);
    } catch {
        return null;
    }
    if (names.some((name) => name === '.' || name === '..' || /[/\\\0]/.test(name))) {
        return null;
    }
    const path = names.join('/');
    const file = resolve(root, path === '' || path.endsWith('/') ? path + 'index.html' : path);
    return isInside(root, file) ? {file, path: `/${path}`} : null;
}

// Resolves to {url, requests, close}; requests lists the path of every file of
// the site asked for, as a path inside the site ("/" for its first page). The
// site is served at `base`, a path ending in "/" ("/games/zanporu/"), the
// server's root unless told. `intercept(path)`, if given, is awaited before each answer for a file
// of the site: it may hold the file back, or give {status, body} to answer
// instead of the file.
export function serve(folder, {port = 0, base = '/', headers = {}, intercept} = {}) {
    if (!base.startsWith('/') || !base.endsWith('/') || base.split('/').some((name) => name === '.' || name === '..')) {
        return Promise.reject(new Error(`The base path must start and end with "/", with no . or ..: ${base}`));
    }
    const root = resolve(folder);
    const requests = [];

    async function answer(request, response) {
        if (request.method !== 'GET' && request.method !== 'HEAD') {
            response.writeHead(405, {'Allow': 'GET, HEAD'}).end();
            return;
        }
        let pathname;
        try {
            pathname = new URL(request.url, 'http://127.0.0.1').pathname;
        } catch {
            response.writeHead(400).end();
            return;
        }
        const found = fileFor(root, base, pathname);
        const type = found && types[extname(found.file)];
        if (!type) {
            response.writeHead(404).end();
            return;
        }
        requests.push(found.path);
        const instead = await intercept?.(found.path);
        if (instead) {
            response.writeHead(instead.status, {'Content-Type': type}).end(instead.body);
            return;
        }
        let entry;
        try {
            // A symbolic link may point anywhere: only what it points to counts.
            const [realRoot, realFile] = await Promise.all([realpath(root), realpath(found.file)]);
            if (!isInside(realRoot, realFile)) {
                throw new Error('outside the folder');
            }
            entry = await prepare(realFile);
        } catch {
            response.writeHead(404).end();
            return;
        }
        const encoding = encodingFor(request.headers['accept-encoding'],
                                     ['br', 'gzip'].filter((name) => entry[name] !== undefined));
        // Each coding is a representation of its own, so each has its own tag:
        // a cache that holds the gzip body must not be told that it is the br one.
        const etag = encoding === 'identity' ? entry.etag : entry.etag.replace(/"$/, `-${encoding}"`);
        const common = {
            'Content-Type': type,
            'Content-Security-Policy': ContentSecurityPolicy,
            'Cache-Control': CachePolicy,
            'ETag': etag,
            'Vary': 'Accept-Encoding',
            'X-Content-Type-Options': 'nosniff',
            ...headers,
        };
        if (matches(request.headers['if-none-match'], etag)) {
            response.writeHead(304, common).end();
            return;
        }
        const body = entry[encoding];
        response.writeHead(200, {
            ...common,
            ...(encoding === 'identity' ? {} : {'Content-Encoding': encoding}),
            'Content-Length': body.length,
        });
        response.end(request.method === 'HEAD' ? undefined : body);
    }

    const server = createServer((request, response) => {
        answer(request, response).catch(() => {
            if (response.headersSent) {
                response.destroy();
            } else {
                response.writeHead(500).end();
            }
        });
    });
    // The page asks its site whether it has a relay by opening a socket at
    // /ws with no room (a relay closes it with 4000). This server has no
    // rooms: it takes the socket and closes it at once as a normal closure,
    // so that the page offers none and its console stays clean.
    server.on('upgrade', (request, socket) => {
        const key = request.headers['sec-websocket-key'];
        if (request.headers.upgrade?.toLowerCase() !== 'websocket' || typeof key !== 'string') {
            socket.destroy();
            return;
        }
        const accept = createHash('sha1').update(`${key}258EAFA5-E914-47DA-95CA-C5AB0DC85B11`).digest('base64');
        socket.on('error', () => socket.destroy());
        socket.write('HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n' +
                     `Sec-WebSocket-Accept: ${accept}\r\n\r\n`);
        // A close frame with the code 1000; the server closes the connection
        // first, as a socket's server should.
        socket.end(Buffer.from([0x88, 0x02, 0x03, 0xe8]), () => socket.destroy());
    });
    return new Promise((resolvePromise, reject) => {
        server.once('error', reject);
        server.listen(port, '127.0.0.1', () => {
            resolvePromise({
                url: `http://127.0.0.1:${server.address().port}${base}`,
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
    const option = (name, fallback) => {
        const at = args.indexOf(name);
        return at >= 0 ? args.splice(at, 2)[1] : fallback;
    };
    const port = Number(option('--port', '8080'));
    const base = option('--base', '/');
    const folder = args[0] ?? join(fileURLToPath(new URL('..', import.meta.url)), 'build/web/site');
    try {
        if (!Number.isInteger(port) || port < 0 || port > 65535) {
            throw new Error('The port must be a number from 0 to 65535');
        }
        if (!(await stat(folder)).isDirectory()) {
            throw new Error(`Not a folder: ${folder}`);
        }
        const {url} = await serve(folder, {port, base});
        console.log(`Serving ${folder} on ${url} (Ctrl+C to stop)`);
    } catch (error) {
        console.error(`serve.mjs: ${error.message}`);
        process.exit(2);
    }
}
