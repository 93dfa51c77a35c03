// "Play with a friend": a game between two pages through the relay of the
// site that serves them. One page makes a room and shows its link; the friend
// opens the link on any device; the two meet at the relay, which pairs them
// and carries their lines unread, every game line sealed with the link's key.
//
// The link is <page>#r=<room>&k=<token>&s=<key>: the room's id (16 bytes), the
// token (16 bytes: the room's join secret and the session's hello token) and
// the seal key (32 bytes), all drawn from the browser's random source and
// written in lowercase hex. The fragment never leaves the browser; the room's
// id goes into the socket's URL, the token into its first line, and the key
// nowhere.
//
// The page offers rooms only where a relay answers at /ws of its own origin:
// asked for a socket with no room, a relay closes it at once with 4000. A page
// served by a plain web server, or opened offline, offers none; the desktop
// host's page is always opened by a link of its own (#k=) and asks nothing.
'use strict';

const FriendLink = (() => {
    const Lengths = {r: 32, k: 32, s: 64};
    const Names = {r: 'room', k: 'token', s: 'key'};
    const hexOf = (length) => new RegExp(`^[0-9a-f]{${length}}$`);

    function randomHex(bytes) {
        const drawn = crypto.getRandomValues(new Uint8Array(bytes));
        return Array.from(drawn, (byte) => byte.toString(16).padStart(2, '0')).join('');
    }

    // A new room: its id, its token and its key.
    function fresh() {
        return {room: randomHex(16), token: randomHex(16), key: randomHex(32)};
    }

    // The page's address without its query and fragment: where the friend's
    // page is to be opened.
    function pageOf(location) {
        return location.origin + location.pathname;
    }

    function linkOf(location, {room, token, key}) {
        return `${pageOf(location)}#r=${room}&k=${token}&s=${key}`;
    }

    // The relay's socket for a room: at /ws of the page's own host, wss where
    // the page is https. Without a room, the probe of the site's relay.
    function socketOf(location, room = null) {
        const scheme = location.protocol === 'https:' ? 'wss:' : 'ws:';
        return `${scheme}//${location.host}/ws${room === null ? '' : `?room=${room}`}`;
    }

    // What a fragment asks for: nothing ('none'), a game against the desktop
    // host of the home network ('home': k alone), a game through the relay
    // ('relay': r, k and s), or a refusal with its reason and the key it is
    // about ('bad').
    function read(hash) {
        const fragment = hash.startsWith('#') ? hash.slice(1) : hash;
        if (fragment === '') {
            return {kind: 'none'};
        }
        const values = {};
        for (const pair of fragment.split('&')) {
            const at = pair.indexOf('=');
            const name = at < 0 ? pair : pair.slice(0, at);
            if (!Object.hasOwn(Lengths, name)) {
                return {kind: 'bad', reason: 'unknown', name};
            }
            if (Object.hasOwn(values, name)) {
                return {kind: 'bad', reason: 'repeated', name};
            }
            const value = at < 0 ? '' : pair.slice(at + 1);
            if (!hexOf(Lengths[name]).test(value)) {
                return {kind: 'bad', reason: 'shape', name};
            }
            values[name] = value;
        }
        const given = Object.keys(values);
        if (given.length === 1 && given[0] === 'k') {
            return {kind: 'home', token: values.k};
        }
        for (const name of ['r', 'k', 's']) {
            if (!Object.hasOwn(values, name)) {
                return {kind: 'bad', reason: 'missing', name};
            }
        }
        return {kind: 'relay', room: values.r, token: values.k, key: values.s};
    }

    return {fresh, linkOf, socketOf, read, Lengths, Names};
})();

(() => {
    const area = document.getElementById('Friend');
    if (area === null) {
        return;
    }
    const offerButton = document.getElementById('FriendBtn');
    const offer = document.getElementById('FriendOffer');
    const linkText = document.getElementById('FriendLink');
    const copyButton = document.getElementById('FriendCopy');
    const code = document.getElementById('FriendCode');
    const state = document.getElementById('FriendState');

    function say(text) {
        state.textContent = text;
    }

    // A link the page cannot play by: what is wrong with which part of it.
    function refusal({reason, name}) {
        const wanted = name in FriendLink.Lengths ? FriendLink.Lengths[name] : 0;
        const texts = {
            unknown: tr('このリンクでは対戦できません：「%1」はリンクにない項目です。'),
            repeated: tr('このリンクでは対戦できません：「%1」が二度あります。'),
            missing: tr('このリンクでは対戦できません：「%1」がありません。'),
            shape: tr('このリンクでは対戦できません：「%1」は %2 桁の小文字の16進数ではありません。'),
        };
        return texts[reason].replace('%1', name).replace('%2', String(wanted));
    }

    // The QR code library is a file of its own, fetched the first time a
    // room is offered.
    let library = null;

    function loadLibrary() {
        library ??= new Promise((resolve, reject) => {
            const script = document.createElement('script');
            script.src = 'qrcode.js';
            script.onload = () => (typeof qrcode === 'function' ? resolve(qrcode) : reject(new Error('no qrcode')));
            script.onerror = () => reject(new Error('qrcode.js did not load'));
            document.head.appendChild(script);
        });
        return library;
    }

    // The link's QR code, drawn module by module, with the four modules of
    // quiet zone a reader needs round it.
    async function drawCode(link) {
        const make = await loadLibrary();
        const qr = make(0, 'M');
        qr.addData(link, 'Byte');
        qr.make();
        const count = qr.getModuleCount();
        const quiet = 4;
        const size = count + 2 * quiet;
        const scale = 4;
        code.width = size * scale;
        code.height = size * scale;
        const context = code.getContext('2d');
        context.fillStyle = '#fff';
        context.fillRect(0, 0, code.width, code.height);
        context.fillStyle = '#000';
        for (let row = 0; row < count; ++row) {
            for (let column = 0; column < count; ++column) {
                if (qr.isDark(row, column)) {
                    context.fillRect((column + quiet) * scale, (row + quiet) * scale, scale, scale);
                }
            }
        }
        code.dataset.link = link;
        code.hidden = false;
    }

    // The game itself, sealed with the room's key, in the network's own code;
    // the first line on each socket joins the room, and the relay's "paired"
    // says the other member is there.
    function play(role, {room, token, key}) {
        ZanporuNetwork.start({
            role,
            socketUrl: FriendLink.socketOf(location, room),
            firstLine: `zp1 0 join ${token}`,
            waitForLine: 'zp1 0 paired',
            token,
            key,
            // Behind a balancer, a relay going away (1001) hands the room to
            // another: the next socket finds it there.
            reconnectOn: [1001],
            ended: () => {
                offerButton.disabled = false;
            },
        });
    }

    async function offerRoom() {
        offerButton.disabled = true;
        const room = FriendLink.fresh();
        const link = FriendLink.linkOf(location, room);
        linkText.value = link;
        copyButton.hidden = !navigator.clipboard?.writeText;
        offer.hidden = false;
        say(tr('友だちがこのリンクを開くのを待っています。'));
        try {
            await drawCode(link);
        } catch {
            code.hidden = true;
        }
        play('host', room);
    }

    offerButton.addEventListener('click', () => {
        offerRoom();
    });
    copyButton.addEventListener('click', () => {
        navigator.clipboard.writeText(linkText.value).then(
            () => say(tr('リンクをコピーしました。')),
            () => say(tr('リンクをコピーできませんでした。')));
    });

    // Asked for a socket with no room, a relay closes it at once with 4000;
    // anything else (no socket, another code, silence) means no relay here.
    function probeRelay() {
        return new Promise((resolve) => {
            let socket;
            try {
                socket = new WebSocket(FriendLink.socketOf(location));
            } catch {
                resolve(false);
                return;
            }
            const timer = setTimeout(() => {
                socket.close();
                resolve(false);
            }, 5000);
            socket.onclose = (event) => {
                clearTimeout(timer);
                resolve(event.code === 4000);
            };
        });
    }

    const asked = FriendLink.read(location.hash);
    if (asked.kind === 'bad') {
        area.hidden = false;
        offerButton.hidden = true;
        say(refusal(asked));
    } else if (asked.kind === 'relay') {
        area.hidden = false;
        offerButton.hidden = true;
        say(tr('友だちの部屋に入っています。'));
        play('guest', asked);
    } else if (asked.kind === 'none' && navigator.onLine !== false && /^https?:$/.test(location.protocol)) {
        probeRelay().then((relay) => {
            area.hidden = !relay;
        });
    }
})();
