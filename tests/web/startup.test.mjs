// The page before and without its game: what it says with JavaScript off or
// when the game's module cannot be loaded or started, and the presses made
// before the module is ready, taken once it is, in order.
import assert from 'node:assert/strict';
import {after, before, test} from 'node:test';
import {serve} from '../../web/serve.mjs';
import {InFirefox, launchBrowser} from './browser.mjs';
import {GamePage, Layout, SiteFolder, openIn, startSite} from './site.mjs';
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
async function openServed(intercept, options, languages = null) {
    const server = await serve(SiteFolder, {intercept});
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

// Each way the module can fail: the page must say so in Label_L, in its
// language, and take no press, however many come.
const failures = [
    {name: 'the .wasm is missing', path: '/zanporu.wasm', answer: {status: 404, body: ''}},
    {name: 'the .wasm is missing on an English page', path: '/zanporu.wasm', answer: {status: 404, body: ''},
     languages: ['en-US', 'en'], texts: EnglishPageTexts},
    {name: 'the .wasm is not WebAssembly', path: '/zanporu.wasm', answer: {status: 200, body: 'GIF89a, not a module'}},
    {name: 'the module\'s script is missing', path: '/zanporu.js', answer: {status: 404, body: ''}},
];

for (const {name, path, answer, languages = null, texts = PageTexts} of failures) {
    test(`when ${name}, Label_L says so and the boards take nothing`, async () => {
        const {game, server} = await openServed((asked) => asked === path ? answer : null, {ready: false},
                                                languages);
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
                shown: [...document.querySelectorAll('.cell')].filter((cell) => cell.dataset.picture !== 'none').length,
            }));
            assert.deepEqual(after, {L: texts.LoadFailed, R: '', dialog: false, shown: 0});
            // The failure is the page's to handle: nothing escapes as an error.
            assert.deepEqual(game.problems.filter((problem) => problem.startsWith('page error')), []);
        } finally {
            await game.page.close();
            await server.close();
        }
    });
}

// Presses while the module is still on its way, and what they must have done
// once it is ready: taken in the order they were made, so that a shot comes
// after the placement it needs and a restart wipes only what came before it.
const early = [
    {
        name: 'three placements, then a shot',
        presses: [['right', 0], ['right', 7], ['right', 35], ['left', 3]],
        ships: [0, 7, 35],
        shot: 3,
    },
    {
        name: 'a placement, "リスタート", a placement',
        presses: [['right', 0], ['StartBtn'], ['right', 7]],
        ships: [7],
        shot: null,
    },
];

// Makes the presses of a row, lets the module come, and checks the outcome.
async function pressEarly(game, release, {name, presses, ships, shot}) {
    for (const [board, index] of presses) {
        if (board === 'StartBtn') {
            await game.page.mouse.click(Layout.StartBtn.x + 40, Layout.StartBtn.y + 16);
        } else {
            await game.press(board, index);
        }
    }
    assert.equal(await game.page.evaluate(() => performance.getEntriesByName('boards-ready').length), 0,
                 'the presses came before the module was ready');
    release();
    await game.ready();
    const referee = new Referee(false);
    for (const index of ships) {
        referee.place('right', index);
    }
    if (shot !== null) {
        const state = await game.state();
        const outcome = state.left.picture[shot];
        assert.ok(outcome === 'hit' || outcome === 'miss', `the shot at ${shot} shows ${outcome}`);
        referee.fire('left', shot, outcome === 'hit');
        const replies = state.right.picture.flatMap((picture, cell) =>
            picture !== (ships.includes(cell) ? 'ship' : 'none') ? [cell] : []);
        assert.equal(replies.length, 1, 'one reply to the shot');
        referee.fire('right', replies[0]);
    }
    await game.expect(referee, name);
}

for (const row of early) {
    test(`presses before the module is ready are taken once it is, in order: ${row.name}`, async () => {
        let release;
        const held = new Promise((resolve) => {
            release = resolve;
        });
        // The .wasm held back until the presses are made.
        const {game, server} = await openServed(async (path) => {
            if (path === '/zanporu.wasm') {
                await held;
            }
            return null;
        }, {ready: false});
        try {
            await pressEarly(game, release, row);
            await game.close();
        } finally {
            release();
            await server.close();
        }
    });
}

// The earliest press a user can make: at the first frame that shows the
// board. Chromium draws nothing before page.js listens; Firefox does not know
// blocking="render" and may draw the boards a moment sooner.
test('a press at the first frame that shows the boards is taken', {
    skip: InFirefox && 'Firefox may draw the page before its deferred scripts have run',
}, async () => {
    const {game, server} = await openServed(undefined, {
        ready: false,
        beforeLoad: (page) => page.evaluateOnNewDocument(() => {
            const press = () => {
                const board = document.getElementById('Picture2');
                const box = board?.getBoundingClientRect();
                if (!box?.width) {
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
