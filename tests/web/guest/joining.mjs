// The page on a phone joins a game another device hosts, on an address of no
// loopback range (10.77.0.1, in the network namespace in_namespace.sh makes),
// so that the page is no secure context and has no crypto.subtle:
// - against the real desktop host (zanporu --host on a virtual display,
//   pressed with xdotool where the window draws its cells), a whole game by
//   taps to its end, both fleets verified, the page reloaded in the middle of
//   the battle while the host fires, and nothing kept in sessionStorage after;
// - against a scripted host: one that lies once is caught on that answer,
//   and one that drops the connection while the page's shot waits for its
//   answer is found again and the game goes on.
//   unshare --net sh tests/web/guest/in_namespace.sh node --test tests/web/guest/joining.mjs
// with ZANPORU_PROGRAM the built program, ZANPORU_BROWSER chromium or firefox.
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {createHash, randomBytes} from 'node:crypto';
import {createServer, request as httpRequest} from 'node:http';
import {after, before, describe, test} from 'node:test';
import {WebSocketServer} from 'ws';
import {serve} from '../../../web/serve.mjs';
import {launchBrowser} from '../browser.mjs';
import {Screens} from '../screens.mjs';
import {SiteFolder} from '../site.mjs';
import {DesktopHost, startXvfb} from './desktop_host.mjs';
import {Expected, counts} from '../texts.mjs';

const Address = '10.77.0.1';
const Program = process.env.ZANPORU_PROGRAM;
const Phone = Screens.find((screen) => screen.name === 'phone upright, 375 x 667').viewport;
const Step = 30000; // ms for one step of the other side: the host under load, not what is measured
// The game's texts for a game against another device (game/Texts.h).
const YouWin = 'あなたの勝利 ！！';
const OtherSidesTurn = '相手の攻撃を待っています';
const AnswerDidNotMatch = '相手の答えが\n封印した配置と合いません';

let browser;
let display;
let xvfb;
before(async () => {
    assert.ok(Program, 'ZANPORU_PROGRAM names the built program');
    const addresses = execFileSync('ip', ['-4', '-o', 'address', 'show'], {encoding: 'utf8'});
    assert.match(addresses, /inet 10\.77\.0\.1\//, 'run inside in_namespace.sh');
    ({xvfb, display} = await startXvfb());
    browser = await launchBrowser();
});
after(async () => {
    await browser?.close();
    xvfb?.kill();
});

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// ---------------------------------------------------------------------------
// The page, as a phone shows it.

// `speed` runs the page's clock that many times as fast: its timers and
// performance.now(), which time the keep-alive.
async function openPhone(link, {speed = 1} = {}) {
    const page = await browser.newPage();
    const problems = [];
    page.on('pageerror', (error) => problems.push(error.message));
    await page.setViewport(Phone);
    if (speed !== 1) {
        await page.evaluateOnNewDocument((speed) => {
            const now = performance.now.bind(performance);
            performance.now = () => now() * speed;
            for (const name of ['setTimeout', 'setInterval']) {
                const real = window[name];
                window[name] = (run, ms = 0, ...rest) => real(run, ms / speed, ...rest);
            }
        }, speed);
    }
    await page.goto(link);
    await page.waitForFunction(() => document.documentElement.classList.contains('started'));
    return {page, problems};
}

function cellId(board, index) {
    return `${board === 'left' ? 'img_b1' : 'img_b2'}_${index}`;
}

async function tap(page, board, index) {
    const point = await page.$eval(`#${cellId(board, index)}`, (cell) => {
        const box = cell.getBoundingClientRect();
        return {x: box.x + box.width / 2, y: box.y + box.height / 2};
    });
    await page.touchscreen.tap(point.x, point.y);
}

// What the page shows and keeps.
function seen(page) {
    return page.evaluate(() => ({
        area: document.getElementById('Connection').dataset.state ?? null,
        areaShown: !document.getElementById('Connection').hidden,
        left: [...Array(36).keys()].map((index) => document.getElementById(`img_b1_${index}`).dataset.picture),
        right: [...Array(36).keys()].map((index) => document.getElementById(`img_b2_${index}`).dataset.picture),
        labelL: document.getElementById('Label_L').textContent,
        labelR: document.getElementById('Label_R').textContent,
        heard: document.getElementById('Announcer').textContent,
        stored: sessionStorage.length,
        secure: window.isSecureContext,
        subtle: typeof crypto.subtle,
        hash: location.hash,
    }));
}

async function waitFor(page, what, test) {
    const deadline = Date.now() + Step;
    let last;
    while (Date.now() < deadline) {
        last = await seen(page);
        if (test(last)) {
            return last;
        }
        await sleep(50);
    }
    assert.fail(`the page never showed ${what}; it shows ${JSON.stringify(last)}`);
}

const picture = (board, index, shown) => (state) => state[board][index] === shown;

// The window takes a press only once it has heard what the press answers;
// clicks are repeated until the page sees what they did, a few times at most.
async function hostFires(host, page, index, shown) {
    for (let attempt = 0; attempt < 5; ++attempt) {
        host.click('left', index);
        try {
            return await waitFor(page, `the host's shot at ${index}`, picture('right', index, shown));
        } catch (error) {
            if (attempt === 4) {
                throw error;
            }
        }
    }
    return null;
}

describe('the page joins the desktop host', () => {
    test('a whole game by taps on a phone, reloaded in the battle, both fleets verified', async () => {
        // No --site: the build's program hosts the page the build made, as the
        // installed one hosts the page its package carries.
        const host = await DesktopHost.start({program: Program, address: Address, site: null, display});
        const {page, problems} = await openPhone(host.link);
        try {
            assert.match(host.link, /^http:\/\/10\.77\.0\.1:\d+\/#k=[0-9a-f]{32}$/);
            let state = await waitFor(page, 'the link up', (s) => s.area === 'playing');
            assert.equal(state.secure, false, 'the page is no secure context');
            assert.equal(state.subtle, 'undefined', 'and has no crypto.subtle');

            // The host hides A1 B2 C3 (0, 7, 14), the page D4 E5 F6 (21, 28, 35).
            for (const index of [0, 7, 14]) {
                host.click('right', index);
            }
            for (const index of [21, 28, 35]) {
                await tap(page, 'right', index);
                await waitFor(page, `its ship at ${index}`, picture('right', index, 'ship'));
            }
            state = await waitFor(page, 'the battle', (s) => s.labelR === counts(false, 3, 3));
            assert.equal(state.labelL, OtherSidesTurn, 'the host fires first');
            assert.ok(state.stored > 0, 'the game is kept for a reload while it lasts');

            // Rounds: the host fires into the water, the page sinks a ship.
            // A screen reader hears the other side's shot, and the answer to
            // the page's own, as it hears a press.
            state = await hostFires(host, page, 1, 'miss');
            assert.equal(state.heard, '右 A2 外れ');
            await tap(page, 'left', 0);
            state = await waitFor(page, 'its hit at A1', picture('left', 0, 'hit'));
            assert.equal(state.heard, '左 A1 撃沈');

            // Reloaded while the host fires: the page closes its socket, comes
            // back from sessionStorage, and gets the shot it missed.
            const before = await seen(page);
            const reloading = page.reload();
            host.click('left', 2);
            await reloading;
            state = await waitFor(page, 'the host\'s shot after the reload', picture('right', 2, 'miss'));
            assert.deepEqual(state.left, before.left, 'the left board as before the reload');
            assert.deepEqual(state.right.map((shown, index) => index === 2 ? 'none' : shown), before.right,
                             'the right board as before, with the new shot');
            assert.equal(state.labelR, counts(false, 3, 2));
            await waitFor(page, 'the link up again', (s) => s.area === 'playing');

            await tap(page, 'left', 7);
            await waitFor(page, 'its hit at B2', picture('left', 7, 'hit'));
            await hostFires(host, page, 3, 'miss');
            await tap(page, 'left', 14);
            state = await waitFor(page, 'the end', (s) => s.area === 'over');
            assert.equal(state.labelL, YouWin, 'the host\'s reveal verified');
            assert.equal(state.labelR, counts(false, 3, 0));
            assert.equal(state.stored, 0, 'nothing kept once the game is over');
            // The host checks the page's reveal: one that failed would end
            // the game as a lie here too.
            await sleep(1500);
            assert.equal((await seen(page)).area, 'over', 'the page\'s reveal verified by the host');

            await page.click('#LeaveBtn');
            state = await waitFor(page, 'the game left', (s) => s.area === 'ended');
            assert.equal(state.stored, 0);
            assert.equal(state.hash, '', 'a reload is a plain page');
            // The restart is a game against the computer, as ever.
            await page.click('#StartBtn');
            state = await waitFor(page, 'a game against the computer', (s) => !s.areaShown);
            assert.equal(state.labelR, Expected.PlaceShips);
            assert.deepEqual(problems, []);
        } finally {
            await page.close();
            host.stop();
        }
    });
});

// ---------------------------------------------------------------------------
// A host of this script's own: the site, and the protocol at /ws, with its
// fleet sealed as docs/protocol.md says.

function sha256(...parts) {
    return createHash('sha256').update(Buffer.concat(parts.map((part) => Buffer.from(part)))).digest();
}

class ScriptedHost {
    static async start({fleet, lieAt = null, dropAfterShot = false}) {
        const host = new ScriptedHost();
        Object.assign(host, {fleet: new Set(fleet), lieAt, dropAfterShot});
        host.site = await serve(SiteFolder);
        const site = new URL(host.site.url);
        // Every request but the socket's goes on to the site's server.
        host.server = createServer((request, response) => {
            const onward = httpRequest({host: site.hostname, port: site.port, path: request.url,
                                        method: request.method, headers: request.headers}, (answer) => {
                response.writeHead(answer.statusCode, answer.headers);
                answer.pipe(response);
            });
            request.pipe(onward);
        });
        host.sockets = new WebSocketServer({server: host.server, path: '/ws'});
        host.sockets.on('connection', (socket) => host.connected(socket));
        await new Promise((resolve) => host.server.listen(0, Address, resolve));
        host.link = `http://${Address}:${host.server.address().port}/#k=${host.token.toString('hex')}`;
        return host;
    }

    token = randomBytes(16);
    session = randomBytes(16);
    salts = Array.from({length: 36}, () => randomBytes(16));
    sent = [];      // the host's game lines, [seq - 1]
    received = [];  // every line from the page
    hellos = [];
    lastSeen = 0;   // the page's last game line taken
    socket = null;
    dropped = false;
    silent = false; // hears nothing, answers nothing, keeps its sockets open

    commitment(index) {
        const game = Buffer.alloc(4);
        game.writeUInt32BE(1);
        return sha256('zanporu/1', [0], this.session, game, [0, index, this.fleet.has(index) ? 1 : 0],
                      this.salts[index]).toString('hex');
    }

    connected(socket) {
        this.socket = socket;
        socket.on('message', (data) => this.heard(socket, data.toString()));
    }

    send(line) {
        this.socket?.send(line);
    }

    sendGame(type) {
        const line = `zp1 ${this.sent.length + 1} ${type}`;
        this.sent.push(line);
        this.send(line);
    }

    heard(socket, line) {
        this.received.push(line);
        if (this.silent) {
            return;
        }
        const [, seqText, type, ...fields] = line.split(' ');
        const seq = Number(seqText);
        if (type === 'hello') {
            assert.equal(fields[2], this.token.toString('hex'));
            this.hellos.push(line);
            const seen = Number(fields[3]);
            this.send(`zp1 0 welcome 1 ${this.session.toString('hex')} 1 host ${this.lastSeen}`);
            for (const again of this.sent.slice(seen)) {
                this.send(again);
            }
            if (this.sent.length === 0) {
                this.sendGame(`commit 1 ${[...Array(36).keys()].map((i) => this.commitment(i)).join(' ')}`);
            }
            return;
        }
        if (type === 'ping') {
            this.send(`zp1 0 pong ${this.lastSeen}`);
            return;
        }
        if (seq === 0 || seq <= this.lastSeen) {
            return;
        }
        this.lastSeen = seq;
        if (type === 'shot') {
            const [, k, cellText] = fields;
            const cell = Number(cellText);
            if (this.dropAfterShot && !this.dropped) {
                // Gone without a word, the shot taken and its answer unsent.
                this.dropped = true;
                socket.terminate();
                this.socket = null;
                setTimeout(() => this.answer(k, cell), 0);
                return;
            }
            this.answer(k, cell);
        }
    }

    reveal() {
        const openings = [...Array(36).keys()].map((i) => `${this.fleet.has(i) ? 1 : 0}${this.salts[i].toString('hex')}`);
        this.sendGame(`reveal 1 ${openings.join(' ')}`);
    }

    answer(k, cell) {
        const hit = this.fleet.has(cell) !== (cell === this.lieAt);
        this.sendGame(`answer 1 ${k} ${cell} ${hit ? 'hit' : 'miss'} ${this.salts[cell].toString('hex')}`);
    }

    async close() {
        this.sockets.close();
        for (const client of this.sockets.clients) {
            client.terminate();
        }
        await new Promise((resolve) => this.server.close(resolve));
        await this.site.close();
    }
}

async function placeAndStart(page, host) {
    await waitFor(page, 'the link up', (s) => s.area === 'playing');
    for (const index of [21, 28, 35]) {
        await tap(page, 'right', index);
    }
    await waitFor(page, 'its fleet sealed', () => host.received.some((line) => / commit 1 /.test(line)));
    // The host fires first: its shot at A6, into the water.
    host.sendGame('shot 1 1 5');
    await waitFor(page, 'the host\'s shot', picture('right', 5, 'miss'));
    const answer = host.received.find((line) => / answer 1 1 5 miss [0-9a-f]{32}$/.test(line));
    assert.ok(answer, `the page answered the shot: ${host.received.join(' | ')}`);
}

describe('the page against a scripted host', () => {
    test('a host that lies once is caught on that answer', async () => {
        // Its ship at B2 (7) answered as a miss.
        const host = await ScriptedHost.start({fleet: [0, 7, 14], lieAt: 7});
        const {page, problems} = await openPhone(host.link);
        try {
            await placeAndStart(page, host);
            await tap(page, 'left', 7);
            const state = await waitFor(page, 'the lie caught', (s) => s.area === 'cheat');
            assert.equal(state.labelL, AnswerDidNotMatch);
            assert.equal(state.left[7], 'none', 'nothing of the lie drawn');
            assert.equal(state.stored, 0, 'nothing kept');
            await waitFor(page, 'the refusal sent', () => host.received.some((line) => line === 'zp1 0 error opening 3'));
            assert.ok(host.received.some((line) => /^zp1 \d+ leave cheat$/.test(line)),
                      `the page left the game as a cheat: ${host.received.join(' | ')}`);
            assert.deepEqual(problems, []);
        } finally {
            await page.close();
            await host.close();
        }
    });

    test('after a game both fleets verified, a rematch starts the next one afresh', async () => {
        const host = await ScriptedHost.start({fleet: [0, 7, 14]});
        const {page, problems} = await openPhone(host.link);
        try {
            await placeAndStart(page, host);
            // The host fires into the water at A5 and A4; the page sinks all three.
            for (const [k, [target, reply]] of [[0, 4], [7, 3], [14, null]].entries()) {
                await tap(page, 'left', target);
                await waitFor(page, `its hit at ${target}`, picture('left', target, 'hit'));
                if (reply !== null) {
                    host.sendGame(`shot 1 ${k + 2} ${reply}`);
                    await waitFor(page, `the host's shot at ${reply}`, picture('right', reply, 'miss'));
                }
            }
            await waitFor(page, 'its reveal', () => host.received.some((line) => / reveal 1 /.test(line)));
            host.reveal();
            let state = await waitFor(page, 'the end', (s) => s.area === 'over');
            assert.equal(state.labelL, YouWin);
            assert.equal(state.stored, 0);
            await page.click('#RematchBtn');
            state = await waitFor(page, 'its rematch asked', (s) => s.area === 'rematch');
            assert.ok(host.received.some((line) => /^zp1 \d+ rematch 1$/.test(line)), 'the rematch line sent');
            host.sendGame('rematch 1');
            state = await waitFor(page, 'the next game', (s) => s.area === 'playing');
            assert.deepEqual([...state.left, ...state.right], Array(72).fill('none'), 'every cell blank');
            assert.equal(state.labelR, Expected.PlaceShips);
            assert.ok(state.stored > 0, 'the new game kept for a reload');
            assert.deepEqual(problems, []);
        } finally {
            await page.close();
            await host.close();
        }
    });

    test('a host away for two minutes is shown away, then the game is given up', async () => {
        const host = await ScriptedHost.start({fleet: [0, 7, 14]});
        // Two minutes in six seconds.
        const {page, problems} = await openPhone(host.link, {speed: 20});
        try {
            await placeAndStart(page, host);
            host.silent = true;
            let state = await waitFor(page, 'the host away', (s) => s.area === 'away');
            assert.equal(state.labelL, '相手の端末から応答がありません');
            assert.ok(state.stored > 0, 'kept while it may come back');
            state = await waitFor(page, 'the game given up', (s) => s.area === 'abandoned');
            assert.equal(state.stored, 0, 'nothing kept');
            // リスタート: a game against the computer, the area gone.
            await page.click('#StartBtn');
            state = await waitFor(page, 'a game against the computer', (s) => !s.areaShown);
            assert.equal(state.labelR, Expected.PlaceShips);
            // Firefox reports each socket given up before it opened as an
            // error of the page; here giving them up is what is tested.
            assert.deepEqual(problems.filter((problem) =>
                !/can.t establish a connection to the server at ws:|connection to ws:.* was interrupted/.test(problem)), []);
        } finally {
            await page.close();
            await host.close();
        }
    });

    test('a connection dropped while the page\'s shot waits for its answer is found again', async () => {
        const host = await ScriptedHost.start({fleet: [0, 7, 14], dropAfterShot: true});
        const {page, problems} = await openPhone(host.link);
        try {
            await placeAndStart(page, host);
            const before = await seen(page);
            await tap(page, 'left', 7);
            // The answer, sent while no socket was open, comes after the
            // page's new hello, which names the host's lines it has seen.
            const state = await waitFor(page, 'the answer after the drop', picture('left', 7, 'hit'));
            assert.equal(host.hellos.length, 2, 'the page said hello again');
            assert.match(host.hellos[1], / 2$/, 'with the host\'s last line it had seen');
            assert.deepEqual(state.right, before.right, 'its own board as before');
            assert.equal(state.labelR, counts(false, 3, 2));
            assert.ok(state.stored > 0, 'the game still kept while it lasts');
            await waitFor(page, 'the link up again', (s) => s.area === 'playing');
            assert.deepEqual(problems, []);
        } finally {
            await page.close();
            await host.close();
        }
    });
});
