// Whole games on upright phones, played by taps where the cells are drawn,
// without a single scroll: after every tap the page has not moved, the shot
// and the computer's reply, both labels and the buttons are on the screen,
// and the board that takes the next press is the larger one, its cells at
// least 44 pixels wide (the other at least 20).
import assert from 'node:assert/strict';
import {after, before, describe, test} from 'node:test';
import {Referee} from './referee.mjs';
import {ScreenPage, Screens, startSite} from './screens.mjs';
import {openIn} from './site.mjs';
import {English, Expected, counts, twoLines} from './texts.mjs';

let site;
before(async () => {
    site = await startSite();
});
after(async () => {
    await site?.close();
});

const Boards = {left: 'Picture1', right: 'Picture2'};
const everyCell = Array.from({length: 36}, (_, index) => index);

// What is on the screen now, in the screen's pixels.
function onScreen(page) {
    return page.evaluate(() => {
        const box = (id) => {
            const seen = document.getElementById(id).getBoundingClientRect();
            return {x: seen.x, y: seen.y, width: seen.width, height: seen.height};
        };
        return {
            scroll: [scrollX, scrollY, visualViewport.offsetLeft, visualViewport.offsetTop, visualViewport.scale],
            screen: {x: 0, y: 0, width: visualViewport.width, height: visualViewport.height},
            boxes: Object.fromEntries(['Picture1', 'Picture2', 'Label_L', 'Label_R', 'StartBtn', 'SetBtn']
                .map((id) => [id, box(id)])),
            cells: {
                left: [...document.querySelectorAll('#Picture1 .cell')].map((cell) => cell.getBoundingClientRect().width),
                right: [...document.querySelectorAll('#Picture2 .cell')].map((cell) => cell.getBoundingClientRect().width),
            },
        };
    });
}

const inside = (box, outer) => box.x >= outer.x - 0.01 && box.y >= outer.y - 0.01 &&
    box.x + box.width <= outer.x + outer.width + 0.01 && box.y + box.height <= outer.y + outer.height + 0.01;

// A tap at a cell's centre as drawn, which must already be on the screen.
async function tap(game, board, index) {
    const point = await game.page.$eval(`#${Boards[board] === 'Picture1' ? 'img_b1' : 'img_b2'}_${index}`, (cell) => {
        const box = cell.getBoundingClientRect();
        return {x: box.x + box.width / 2, y: box.y + box.height / 2};
    });
    await game.page.touchscreen.tap(point.x, point.y);
}

// The page after a tap: unscrolled, unzoomed, everything in view, and the
// board `due` (the one the next press belongs on) drawn large.
async function assertInView(game, due, step) {
    const seen = await onScreen(game.page);
    assert.deepEqual(seen.scroll, [0, 0, 0, 0, 1], `the page has not moved, ${step}`);
    for (const [id, box] of Object.entries(seen.boxes)) {
        assert.ok(inside(box, seen.screen), `${id} on the screen, ${step}: ${JSON.stringify(box)}`);
    }
    if (due !== null) {
        const other = due === 'left' ? 'right' : 'left';
        assert.ok(Math.min(...seen.cells[due]) >= 44, `the ${due} board's cells ${Math.min(...seen.cells[due])} pixels, ${step}`);
        assert.ok(Math.min(...seen.cells[other]) >= 20, `the ${other} board's cells ${Math.min(...seen.cells[other])} pixels, ${step}`);
        assert.ok(seen.cells[due][0] > seen.cells[other][0], `the ${due} board, due, drawn larger, ${step}`);
    }
}

const phones = ['phone upright, 375 x 667', 'phone upright, 412 x 915', 'smallest phone upright, 320 x 568',
    'smallest phone upright with its toolbars, 320 x 508', 'largest phone upright with its toolbars, 430 x 872']
    .map((name) => Screens.find((screen) => screen.name === name));

describe('a whole game on an upright phone without a scroll', () => {
    for (const screen of phones) {
        test(`${screen.name}: against the computer`, async () => {
            const game = await ScreenPage.open(site, {viewport: screen.viewport});
            const referee = new Referee(false);
            await assertInView(game, 'right', 'as loaded');
            for (const index of [0, 14, 35]) {
                await tap(game, 'right', index);
                referee.place('right', index);
                await game.expect(referee, `placing at ${index}`);
                await assertInView(game, referee.inBattle ? 'left' : 'right', `placing at ${index}`);
            }
            let before = await game.state();
            for (const index of everyCell) {
                if (referee.over) {
                    break;
                }
                await tap(game, 'left', index);
                const after = await game.state();
                const outcome = after.left.picture[index];
                referee.fire('left', index, outcome === 'hit');
                const replies = after.right.picture.flatMap((picture, cell) =>
                    picture !== before.right.picture[cell] ? [cell] : []);
                assert.equal(replies.length, 1, `one reply to the shot at ${index}`);
                referee.fire('right', replies[0]);
                await game.expect(referee, `shot at ${index}`);
                // The shot and its reply lie on the boards, wholly on the screen.
                await assertInView(game, referee.over ? null : 'left', `shot at ${index}, reply at ${replies[0]}`);
                before = after;
            }
            assert.ok(referee.over, 'the game came to its end');
            await game.click('StartBtn');
            referee.newGame();
            await game.expect(referee, 'a new game');
            await assertInView(game, 'right', 'a new game');
            await game.close();
        });
    }

    // Two players take turns on one phone: the board each press belongs on
    // grows as its turn comes.
    test(`${phones[0].name}: two players`, async () => {
        const game = await ScreenPage.open(site, {viewport: phones[0].viewport});
        await game.chooseMode(true);
        const referee = new Referee(true);
        const moves = [
            ['right', 0], ['right', 14], ['right', 35], ['left', 7], ['left', 21], ['left', 30],
            ['right', 1], ['left', 7], ['right', 2], ['left', 21], ['right', 3], ['left', 30],
        ];
        await assertInView(game, 'right', 'two players chosen');
        for (const [board, index] of moves) {
            const action = referee.action(board, index);
            assert.notEqual(action, null, `${board} ${index} is a move`);
            await tap(game, board, index);
            referee[action](board, index);
            await game.expect(referee, `${board} ${index}`);
            const due = referee.over ? null : referee.turn === 1 ? 'right' : 'left';
            await assertInView(game, due, `${action} at ${board} ${index}`);
        }
        assert.ok(referee.over, 'player 1 sank player 2');
        await game.close();
    });
});

// Every text the game writes into each label, the longest pairs of lines
// too, in both languages.
const labelTexts = (texts) => ({
    Label_R: [texts.PlaceShips, texts.Player1Places, counts(false, 3, 3, texts), counts(true, 3, 3, texts)],
    Label_L: [texts.Player2Places, texts.ChooseTarget, texts.PlayerWins, texts.ComputerWins, texts.Player1Wins,
        texts.Player2Wins, texts.Draw, twoLines(texts.EnemyOneSunk, texts.OwnOneLost),
        twoLines(texts.EnemyOneLeft, texts.OwnOneLeft)],
});
const languages = [{name: 'Japanese', list: ['ja'], texts: Expected}, {name: 'English', list: ['en'], texts: English}];
const phoneScreens = ['smallest phone upright, 320 x 568', 'smallest phone upright with its toolbars, 320 x 508',
    'phone upright, 375 x 667', 'smallest phone on its side, 568 x 320', 'phone on its side, 740 x 360',
    'largest phone on its side, 932 x 430'].map((name) => Screens.find((screen) => screen.name === name));

describe('every message on a phone at the window\'s 12 pixels', () => {
    for (const screen of phoneScreens) {
        for (const language of languages) {
            test(`${screen.name}, ${language.name}`, async () => {
                const game = await openIn(site, language.list, {beforeLoad: (page) => page.setViewport(screen.viewport)});
                for (const [id, shown] of Object.entries(labelTexts(language.texts))) {
                    for (const text of shown) {
                        const seen = await game.page.evaluate(async (id, text) => {
                            const element = document.getElementById(id);
                            element.textContent = text;
                            await new Promise((resolve) => requestAnimationFrame(() => resolve()));
                            const box = element.getBoundingClientRect();
                            const range = document.createRange();
                            range.selectNodeContents(element);
                            const drawn = range.getBoundingClientRect();
                            return {font: parseFloat(getComputedStyle(element).fontSize) * box.width / element.offsetWidth,
                                right: drawn.right - box.right, bottom: drawn.bottom - box.bottom};
                        }, id, text);
                        assert.ok(seen.font >= 12, `${id} showing ${JSON.stringify(text)} at ${seen.font} pixels`);
                        assert.ok(seen.right <= 0.5 && seen.bottom <= 2, `${id} showing ${JSON.stringify(text)} whole`);
                    }
                }
                await game.close();
            });
        }
    }
});
