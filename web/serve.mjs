// Serves the page's folder on the loopback interface, with the content
// security policy the page is meant to live under. Used by the browser tests
// and the figures, and by hand:
//   node web/serve.mjs [folder] [--port N]      (default build/web/site, 8080)
import {createServer} from 'node:http';
import {readFile} from 'node:fs/promises';
import {join, extname, resolve, sep} from 'node:path';
import {fileURLToPath} from 'node:url';

export const ContentSecurityPolicy =
    "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'";

const types = {
    '.html': 'text/html; charset=utf-8',
    '.css': 'text/css; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.wasm': 'application/wasm',
    '.gif': 'image/gif',
    '.png': 'image/png',
    '.ico': 'image/x-icon',
};

// Resolves to {url, requests, close}; requests lists every path asked for.
export function serve(folder, {port = 0, headers = {}} = {}) {
    const root = resolve(folder);
    const requests = [];
    const server = createServer(async (request, response) => {
        const path = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
        requests.push(path);
        const file = resolve(join(root, path.endsWith('/') ? path + 'index.html' : path));
        const type = types[extname(file)];
        if (!['GET', 'HEAD'].includes(request.method) || !file.startsWith(root + sep) || type === undefined) {
            response.writeHead(404).end();
            return;
        }
        try {
            const body = await readFile(file);
            response.writeHead(200, {
                'Content-Type': type,
                'Content-Security-Policy': ContentSecurityPolicy,
                'Cache-Control': 'no-store',
                ...headers,
            });
            response.end(body);
        } catch {
            response.writeHead(404).end();
        }
    });
    return new Promise((resolvePromise, reject) => {
        server.once('error', reject);
        server.listen(port, '127.0.0.1', () => {
            resolvePromise({
                url: `http://127.0.0.1:${server.address().port}/`,
                requests,
                close: () => new Promise((done) => server.close(done)),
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
