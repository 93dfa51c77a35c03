// A game of the page against another device: the socket, the keep-alive, the
// connection area above the play area, and what a reload needs to resume.
// The rules stay in the game's module (RemoteSession, driven through the
// match as on the desktop); this only carries its lines and its ports. Loaded
// by page.js only when such a game starts, with the two files of the hashing
// library, so that a plain game's page loads nothing of it.
//
// The entry points, for page.js and whatever else starts a network game:
//
//   startNetworkGame(game, ports, options) -> NetworkGame
//     game     the module's exports, as page.js holds them;
//     ports    the object page.js gave createZanporu(ports): filled in here;
//     options  {
//       socketUrl,    'ws://host:port/ws' or 'wss://site/ws?room=<32 hex>';
//       firstLine,    null, or a line sent first on every connection before
//                     the session hears of it (a relay's 'zp1 0 join <k>'),
//                     or a function of the session's token (32 hex digits)
//                     that gives that line: the host's token is drawn as
//                     its session starts;
//       waitForLine,  null, or the line the socket waits for on every
//                     connection before the session hears of it (a relay's
//                     'zp1 0 paired'); it is not given to the session;
//       role,         'guest' or 'host';
//       token,        the guest's token, 32 lowercase hex digits; null for
//                     the host, which draws its own (NetworkGame.token);
//       key,          null, or the seal key, 64 lowercase hex digits;
//       timings,      optional, for tests: {ping, away, reconnect, abandon}
//                     in milliseconds (5000, 15000, 1000, 120000).
//     }
//     Throws an Error, and starts nothing, for options it cannot use.
//     page.js holds the game and the ports, and starts a game with
//       playNetworkGame((network, game, ports) =>
//           network.startNetworkGame(game, ports, options))
//     which loads this file, starts the game and lets page.js send the
//     board's presses through it; it resolves to the NetworkGame.
//   resumeNetworkGame(game, ports) -> NetworkGame | null
//     the game this tab was playing before a reload, from sessionStorage.
//   parseLink(fragment) -> {token} | {room, token, key}
//     the link's fragment ('#k=<32 hex>', or '#r=<32 hex>&k=<32 hex>&s=<64
//     hex>'); throws an Error whose message says what is wrong.
//   optionsForLink(link, location) -> options for startNetworkGame as guest.
//
//   NetworkGame: {token, ended, press(board, button, shift, x, y), settle(),
//     leave(), rematch(), close()}. press() carries a press on a board to
//     the game (page.js sends every press through it while it holds a
//     network game, so that a reload replays it); settle() is called after
//     the restart button or the settings dialog, which may have left the
//     game; onEnd, if set, is called once the game is over for good, ended
//     true from then on.
import {sha256} from './hashes-sha2.js';
import {hmac} from './hashes-hmac.js';

const Stored = 'zanporu-network';
const Defaults = {ping: 5000, away: 15000, reconnect: 1000, abandon: 120000};
// RemoteSession's phases and outcomes, in their order in game/RemoteSession.h.
const Phase = {Connecting: 0, Placing: 1, Battle: 2, Revealing: 3, Over: 4, Ended: 5};
const Outcome = {
    None: 0, LocalWon: 1, RemoteWon: 2, RemoteDidNotMatch: 3, LocalLeft: 4, RemoteLeft: 5,
    ProtocolFault: 6, Rejected: 7,
};
const Leave = {Bye: 0, Timeout: 3};
// The room and the token are 16 random bytes, the key 32, in lowercase hex.
const Hex32 = /^[0-9a-f]{32}$/;
const Hex64 = /^[0-9a-f]{64}$/;

export function parseLink(fragment) {
    if (!fragment.startsWith('#')) {
        throw new Error('the link has no fragment');
    }
    const fields = {};
    for (const pair of fragment.slice(1).split('&')) {
        const at = pair.indexOf('=');
        const name = at < 0 ? pair : pair.slice(0, at);
        if (!['r', 'k', 's'].includes(name)) {
            throw new Error(`the link has an unknown field "${name}"`);
        }
        if (Object.hasOwn(fields, name)) {
            throw new Error(`the link names "${name}" twice`);
        }
        fields[name] = at < 0 ? '' : pair.slice(at + 1);
    }
    const check = (name, shape, what) => {
        if (!shape.test(fields[name] ?? '')) {
            throw new Error(`the link's ${what} ("${name}") is not ${shape === Hex32 ? 32 : 64} lowercase hex digits`);
        }
        return fields[name];
    };
    const names = Object.keys(fields).sort().join('');
    if (names === 'k') {
        return {token: check('k', Hex32, 'token')};
    }
    if (names === 'krs') {
        return {room: check('r', Hex32, 'room'), token: check('k', Hex32, 'token'), key: check('s', Hex64, 'key')};
    }
    throw new Error('the link needs "k" alone, or "r", "k" and "s"');
}

// The socket of the page's own origin, ws:// or wss:// as the page is served.
export function optionsForLink(link, location) {
    const socket = new URL(link.room ? `/ws?room=${link.room}` : '/ws', location.href);
    socket.protocol = socket.protocol === 'https:' ? 'wss:' : 'ws:';
    socket.hash = '';
    return {
        socketUrl: socket.href,
        firstLine: link.room ? `zp1 0 join ${link.token}` : null,
        waitForLine: link.room ? 'zp1 0 paired' : null,
        role: 'guest',
        token: link.token,
        key: link.key ?? null,
    };
}

function hexOf(bytes) {
    return Array.from(bytes, (byte) => byte.toString(16).padStart(2, '0')).join('');
}

function bytesOfHex(hex) {
    return Uint8Array.from(hex.match(/../g) ?? [], (pair) => parseInt(pair, 16));
}

function isLine(text) {
    return typeof text === 'string' && /^[a-z0-9]+( [a-z0-9]+)*$/.test(text);
}

function checked(options) {
    const {socketUrl, firstLine = null, waitForLine = null, role, token = null, key = null} = options;
    let url;
    try {
        url = new URL(socketUrl);
    } catch {
        throw new Error(`not a socket's address: ${socketUrl}`);
    }
    if (url.protocol !== 'ws:' && url.protocol !== 'wss:') {
        throw new Error(`not a ws: or wss: address: ${socketUrl}`);
    }
    if (role !== 'guest' && role !== 'host') {
        throw new Error(`the role is "guest" or "host", not ${role}`);
    }
    if (role === 'guest' ? !Hex32.test(token ?? '') : token !== null) {
        throw new Error(role === 'guest' ? 'a guest needs the token, 32 lowercase hex digits' :
            'the host draws its own token');
    }
    if (key !== null && !Hex64.test(key)) {
        throw new Error('the key is 64 lowercase hex digits');
    }
    for (const line of [firstLine, waitForLine]) {
        if (line !== null && typeof line !== 'function' && !isLine(line)) {
            throw new Error(`not a line of the protocol: ${line}`);
        }
    }
    const timings = {...Defaults, ...options.timings};
    return {socketUrl: url.href, firstLine, waitForLine, role, token, key, timings};
}

// The connection area: one of its texts, the buttons after a game.
const area = {
    element: document.getElementById('Connection'),
    show(says, buttons = false) {
        const appearing = this.element.hidden;
        document.documentElement.classList.add('networked');
        this.element.hidden = false;
        for (const text of this.element.querySelectorAll('[data-says]')) {
            text.hidden = text.dataset.says !== says;
        }
        this.element.dataset.state = says;
        document.getElementById('RematchBtn').hidden = !buttons;
        document.getElementById('LeaveBtn').hidden = !buttons;
        // The play area is laid out anew in the room left beneath the area.
        if (appearing) {
            window.dispatchEvent(new Event('resize'));
        }
    },
    hide() {
        if (!this.element.hidden) {
            this.element.hidden = true;
            delete this.element.dataset.state;
            document.documentElement.classList.remove('networked');
            window.dispatchEvent(new Event('resize'));
        }
    },
};

class NetworkGame {
    // The journal: every call into the module for this game, with the random
    // bytes it drew, in order. Replayed after a reload it rebuilds the
    // session and the screen as they were; nothing is sent while it is.
    #journal = [];
    #options;
    #game;
    #ports;
    #socket = null;
    #opened = false; // the session has heard of the socket
    #wasLinked = false;
    #heard = 0;
    #attemptAt = 0; // when the socket of now was opened
    #awaySince = null;
    #timer = null;
    #reconnect = null;
    #replaying = null; // the random bytes a replay gives back, in order
    #ended = false;
    #encoder = new TextEncoder();
    #listeners = [];
    onEnd = null;
    token = null;

    constructor(game, ports, options) {
        this.#game = game;
        this.#ports = ports;
        this.#options = options;
        Object.assign(ports, {
            SendLine: (line) => this.#send(line),
            FillRandom: (bytes) => this.#fillRandom(bytes),
            Sha256: (bytes) => sha256(bytes),
            HmacSha256: (key, bytes) => hmac(sha256, key, bytes),
            Changed: () => this.#changed(),
        });
    }

    start(journal = null) {
        const {role, token, key} = this.#options;
        if (journal !== null) {
            this.#replaying = journal.filter(([kind]) => kind === 'r').map(([, hex]) => bytesOfHex(hex));
        }
        const text = [role === 'guest' ? token : null, key].filter((part) => part !== null).join(' ');
        if (!this.#call(['start'], () => this.#game.NetworkStart(role === 'host' ? 1 : 0, key === null ? 0 : 1,
                                                                   this.#write(text)))) {
            throw new Error('the game refused the token or the key');
        }
        this.token = this.#text(this.#game.NetworkToken());
        if (typeof this.#options.firstLine === 'function') {
            const line = this.#options.firstLine(this.token);
            if (!isLine(line)) {
                this.#game.StartBtn_Click();
                throw new Error(`not a line of the protocol: ${line}`);
            }
            this.#options.firstLine = line;
        }
        if (journal !== null) {
            for (const entry of journal) {
                this.#replay(entry);
            }
            this.#replaying = null;
            // The socket of the page before the reload is gone.
            if (this.#opened) {
                this.#opened = false;
                this.#call(['l'], () => this.#game.NetworkLost());
            }
        }
        this.#heard = performance.now();
        const on = (target, type, handler) => {
            target.addEventListener(type, handler);
            this.#listeners.push(() => target.removeEventListener(type, handler));
        };
        // Closed as the page is hidden for good or put in the back/forward
        // cache, which keeps no page with an open socket; opened again as
        // it comes back, is seen again, or the device is online again.
        on(window, 'pagehide', () => this.#disconnect());
        on(window, 'pageshow', () => this.#connect());
        on(window, 'online', () => this.#connect());
        on(document, 'visibilitychange', () => {
            if (document.visibilityState === 'visible') {
                this.#connect();
            }
        });
        this.#timer = setInterval(() => this.#keepAlive(), Math.min(this.#options.timings.ping,
                                                                    this.#options.timings.away / 3));
        this.#changed();
        this.#connect();
        return this;
    }

    press(board, button, shift, x, y) {
        this.#call(['p', board, button, shift, x, y], () => {
            if (board === 0) {
                this.#game.Picture1_MouseDown(button, shift, x, y);
            } else {
                this.#game.Picture2_MouseDown(button, shift, x, y);
            }
        });
    }

    rematch() {
        this.#call(['rematch'], () => this.#game.NetworkRematch());
        this.#changed();
    }

    // The game is left on both devices: the other side hears the leave line
    // at once where the socket is open.
    leave() {
        this.#call(['leave', Leave.Bye], () => this.#game.NetworkLeave(Leave.Bye));
        this.#changed();
    }

    get ended() {
        return this.#ended;
    }

    // After the restart button or the settings dialog, which leave the game;
    // once it is over, what the area says of its end goes with it.
    settle() {
        if (this.#ended) {
            area.hide();
        } else {
            this.#changed();
        }
    }

    close() {
        this.#finish();
    }

    #text(at) {
        const bytes = new Uint8Array(this.#game.memory.buffer);
        return new TextDecoder().decode(bytes.subarray(at, bytes.indexOf(0, at)));
    }

    // Writes a text into the module's inbox; returns its length in bytes.
    #write(text) {
        const at = this.#game.NetworkInbox();
        const encoded = this.#encoder.encode(text).subarray(0, 8192);
        new Uint8Array(this.#game.memory.buffer).set(encoded, at);
        return encoded.length;
    }

    #call(entry, run) {
        if (!this.#ended && this.#replaying === null) {
            this.#journal.push(entry);
        }
        return run();
    }

    #replay(entry) {
        const [kind, ...fields] = entry;
        this.#journal.push(entry);
        switch (kind) {
        case 'o':
            this.#opened = true;
            this.#game.NetworkOpened();
            break;
        case 'l':
            this.#opened = false;
            this.#game.NetworkLost();
            break;
        case 'm':
            this.#game.NetworkReceive(this.#write(fields[0]));
            break;
        case 'a':
            this.#game.NetworkAway(fields[0]);
            break;
        case 'p':
            if (fields[0] === 0) {
                this.#game.Picture1_MouseDown(...fields.slice(1));
            } else {
                this.#game.Picture2_MouseDown(...fields.slice(1));
            }
            break;
        case 'rematch':
            this.#game.NetworkRematch();
            break;
        case 'leave':
            this.#game.NetworkLeave(fields[0]);
            break;
        default: // 'r' and 'start' are done already
            break;
        }
    }

    #fillRandom(bytes) {
        if (this.#replaying !== null) {
            const kept = this.#replaying.shift();
            if (kept === undefined || kept.length !== bytes.length) {
                throw new Error('the stored game does not replay');
            }
            bytes.set(kept);
            return;
        }
        crypto.getRandomValues(bytes);
        this.#journal.push(['r', hexOf(bytes)]);
    }

    #send(line) {
        if (this.#replaying === null && this.#socket?.readyState === WebSocket.OPEN) {
            this.#socket.send(line);
        }
    }

    #connect() {
        clearTimeout(this.#reconnect);
        this.#reconnect = null;
        if (this.#ended || this.#socket !== null || document.visibilityState === 'hidden') {
            return;
        }
        const {socketUrl, firstLine, waitForLine} = this.#options;
        const socket = new WebSocket(socketUrl);
        this.#socket = socket;
        this.#attemptAt = performance.now();
        socket.addEventListener('open', () => {
            if (socket !== this.#socket) {
                return;
            }
            this.#heard = performance.now();
            if (firstLine !== null) {
                socket.send(firstLine);
            }
            if (waitForLine === null) {
                this.#open();
            }
        });
        socket.addEventListener('message', ({data}) => {
            if (socket !== this.#socket || typeof data !== 'string') {
                return;
            }
            this.#heard = performance.now();
            this.#setAway(false);
            if (waitForLine !== null && data === waitForLine) {
                // The other end is there (again): a new handshake.
                if (this.#opened) {
                    this.#lost();
                }
                this.#open();
            } else if (this.#opened) {
                // Keep-alive lines change nothing a reload needs.
                const entry = /^zp1 0 p[io]ng /.test(data) ? null : ['m', data];
                if (entry === null) {
                    this.#game.NetworkReceive(this.#write(data));
                } else {
                    this.#call(entry, () => this.#game.NetworkReceive(this.#write(data)));
                }
            }
        });
        socket.addEventListener('close', () => {
            if (socket !== this.#socket) {
                return;
            }
            this.#socket = null;
            if (this.#opened) {
                this.#lost();
            }
            this.#changed();
            if (!this.#ended) {
                this.#reconnect = setTimeout(() => this.#connect(), this.#options.timings.reconnect);
            }
        });
        this.#changed();
    }

    #open() {
        this.#opened = true;
        this.#call(['o'], () => this.#game.NetworkOpened());
        this.#changed();
    }

    #lost() {
        this.#opened = false;
        this.#call(['l'], () => this.#game.NetworkLost());
    }

    #disconnect() {
        clearTimeout(this.#reconnect);
        this.#reconnect = null;
        const socket = this.#socket;
        if (socket === null) {
            return;
        }
        this.#socket = null;
        if (this.#opened) {
            this.#lost();
        }
        socket.close(1000);
        this.#changed();
    }

    #setAway(away) {
        if ((this.#awaySince !== null) === away) {
            return;
        }
        this.#awaySince = away ? performance.now() : null;
        this.#call(['a', away ? 1 : 0], () => this.#game.NetworkAway(away ? 1 : 0));
        this.#changed();
    }

    #keepAlive() {
        if (this.#ended) {
            return;
        }
        this.#game.NetworkPing();
        const {away, abandon} = this.#options.timings;
        const now = performance.now();
        if (now - this.#heard >= away) {
            this.#setAway(true);
            // A socket that hears nothing may be dead without knowing it,
            // as after a change of network: a new one finds the other again,
            // each given as long as the last before it is given up.
            if (this.#socket !== null && now - this.#attemptAt >= away) {
                this.#disconnect();
                this.#connect();
            }
        }
        if (this.#awaySince !== null && now - this.#awaySince >= abandon) {
            this.#call(['leave', Leave.Timeout], () => this.#game.NetworkLeave(Leave.Timeout));
            this.#changed();
        }
    }

    // After every event of the session and of the socket: the connection
    // area says what is going on, and the stored game follows the session.
    #changed() {
        if (this.#ended || this.#replaying !== null) {
            return;
        }
        const game = this.#game;
        const phase = game.NetworkPhase();
        const linked = game.NetworkLinked() === 1;
        this.#wasLinked ||= linked;
        if (game.NetworkPlaying() === 0) {
            // Left by the restart button or the settings dialog.
            this.#finish();
            return;
        }
        if (phase === Phase.Ended) {
            const outcome = game.NetworkOutcome();
            const timedOut = this.#journal.some(([kind, reason]) => kind === 'leave' && reason === Leave.Timeout);
            area.show({
                [Outcome.RemoteDidNotMatch]: 'cheat',
                [Outcome.RemoteLeft]: 'left',
                [Outcome.ProtocolFault]: 'fault',
                [Outcome.Rejected]: 'rejected',
            }[outcome] ?? (timedOut ? 'abandoned' : 'ended'));
            this.#finish(false);
            return;
        }
        if (phase >= Phase.Over) {
            sessionStorage.removeItem(Stored);
        } else {
            this.#store();
        }
        if (phase === Phase.Over) {
            area.show(game.NetworkRematchAsked() === 1 ? 'rematch' : 'over', true);
            document.getElementById('RematchBtn').disabled = game.NetworkRematchAsked() === 1;
        } else if (this.#awaySince !== null) {
            area.show('away');
        } else if (linked) {
            area.show('playing');
        } else if (this.#wasLinked) {
            area.show('reconnecting');
        } else {
            area.show(this.#options.role === 'host' ? 'waiting' : 'connecting');
        }
    }

    #store() {
        const {timings, ...options} = this.#options;
        try {
            sessionStorage.setItem(Stored, JSON.stringify({options: {...options, timings}, journal: this.#journal}));
        } catch {
            // No room or no storage: the game plays on, and cannot resume after a reload.
        }
    }

    // The game is over for good: nothing stays stored, nothing listens. The
    // connection area stays where it says how the game ended.
    #finish(hide = true) {
        if (this.#ended) {
            return;
        }
        this.#ended = true;
        sessionStorage.removeItem(Stored);
        clearInterval(this.#timer);
        clearTimeout(this.#reconnect);
        for (const remove of this.#listeners) {
            remove();
        }
        const socket = this.#socket;
        this.#socket = null;
        // The leave line goes out before the socket closes.
        socket?.close(1000);
        if (hide) {
            area.hide();
        }
        // A reload is a plain page again.
        if (location.hash) {
            history.replaceState(null, '', location.pathname + location.search);
        }
        this.onEnd?.();
    }
}

export function startNetworkGame(game, ports, options) {
    return new NetworkGame(game, ports, checked(options)).start();
}

export function resumeNetworkGame(game, ports) {
    let stored;
    try {
        stored = JSON.parse(sessionStorage.getItem(Stored));
    } catch {
        stored = null;
    }
    if (stored === null || typeof stored !== 'object' || !Array.isArray(stored.journal)) {
        sessionStorage.removeItem(Stored);
        return null;
    }
    try {
        return new NetworkGame(game, ports, checked(stored.options)).start(stored.journal);
    } catch {
        sessionStorage.removeItem(Stored);
        game.StartBtn_Click();
        return null;
    }
}

// What page.js calls as it starts: the stored game of this tab, or a game
// joined by the page's link, or nothing. A link that cannot be used says why
// in the connection area.
export function openFromPage(game, ports) {
    const resumed = resumeNetworkGame(game, ports);
    if (resumed !== null || !location.hash) {
        return resumed;
    }
    let link;
    try {
        link = parseLink(location.hash);
    } catch (error) {
        area.show('badlink');
        document.getElementById('ConnectionReason').textContent = error.message;
        return null;
    }
    return startNetworkGame(game, ports, optionsForLink(link, location));
}

// The connection area's buttons act on the game in play, if any.
let current = null;
export function setCurrent(game) {
    current = game;
}
document.getElementById('RematchBtn').addEventListener('click', () => current?.rematch());
document.getElementById('LeaveBtn').addEventListener('click', () => current?.leave());
