// The page before and without its game: what it says with JavaScript off or
// when the game cannot be loaded or started, and that nothing can be pressed
// before the game is ready, while the first press that can be made is taken;
// and that an older browser starts the game as well.
import assert from 'node:assert/strict';
import {after, before, test} from 'node:test';
import {serve} from '../../web/serve.mjs';
import {InFirefox, launchBrowser} from './browser.mjs';
import {GamePage, SiteFolder, openIn, startSite} from './site.mjs';
import {Referee} from './referee.mjs';
import {EnglishPageTexts, PageTexts} from './texts.mjs';

let site;
before(async () => {
    site = await startSite();
});
after(async () => {
    await site?.close();
});

// The page from a server of its own: a fresh origin, so no service worker of
// an earlier test answers in its place; in the browser's languages if given.
async function openServed(intercept, options, languages = null, headers = {}) {
    const server = await serve(SiteFolder, {intercept, headers});
    const served = {...site, server};
    const game = await (languages ? openIn(served, languages, options) : GamePage.open(served, options));
    return {game, server};
}

// Label_L's text as drawn, each line wholly inside the label across and its
// middle inside it (the glyphs' box is a little taller than the line).
async function shownInLabelL(game) {
    return game.page.evaluate(() => {
        const label = document.getElementById('Label_L');
        const box = label.getBoundingClientRect();
        const range = document.createRange();
        range.selectNodeContents(label);
        const lines = [...range.getClientRects()].filter((line) => line.width > 0);
        const inside = lines.length > 0 && lines.every((line) => line.left >= box.left && line.right <= box.right &&
            line.top + line.height / 2 > box.top && line.top + line.height / 2 < box.bottom);
        return {text: label.textContent, inside};
    });
}

test('without JavaScript Label_L says the game needs it', async () => {
    const browser = await launchBrowser({javascript: false});
    const server = await serve(SiteFolder);
    try {
        const game = await GamePage.open({...site, browser, server}, {
            ready: false,
            beforeLoad: (page) => InFirefox || page.setJavaScriptEnabled(false),
        });
        assert.deepEqual(await shownInLabelL(game), {text: PageTexts.NoScript, inside: true});
        await game.page.close();
    } finally {
        await browser.close();
        await server.close();
    }
});

// Each way the game can fail to start: the page must say so in Label_L, in
// its language, and take no press, however many come.
const failures = [
    {name: 'the game\'s script is missing', path: '/zanporu.js', answer: {status: 404, body: ''}},
    {name: 'the game\'s script is missing on an English page', path: '/zanporu.js',
     answer: {status: 404, body: ''}, languages: ['en-US', 'en'], texts: EnglishPageTexts},
    // A server whose policy allows scripts but no WebAssembly.
    {name: 'the server refuses WebAssembly', policy: "default-src 'self'; script-src 'self'; style-src 'self'"},
    // The game failing inside its first handler, once it has drawn all it
    // draws there: its boards' cells, its captions.
    {name: 'the game fails at the end of its first handler', trap: () => {
        const Instance = WebAssembly.Instance;
        WebAssembly.Instance = function (module, imports) {
            const {exports} = new Instance(module, imports);
            return {exports: {...exports, Form1_Load() {
                exports.Form1_Load();
                throw new Error('the game failed as it started');
            }}};
        };
    }},
    // ... or halfway, when one of the page's functions it calls fails: here
    // as it adds the right board's cells, the left board's already in.
    {name: 'the game fails halfway through its first handler', trap: () => {
        const appendChild = Node.prototype.appendChild;
        Node.prototype.appendChild = function (child) {
            if (this.id === 'Picture2') {
                Node.prototype.appendChild = appendChild;
                throw new Error('no room for the cells');
            }
            return appendChild.call(this, child);
        };
    }},
];

for (const {name, path = null, answer = null, policy = null, trap = null, languages = null,
            texts = PageTexts} of failures) {
    test(`when ${name}, Label_L says so and the boards take nothing`, async () => {
        const beforeLoad = trap && ((page) => page.evaluateOnNewDocument(trap));
        const {game, server} = await openServed((asked) => asked === path ? answer : null, {ready: false, beforeLoad},
                                                languages, policy ? {'Content-Security-Policy': policy} : {});
        // Closed whatever happens, so that a failing row does not keep the run waiting.
        try {
            await game.page.waitForFunction(() => document.getElementById('Label_L').textContent !== '');
            assert.deepEqual(await shownInLabelL(game), {text: texts.LoadFailed, inside: true});
            for (const [board, index] of [['right', 0], ['right', 7], ['left', 14]]) {
                await game.press(board, index);
            }
            await game.click('StartBtn');
            await game.click('SetBtn');
            const after = await game.page.evaluate(() => ({
                L: document.getElementById('Label_L').textContent,
                R: document.getElementById('Label_R').textContent,
                dialog: document.getElementById('Dialog').open,
                cells: document.querySelectorAll('.cell').length,
                drawn: ['Picture1', 'Picture2', 'StartBtn', 'SetBtn'].filter((id) =>
                    getComputedStyle(document.getElementById(id)).visibility !== 'hidden'),
            }));
            assert.deepEqual(after, {L: texts.LoadFailed, R: '', dialog: false, cells: 0, drawn: []});
            // The failure is the page's to handle: nothing escapes as an error.
            // (Firefox reports a refusal by the policy as an error of the page
            // itself, whatever the page does about it.)
            assert.deepEqual(game.problems.filter((problem) => problem.startsWith('page error') &&
                !(policy && problem.includes('Content-Security-Policy'))), []);
        } finally {
            await game.page.close();
            await server.close();
        }
    });
}

// What can be pressed while the game's script is still on its way: nothing,
// for nothing that takes a press is drawn. The page draws no frame at all
// before its scripts have run in Chromium, which knows blocking="render";
// Firefox may draw one, and it must show neither board nor button.
test('nothing that takes a press is drawn before the game is ready', async () => {
    let release;
    const held = new Promise((resolve) => {
        release = resolve;
    });
    const {game, server} = await openServed(async (path) => {
        if (path === '/zanporu.js') {
            await held;
        }
        return null;
    }, {loading: true});
    try {
        const drawn = () => game.page.evaluate(() => ['Picture1', 'Picture2', 'StartBtn', 'SetBtn'].filter((id) =>
            getComputedStyle(document.getElementById(id)).visibility !== 'hidden'));
        await game.page.waitForFunction(() => document.getElementById('SetBtn') !== null);
        assert.deepEqual(await drawn(), []);
        release();
        await game.loading;
        await game.ready();
        assert.deepEqual(await drawn(), ['Picture1', 'Picture2', 'StartBtn', 'SetBtn']);
        await game.expect(new Referee(false), 'a new game once the game is ready');
        await game.close();
    } finally {
        release();
        await server.close();
    }
});

// The earliest press a user can make: at the first frame that shows the
// board, which is the frame that shows the game ready.
test('a press at the first frame that shows the boards is taken', async () => {
    const {game, server} = await openServed(undefined, {
        ready: false,
        beforeLoad: (page) => page.evaluateOnNewDocument(() => {
            const press = () => {
                const board = document.getElementById('Picture2');
                const box = board?.getBoundingClientRect();
                if (!box?.width || getComputedStyle(board).visibility !== 'visible') {
                    requestAnimationFrame(press);
                    return;
                }
                board.dispatchEvent(new PointerEvent('pointerdown', {
                    bubbles: true, cancelable: true, button: 0, clientX: box.left + 44, clientY: box.top + 44,
                }));
            };
            requestAnimationFrame(press);
        }),
    });
    try {
        await game.ready();
        const referee = new Referee(false);
        referee.place('right', 0);
        await game.expect(referee, 'a press at the first frame');
        await game.close();
    } finally {
        await server.close();
    }
});

// A browser older than the function that turns the module's text into its
// bytes at once (every Safari before 18.2, Chromium before 140, Firefox
// before 133): the game starts as its scripts run, and plays.
test('without Uint8Array.fromBase64 the game starts and plays', async () => {
    const game = await GamePage.open(site, {
        ready: false,
        beforeLoad: (page) => page.evaluateOnNewDocument(() => {
            delete Uint8Array.fromBase64;
        }),
    });
    const seen = await game.page.evaluate(() => ({
        started: document.documentElement.classList.contains('started'),
        fromBase64: typeof Uint8Array.fromBase64,
    }));
    assert.deepEqual(seen, {started: true, fromBase64: 'undefined'});
    const referee = new Referee(false);
    for (const index of [3, 10, 17]) {
        await game.play(referee, 'right', index);
    }
    await game.fireToTheEnd(referee, [0, 1, 2], {toTheEnd: false});
    await game.close();
});
