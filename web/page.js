// Carries the page's events to the game and nothing else: the presses on the
// boards, the two buttons and the settings dialog. Everything the page shows
// is written by the game.
'use strict';

(() => {
    const picture1 = document.getElementById('Picture1');
    const picture2 = document.getElementById('Picture2');
    const dialog = document.getElementById('Dialog');
    // The game, once started; if it cannot be loaded or started, it stays
    // null and every event is dropped. It starts as this script ends, before
    // the page is first drawn, so no event comes before it.
    let game = null;
    // What a game against another device asks of the page, filled in by
    // network.js once one starts, and that game while it is on.
    const networkPorts = {};
    let networkGame = null;

    function toGame(event) {
        if (game !== null) {
            event();
        }
    }

    // The buttons and modifier keys as the window's press event reports them.
    function buttonOf(event) {
        return {0: 1, 1: 4, 2: 2}[event.button] ?? 1;
    }

    function shiftOf(event) {
        return (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0);
    }

    // The position in twips of the board as the window draws it, however
    // large the page draws the board.
    function mouseDown(board, button, shift, clientX, clientY) {
        toGame(() => {
            const corner = board.getBoundingClientRect();
            const scale = corner.width / board.offsetWidth;
            const x = (clientX - corner.left) / scale * game.TwipsPerPixel();
            const y = (clientY - corner.top) / scale * game.TwipsPerPixel();
            if (networkGame !== null) {
                networkGame.press(board === picture1 ? 0 : 1, button, shift, x, y);
            } else if (board === picture1) {
                game.Picture1_MouseDown(button, shift, x, y);
            } else {
                game.Picture2_MouseDown(button, shift, x, y);
            }
        });
    }

    function isLocked(cell) {
        return cell !== null && cell.dataset.locked === 'true';
    }

    function cellIndex(cell) {
        return Number(cell.id.slice(cell.id.lastIndexOf('_') + 1));
    }

    function press(board, cell, button, shift, clientX, clientY) {
        if (isLocked(cell)) {
            return;
        }
        mouseDown(board, button, shift, clientX, clientY);
    }

    // Any button is a press as it goes down. A locked cell swallows it.
    // A touch is a press once the finger lifts, and only a single finger
    // that stayed where it landed: a second finger, a drag, or the browser
    // taking the touch to scroll or zoom makes it none.
    const StillTouch = 10; // pixels
    let touch = null;

    function onPointerDown(event) {
        event.preventDefault();
        if (event.pointerType !== 'touch') {
            press(event.currentTarget, event.target.closest('.cell'), buttonOf(event), shiftOf(event),
                  event.clientX, event.clientY);
        } else if (event.isPrimary) {
            touch = {
                id: event.pointerId, board: event.currentTarget, cell: event.target.closest('.cell'),
                shift: shiftOf(event), x: event.clientX, y: event.clientY,
            };
        }
    }

    function onTouchMove(event) {
        if (touch !== null && event.pointerId === touch.id &&
            Math.hypot(event.clientX - touch.x, event.clientY - touch.y) > StillTouch) {
            touch = null;
        }
    }

    function onTouchUp(event) {
        if (touch !== null && event.pointerId === touch.id) {
            const {board, cell, shift, x, y} = touch;
            touch = null;
            press(board, cell, 1, shift, x, y);
        }
    }

    // Watched on the whole page: a second finger anywhere ends the tap.
    document.addEventListener('pointerdown', (event) => {
        if (touch !== null && event.pointerId !== touch.id) {
            touch = null;
        }
    }, true);
    document.addEventListener('pointercancel', () => {
        touch = null;
    }, true);

    // Arrow keys walk the board, by columns and rows, where the game's cursor
    // goes; Space and Enter press the cell's centre.
    const steps = {ArrowUp: [0, -1], ArrowDown: [0, 1], ArrowLeft: [-1, 0], ArrowRight: [1, 0]};

    function onKeyDown(event) {
        const cell = event.target.closest('.cell');
        if (cell === null || event.altKey || event.ctrlKey || event.metaKey) {
            return;
        }
        const board = event.currentTarget;
        const index = cellIndex(cell);
        if (event.key in steps) {
            event.preventDefault();
            if (game === null) {
                return;
            }
            const next = game.CursorMoved(index, ...steps[event.key]);
            const target = document.getElementById(cell.id.slice(0, cell.id.lastIndexOf('_') + 1) + next);
            cell.tabIndex = -1;
            target.tabIndex = 0;
            target.focus();
        } else if (event.key === ' ' || event.key === 'Enter') {
            event.preventDefault();
            if (isLocked(cell) || event.repeat) {
                return;
            }
            const square = cell.getBoundingClientRect();
            mouseDown(board, 1, shiftOf(event), square.left + square.width / 2,
                      square.top + square.height / 2);
        }
    }

    for (const board of [picture1, picture2]) {
        board.addEventListener('pointerdown', onPointerDown);
        board.addEventListener('pointermove', onTouchMove);
        board.addEventListener('pointerup', onTouchUp);
        board.addEventListener('contextmenu', (event) => event.preventDefault());
        board.addEventListener('keydown', onKeyDown);
    }

    document.getElementById('StartBtn').addEventListener('click', () => toGame(() => {
        game.StartBtn_Click();
        settleNetworkGame();
    }));

    document.getElementById('SetBtn').addEventListener('click', () => toGame(() => {
        game.Dialog_Load();
        settleNetworkGame();
        dialog.querySelector(`input[value="${game.ChosenOpponent()}"]`).checked = true;
        dialog.showModal();
    }));

    dialog.addEventListener('change', (event) => game.TwoPlayerOpt_Click(Number(event.target.value)));
    document.getElementById('OKBtn').addEventListener('click', () => dialog.close());
    // The button, Escape or anything else: every closing starts a new game.
    dialog.addEventListener('close', () => {
        game.Dialog_Unload();
        settleNetworkGame();
    });

    // The game's script missing, its module refused or failing as it starts:
    // the page says so where the game's messages appear, and takes no press.
    // What a game that failed halfway through starting drew goes: a screen
    // reader would find its cells and hear its caption.
    function fail() {
        picture1.replaceChildren();
        picture2.replaceChildren();
        document.getElementById('Label_R').textContent = '';
        document.getElementById('Label_L').textContent = document.getElementById('LoadFailed').content.textContent;
    }

    // After the restart button and the settings dialog: a network game they
    // left, or one that had ended, is let go.
    function settleNetworkGame() {
        networkGame?.settle();
        if (networkGame?.ended) {
            networkGame = null;
        }
    }

    // A game against another device: network.js, with the hashing library
    // it imports, is fetched only when one starts. `start` gets the network
    // module and the game's exports and ports, and returns the game started.
    function playNetworkGame(start) {
        return import('./network.js').then((network) => {
            const played = start(network, game, networkPorts);
            if (played) {
                networkGame?.close();
                networkGame = played;
                network.setCurrent(played);
            }
            return played;
        });
    }

    // "Play with a friend" (friend.js) starts its games the same way.
    globalThis.playNetworkGame = playNetworkGame;

    function start(module) {
        module.UseLanguage(PageLanguage.number);
        module.Form1_Load();
        game = module;
        document.documentElement.classList.add('started');
        // Opened from a link to a game, or reloaded during one.
        let stored = false;
        try {
            stored = sessionStorage.getItem('zanporu-network') !== null;
        } catch {
            // No storage here: nothing was kept either.
        }
        if (location.hash || stored) {
            playNetworkGame((network) => network.openFromPage(game, networkPorts)).catch(() => {});
        }
    }

    // The module comes inside zanporu.js and is compiled and started here:
    // the game starts before this script returns, and so before the page is
    // first drawn.
    if (typeof createZanporu === 'function') {
        try {
            start(createZanporu(networkPorts));
        } catch {
            fail();
        }
    } else {
        fail();
    }

    // Offline play once the page has loaded; online it plays as well without.
    window.addEventListener('load', () => {
        navigator.serviceWorker?.register('service-worker.js').catch(() => {});
    });
})();
