//# allFunctionsCalledOnLoad
// (The comment above tells Chromium that every function of this script runs
// as the page opens: it compiles them all as the file arrives rather than
// each as it is first called.)
// The game's compiled module, and the few functions it calls on the page. The
// module travels inside this script, so that the page starts the game as its
// scripts run, with no second file to wait for and no compiling in the
// background, and so is never drawn before the game can take a press. The
// build puts the module here in base64.
'use strict';

// Compiles the module and starts it; returns what it exports, the window's
// handlers among them (Form1_Load, Picture1_MouseDown, StartBtn_Click ...).
// Throws if the browser refuses WebAssembly or the module fails as it starts.
// `network` takes what a game against another device asks of the page, which
// web/network.js fills in once such a game starts: SendLine(text),
// FillRandom(bytes), Sha256(bytes) and HmacSha256(key, bytes), each digest a
// Uint8Array of 32, and Changed() after each of the session's events.
const createZanporu = (() => {
    const base64 = '@MODULE_BASE64@';

    function moduleBytes() {
        if (typeof Uint8Array.fromBase64 === 'function') {
            return Uint8Array.fromBase64(base64);
        }
        const text = atob(base64);
        const bytes = new Uint8Array(text.length);
        for (let at = 0; at < text.length; ++at) {
            bytes[at] = text.charCodeAt(at);
        }
        return bytes;
    }

    return (network = {}) => {
        // The module's memory, which never grows: its views stay good.
        let bytes = null;
        let words = null;
        const decoder = new TextDecoder();

        // A text of the module's: UTF-8, ended by a NUL.
        function text(at) {
            return decoder.decode(bytes.subarray(at, bytes.indexOf(0, at)));
        }

        function cellId(board, index) {
            return (board ? 'img_b2_' : 'img_b1_') + index;
        }

        function cell(board, index) {
            return document.getElementById(cellId(board, index));
        }

        // Board 0 is the left board (Picture1, img_b1), 1 the right one;
        // label 0 is Label_L, 1 Label_R.
        const page = {
            // A board's new cells, blank and open to presses: their names one
            // per line, in the order they are added, and the index of each.
            AddCells(board, names, indices, description) {
                const nothing = text(description);
                const cells = document.createDocumentFragment();
                text(names).split('\n').forEach((name, at) => {
                    const index = words[(indices >> 2) + at];
                    const added = document.createElement('div');
                    added.id = cellId(board, index);
                    added.className = 'cell';
                    added.setAttribute('role', 'button');
                    added.setAttribute('aria-label', name);
                    added.setAttribute('aria-description', nothing);
                    added.setAttribute('aria-disabled', 'false');
                    added.dataset.picture = 'none';
                    added.dataset.locked = 'false';
                    added.tabIndex = index === 0 ? 0 : -1;
                    cells.appendChild(added);
                });
                document.getElementById(board ? 'Picture2' : 'Picture1').appendChild(cells);
            },

            SetCellPicture(board, index, picture, description) {
                const shown = cell(board, index);
                shown.dataset.picture = text(picture);
                shown.setAttribute('aria-description', text(description));
            },

            SetCellLocked(board, index, locked) {
                cell(board, index).dataset.locked = locked ? 'true' : 'false';
            },

            SetCellDisabled(board, index, disabled) {
                cell(board, index).setAttribute('aria-disabled', disabled ? 'true' : 'false');
            },

            Announce(said) {
                document.getElementById('Announcer').textContent = text(said);
            },

            SetCaption(label, caption) {
                document.getElementById(label ? 'Label_R' : 'Label_L').textContent = text(caption);
            },

            // A game against another device: views of the module's memory
            // go to the script that plays it, which copies what it keeps.
            SendLine(line) {
                network.SendLine(text(line));
            },

            FillRandom(at, length) {
                network.FillRandom(bytes.subarray(at, at + length));
            },

            Sha256(at, length, digest) {
                bytes.set(network.Sha256(bytes.subarray(at, at + length)), digest);
            },

            HmacSha256(key, keyLength, at, length, mac) {
                bytes.set(network.HmacSha256(bytes.subarray(key, key + keyLength),
                                             bytes.subarray(at, at + length)), mac);
            },

            NetworkChanged() {
                network.Changed();
            },
        };

        // What the module asks of its system: the time of day, which seeds
        // the computer's choices, and the way out when it fails.
        const RealTime = 0;
        const Invalid = 28;
        const system = {
            clock_time_get(clock, precision, at) {
                if (clock !== RealTime) {
                    return Invalid;
                }
                const nanoseconds = BigInt(Date.now()) * 1000000n;
                new DataView(bytes.buffer).setBigUint64(at, nanoseconds, true);
                return 0;
            },
            proc_exit(code) {
                throw new WebAssembly.RuntimeError(`The game stopped (${code}).`);
            },
        };

        const {exports} = new WebAssembly.Instance(new WebAssembly.Module(moduleBytes()),
                                                   {page, wasi_snapshot_preview1: system});
        bytes = new Uint8Array(exports.memory.buffer);
        words = new Int32Array(exports.memory.buffer);
        exports._initialize();
        return exports;
    };
})();
