// The relays a friend's game goes through in the page's tests: the real
// zanporu-relay of the C++ build, serving the page's folder and its rooms
// from one port, or three of them behind Debian's HAProxy with TLS, set up
// from deploy/haproxy.cfg as the relay's own test does. Everything listens
// on the loopback address and is stopped by the test.
import {spawn, execFileSync} from 'node:child_process';
import {existsSync} from 'node:fs';
import {mkdtemp, readFile, rm, writeFile} from 'node:fs/promises';
import {createServer, connect} from 'node:net';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {fileURLToPath} from 'node:url';
import {serve} from '../../../web/serve.mjs';

const Root = fileURLToPath(new URL('../../../', import.meta.url));
export const RelayProgram = process.env.ZANPORU_RELAY ?? join(Root, 'build/ci/relay/zanporu-relay');

function findHaproxy() {
    for (const candidate of ['/usr/sbin/haproxy', '/usr/bin/haproxy']) {
        if (existsSync(candidate)) {
            return candidate;
        }
    }
    throw new Error('Debian\'s haproxy is not installed (tools/packages.sh)');
}

function waitFor(what, check, timeout = 10000) {
    const until = Date.now() + timeout;
    return new Promise((resolve, reject) => {
        const look = async () => {
            const found = await check();
            if (found) {
                resolve(found);
            } else if (Date.now() > until) {
                reject(new Error(`no ${what} within ${timeout} ms`));
            } else {
                setTimeout(look, 50);
            }
        };
        look();
    });
}

// One relay process on a port the system picks; with a site folder it serves
// the page's files too. Resolves once it listens, with its port.
export async function startRelay({site = null, perAddress = null} = {}) {
    if (!existsSync(RelayProgram)) {
        throw new Error(`No relay at ${RelayProgram}: build the ci preset first (or set ZANPORU_RELAY)`);
    }
    const args = ['--port', '0'];
    if (site !== null) {
        args.push('--site', site);
    }
    if (perAddress !== null) {
        args.push('--per-address', String(perAddress));
    }
    const child = spawn(RelayProgram, args, {stdio: ['ignore', 'ignore', 'pipe']});
    let log = '';
    child.stderr.setEncoding('utf8');
    child.stderr.on('data', (text) => {
        log += text;
    });
    const exited = new Promise((resolve) => child.once('exit', resolve));
    const port = await waitFor('relay port', () => Number(/port (\d+)/.exec(log)?.[1] ?? 0), 5000);
    return {
        port,
        url: `http://127.0.0.1:${port}/`,
        log: () => log,
        // SIGTERM: the relay closes every socket with 1001 and exits.
        async stop() {
            if (child.exitCode === null && child.signalCode === null) {
                child.kill('SIGTERM');
            }
            await exited;
        },
    };
}

function freePort() {
    return new Promise((resolve, reject) => {
        const probe = createServer();
        probe.once('error', reject);
        probe.listen(0, '127.0.0.1', () => {
            const {port} = probe.address();
            probe.close(() => resolve(port));
        });
    });
}

// Established TCP connections whose local end is on this port, from the
// kernel's own tables: the relay that holds a room has its two members' sockets.
async function establishedOn(port) {
    let count = 0;
    for (const table of ['/proc/net/tcp', '/proc/net/tcp6']) {
        const text = await readFile(table, 'utf8').catch(() => '');
        for (const line of text.split('\n').slice(1)) {
            const fields = line.trim().split(/\s+/);
            if (fields.length > 3 && fields[3] === '01' &&
                parseInt(fields[1].split(':').pop(), 16) === port) {
                ++count;
            }
        }
    }
    return count;
}

// Three relays behind HAProxy with the configuration of deploy/: TLS from a
// certificate the test makes, on a loopback port; the page's files from
// web/serve.mjs in nginx's place. Only where HAProxy listens, what it writes
// to and its limits change from the shipped file.
export async function startRelayFarm(siteFolder) {
    const haproxy = findHaproxy();
    const folder = await mkdtemp(join(tmpdir(), 'zanporu-farm-'));
    const relays = [];
    let balancer = null;
    let files = null;
    const farm = {
        relays,
        async stop() {
            if (balancer !== null && balancer.exitCode === null) {
                const gone = new Promise((resolve) => balancer.once('exit', resolve));
                balancer.kill('SIGTERM');
                await gone;
            }
            await Promise.all(relays.map((relay) => relay.stop()));
            await files?.close();
            await rm(folder, {recursive: true, force: true});
        },
        // The relay that holds the one room in play: the one with both
        // members' sockets, seen the same a few times over (HAProxy's checks
        // come and go in between).
        async holder() {
            return waitFor('relay holding the room', async () => {
                const held = [];
                for (let look = 0; look < 5; ++look) {
                    const counts = await Promise.all(relays.map((relay) => establishedOn(relay.port)));
                    held.push(counts.map((count) => count >= 2));
                    await new Promise((resolve) => setTimeout(resolve, 30));
                }
                const steady = relays.findIndex((_, index) => held.every((looked) => looked[index]) &&
                    held.every((looked) => looked.filter(Boolean).length === 1));
                return steady >= 0 ? relays[steady] : null;
            });
        },
    };
    try {
        const key = join(folder, 'site.key');
        const certificate = join(folder, 'site.crt');
        execFileSync('openssl', ['req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1',
                                 '-nodes', '-days', '2', '-subj', '/CN=127.0.0.1',
                                 '-addext', 'subjectAltName=IP:127.0.0.1',
                                 '-keyout', key, '-out', certificate], {stdio: 'ignore'});
        const pem = join(folder, 'site.pem');
        await writeFile(pem, Buffer.concat([await readFile(certificate), await readFile(key)]));

        for (let i = 0; i < 3; ++i) {
            relays.push(await startRelay({perAddress: 0}));
        }
        files = await serve(siteFolder);
        const filesPort = new URL(files.url).port;
        const port = await freePort();
        let config = await readFile(join(Root, 'deploy/haproxy.cfg'), 'utf8');
        const changes = [
            [/^\s*(log|chroot|user|group) .*$/gm, ''],
            [/^\s*maxconn 60000$/m, '    maxconn 1000'],
            // Every browser of the test comes from one address.
            [/sc0_conn_cur gt 16/, 'sc0_conn_cur gt 100'],
            [/^\s*bind :443 .*$/m, `    bind 127.0.0.1:${port} ssl crt ${pem} alpn http/1.1`],
            [/^\s*bind :80$/m, ''],
            [/^\s*server relay1 .*$/m, `    server relay1 127.0.0.1:${relays[0].port}`],
            [/^\s*server relay2 .*$/m, `    server relay2 127.0.0.1:${relays[1].port}`],
            [/^\s*server relay3 .*$/m, `    server relay3 127.0.0.1:${relays[2].port}`],
            [/^\s*server nginx .*$/m, `    server nginx 127.0.0.1:${filesPort}`],
        ];
        for (const [pattern, replacement] of changes) {
            if (!pattern.test(config)) {
                throw new Error(`deploy/haproxy.cfg has no line ${pattern}`);
            }
            pattern.lastIndex = 0;
            config = config.replace(pattern, replacement);
        }
        const written = join(folder, 'haproxy.cfg');
        await writeFile(written, config);
        execFileSync(haproxy, ['-c', '-q', '-f', written], {stdio: 'inherit'});
        balancer = spawn(haproxy, ['-db', '-q', '-f', written], {stdio: ['ignore', 'ignore', 'ignore']});
        await waitFor('HAProxy', () => new Promise((resolve) => {
            const socket = connect(port, '127.0.0.1', () => {
                socket.end();
                resolve(true);
            });
            socket.once('error', () => resolve(false));
        }));
        farm.url = `https://127.0.0.1:${port}/`;
        return farm;
    } catch (error) {
        await farm.stop();
        throw error;
    }
}
