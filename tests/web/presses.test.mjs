// How presses reach the boards: every mouse button and a touch alike, the
// position in twips from the board's corner, locked cells and margins
// swallowing them, and the restart button in every phase.
import assert from 'node:assert/strict';
import {after, before, test} from 'node:test';
import {GamePage, startSite} from './site.mjs';
import {Referee} from './referee.mjs';

let site;
before(async () => {
    site = await startSite();
});
after(async () => {
    await site?.close();
});

test('right, middle and left buttons and a touch place and fire alike', async () => {
    const game = await GamePage.open(site);
    await game.page.setViewport({width: 657, height: 443, hasTouch: true});
    await game.page.evaluate(() => {
        window.__menus = [];
        window.addEventListener('contextmenu', (event) => window.__menus.push(event.defaultPrevented));
    });
    const referee = new Referee(false);
    await game.play(referee, 'right', 3, 'right');
    await game.play(referee, 'right', 17, 'middle');
    await game.play(referee, 'right', 30, 'touch');
    assert.equal(referee.inBattle, true);
    // Each of the four must fire one shot, answered by the computer (unless
    // the game is over first).
    const hows = ['left', 'right', 'middle', 'touch'];
    await game.fireToTheEnd(referee, [0, 1, 2, 3], {toTheEnd: false, hows});
    // The right button brings up no menu on a board.
    assert.ok((await game.page.evaluate(() => window.__menus)).every((prevented) => prevented));
    assert.ok((await game.page.evaluate(() => window.__menus)).length >= 1);
    await game.close();
});

// Points in pixels from the right board's corner and the cell a first
// placement lands on there, or null where the game must ignore the press: the
// letters, the digits, the strip right of and below the grid.
const points = [
    {x: 25, y: 25, cell: 0},
    {x: 63, y: 63, cell: 0},    // 945 twips: still the first column and row
    {x: 64, y: 25, cell: 6},    // 960 twips: the second column begins
    {x: 25, y: 64, cell: 1},
    {x: 263, y: 263, cell: 35},
    {x: 24, y: 100, cell: null}, // 360 twips: on the grid's edge
    {x: 100, y: 10, cell: null}, // the letters
    {x: 10, y: 100, cell: null}, // the digits
    {x: 264, y: 100, cell: null}, // 3960 twips: right of the last column
    {x: 275, y: 275, cell: null},
    {x: 0, y: 0, cell: null},
];

test('a press reports its position in twips from the board corner', async () => {
    const game = await GamePage.open(site);
    for (const {x, y, cell} of points) {
        await game.click('StartBtn');
        const referee = new Referee(false);
        await game.pressAt('right', x, y);
        if (cell !== null) {
            referee.place('right', cell);
        }
        await game.expect(referee, `a press at (${x}, ${y}) on the right board`);
    }
    await game.close();
});

test('locked cells and margins swallow presses in every phase', async () => {
    const game = await GamePage.open(site);
    const referee = new Referee(false);
    const margins = async (board, phase) => {
        for (const [x, y] of [[100, 10], [10, 100], [275, 100], [100, 275], [287, 287]]) {
            for (const how of ['left', 'right']) {
                await game.pressAt(board, x, y, how);
                await game.expect(referee, `${how} press at (${x}, ${y}) on ${board}, ${phase}`);
            }
        }
    };
    await game.play(referee, 'right', 8);
    await game.play(referee, 'right', 8);          // locked with its ship
    await game.play(referee, 'right', 8, 'right');
    await margins('right', 'placing');
    await game.play(referee, 'right', 9);
    await game.play(referee, 'right', 10);
    await game.play(referee, 'right', 11);         // every right cell locked now
    await margins('left', 'in battle');
    await game.fireToTheEnd(referee, [20], {toTheEnd: false});
    // A fired-upon cell is locked: no second shot, and no reply either.
    await game.play(referee, 'left', 20);
    await game.play(referee, 'left', 20, 'middle');
    await game.close();
});

// From each phase of either mode, "リスタート" starts a fresh game in the
// same mode.
const phases = [
    {name: 'placing against the computer', two: false, moves: [['right', 4]]},
    {name: 'in battle against the computer', two: false, moves: [['right', 4], ['right', 5], ['right', 6]], shots: [0, 1]},
    {name: 'after a game against the computer', two: false, moves: [['right', 4], ['right', 5], ['right', 6]], shots: 'all'},
    {name: 'player 1 placing', two: true, moves: [['right', 4], ['right', 5]]},
    {name: 'player 2 placing', two: true, moves: [['right', 4], ['right', 5], ['right', 6], ['left', 1]]},
    {name: 'in a two-player battle', two: true,
        moves: [['right', 4], ['right', 5], ['right', 6], ['left', 1], ['left', 2], ['left', 3], ['right', 4], ['left', 9]]},
    {name: 'after a two-player game', two: true,
        moves: [['right', 4], ['right', 5], ['right', 6], ['left', 1], ['left', 2], ['left', 3],
                ['right', 4], ['left', 1], ['right', 5], ['left', 2], ['right', 6]]},
];

test('restart works in every phase', async () => {
    const game = await GamePage.open(site);
    for (const {name, two, moves, shots} of phases) {
        if (two !== (await game.state()).R.startsWith('プレイヤー')) {
            await game.chooseMode(two);
        }
        await game.click('StartBtn');
        const referee = new Referee(two);
        for (const [board, index] of moves) {
            await game.play(referee, board, index);
        }
        if (shots) {
            const all = shots === 'all';
            await game.fireToTheEnd(referee, all ? Array.from({length: 36}, (_, i) => i) : shots,
                                    {toTheEnd: all});
        }
        await game.click('StartBtn');
        referee.newGame();
        const state = await game.expect(referee, `restart ${name}`);
        await game.expectPixels(state, `restart ${name}`);
    }
    await game.close();
});
