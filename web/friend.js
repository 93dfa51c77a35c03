// "Play with a friend": a game between two pages through the relay of the
// site that serves them. This page makes a room and shows its link, as text
// and as a QR code; the friend opens the link on any device (network.js reads
// it there) and the two meet at the relay, which pairs them and carries their
// lines unread, every game line sealed with the link's key.
//
// The link is <page>#r=<room>&k=<token>&s=<key>: the room's id (16 bytes),
// the token (16 bytes: the room's join secret and the session's hello token,
// which this side's session draws as the host) and the seal key (32 bytes),
// all from the browser's random source, in lowercase hex. The fragment never
// leaves the browser; the room's id goes into the socket's URL, the token
// into the socket's first line, and the key nowhere.
//
// Rooms are offered only where a relay answers at /ws of the page's own
// origin: asked for a socket with no room, a relay closes it at once with
// 4000. A page served by a plain web server or opened offline offers none,
// and a page opened by a link, or resuming a game, asks nothing.
'use strict';

(() => {
    const area = document.getElementById('Friend');
    const connection = document.getElementById('Connection');
    const offerButton = document.getElementById('FriendBtn');
    const offer = document.getElementById('FriendOffer');
    const linkText = document.getElementById('FriendLink');
    const copyButton = document.getElementById('FriendCopy');
    const code = document.getElementById('FriendCode');
    const state = document.getElementById('FriendState');

    function randomHex(bytes) {
        const drawn = crypto.getRandomValues(new Uint8Array(bytes));
        return Array.from(drawn, (byte) => byte.toString(16).padStart(2, '0')).join('');
    }

    // The relay's socket for a room, at /ws of the page's own host: wss where
    // the page is https. Without a room, the question whether there is one.
    function socketOf(room = null) {
        const scheme = location.protocol === 'https:' ? 'wss:' : 'ws:';
        return `${scheme}//${location.host}/ws${room === null ? '' : `?room=${room}`}`;
    }

    // Where the friend's page opens: this page without its query or fragment.
    function linkOf(room, token, key) {
        return `${location.origin}${location.pathname}#r=${room}&k=${token}&s=${key}`;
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

    // The link's QR code, module by module, with the four modules of quiet
    // zone round it that a reader needs; the stylesheet keeps them square.
    async function drawCode(link) {
        const qr = (await loadLibrary())(0, 'M');
        qr.addData(link, 'Byte');
        qr.make();
        const count = qr.getModuleCount();
        const quiet = 4;
        const scale = 4;
        code.width = (count + 2 * quiet) * scale;
        code.height = code.width;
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
    }

    // The link is shown while the room waits for the friend; the button
    // takes no press while a game against another device is on.
    const Over = ['left', 'cheat', 'fault', 'rejected', 'abandoned', 'ended', 'badlink'];
    let offered = false;

    function follow() {
        const says = connection.hidden ? null : connection.dataset.state;
        const playing = says !== undefined && says !== null && !Over.includes(says);
        offerButton.disabled = playing;
        const waiting = offered && says === 'waiting';
        if (offered && !waiting) {
            offered = false;
            offer.hidden = true;
            state.textContent = '';
            // Back to the play area, where the game goes on.
            window.scrollTo(0, 0);
        }
    }

    new MutationObserver(follow).observe(connection, {attributes: true, attributeFilter: ['hidden', 'data-state']});

    // The link in view, as text and as a code, while the friend is awaited.
    async function showLink(link) {
        linkText.value = link;
        copyButton.hidden = !navigator.clipboard?.writeText;
        offered = true;
        area.hidden = false;
        offer.hidden = false;
        state.textContent = tr('友だちがこのリンクを開くのを待っています。');
        let drawn = true;
        try {
            await drawCode(link);
        } catch {
            drawn = false;
        }
        code.hidden = !drawn;
        // Unless the friend came already.
        if (offered) {
            area.scrollIntoView({block: 'end'});
        }
        follow();
    }

    async function offerRoom() {
        offerButton.disabled = true;
        const room = randomHex(16);
        const key = randomHex(32);
        let played;
        try {
            played = await playNetworkGame((network, game, ports) => network.startNetworkGame(game, ports, {
                socketUrl: socketOf(room),
                firstLine: (token) => `zp1 0 join ${token}`,
                waitForLine: 'zp1 0 paired',
                role: 'host',
                token: null,
                key,
            }));
        } catch {
            played = null;
        }
        if (!played) {
            offerButton.disabled = false;
            state.textContent = tr('部屋を用意できませんでした。');
            return;
        }
        await showLink(linkOf(room, played.token, key));
    }

    offerButton.addEventListener('click', () => {
        offerRoom();
    });
    copyButton.addEventListener('click', () => {
        navigator.clipboard.writeText(linkText.value).then(
            () => {
                state.textContent = tr('リンクをコピーしました。');
            },
            () => {
                state.textContent = tr('リンクをコピーできませんでした。');
            });
    });

    // Asked for a socket with no room, a relay closes it at once with 4000;
    // anything else (no socket, another code, silence) means no relay here.
    function probeRelay() {
        return new Promise((resolve) => {
            let socket;
            try {
                socket = new WebSocket(socketOf());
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

    // A room of this tab's that still waits for the friend after a reload
    // (a phone may reload the tab while its link is sent from another app):
    // the game resumes from what the tab kept, and its link is shown again.
    function keptRoom(kept) {
        const {role, socketUrl, firstLine, key} = kept?.options ?? {};
        const room = /\/ws\?room=([0-9a-f]{32})$/.exec(socketUrl ?? '')?.[1];
        const token = /^zp1 0 join ([0-9a-f]{32})$/.exec(firstLine ?? '')?.[1];
        return role === 'host' && room && token && /^[0-9a-f]{64}$/.test(key ?? '') ? linkOf(room, token, key) : null;
    }

    let kept = null;
    try {
        kept = JSON.parse(sessionStorage.getItem('zanporu-network'));
    } catch {
        // No storage, or nothing readable: nothing to resume.
    }
    const keptLink = keptRoom(kept);
    if (keptLink !== null) {
        // Once network.js has resumed the game and says it waits.
        const waits = () => connection.dataset.state === 'waiting';
        const once = new MutationObserver(() => {
            if (waits()) {
                once.disconnect();
                showLink(keptLink);
            }
        });
        once.observe(connection, {attributes: true, attributeFilter: ['data-state']});
    }
    if (!location.hash && kept === null && navigator.onLine !== false && /^https?:$/.test(location.protocol)) {
        probeRelay().then((relay) => {
            area.hidden = !relay;
            // The offer waits in a strip at the top, where it is seen, until
            // a game against another device takes the strip; the play area
            // is laid out anew beneath it.
            if (relay) {
                document.documentElement.classList.add('befriending');
                window.dispatchEvent(new Event('resize'));
            }
        });
    }
})();
