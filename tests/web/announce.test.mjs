// What a screen reader is told on the page: after every press that changes
// cells, one polite announcement names each changed cell with what it shows
// now, before the labels change; the boards are named groups, the cells that
// take no press are disabled, and the game has one heading.
import assert from 'node:assert/strict';
import {after, before, describe, test} from 'node:test';
import {GamePage, startSite} from './site.mjs';
import {Referee} from './referee.mjs';

let site;
before(async () => {
    site = await startSite();
});
after(async () => {
    await site?.close();
});

const everyCell = Array.from({length: 36}, (_, index) => index);

// Records, in the order the page makes them, the changes to the cells'
// descriptions, to the announcer and to the two labels while `press` runs.
async function watched(game, press) {
    await game.page.evaluate(() => {
        window.__changes = [];
        window.__watch = new MutationObserver((records) => {
            for (const record of records) {
                const target = record.target.nodeType === Node.ELEMENT_NODE ? record.target : record.target.parentElement;
                window.__changes.push(target.closest('.cell, #Announcer, .label').id);
            }
        });
        window.__watch.observe(document.getElementById('Form1'), {
            subtree: true, childList: true, characterData: true, attributeFilter: ['aria-description'],
        });
    });
    await press();
    return game.page.evaluate(() => {
        const changes = [...window.__changes,
            ...window.__watch.takeRecords().map((record) => (record.target.nodeType === Node.ELEMENT_NODE ?
                record.target : record.target.parentElement).closest('.cell, #Announcer, .label').id)];
        window.__watch.disconnect();
        // The cells in the order they first changed, with what they say now.
        const cells = [...new Set(changes.filter((id) => id.startsWith('img_')))].map((id) => {
            const cell = document.getElementById(id);
            return `${cell.getAttribute('aria-label')} ${cell.getAttribute('aria-description')}`;
        });
        return {
            cells,
            announced: changes.includes('Announcer'),
            announcerFirst: changes.indexOf('Announcer') < Math.min(
                ...['Label_L', 'Label_R'].map((id) => changes.includes(id) ? changes.indexOf(id) : Infinity)),
            text: document.getElementById('Announcer').textContent,
            disabled: ['img_b1', 'img_b2'].map((prefix) => Array.from({length: 36}, (_, index) =>
                document.getElementById(`${prefix}_${index}`).getAttribute('aria-disabled') === 'true')),
        };
    });
}

// One press checked: the announcement names exactly the cells that changed,
// or nothing is announced; the labels change after it; a cell is disabled
// exactly where the referee says a press does nothing now. A new game
// announces no cell and leaves the announcer empty.
async function pressChecked(game, referee, step, press, {newGame = false} = {}) {
    const seen = await watched(game, press);
    if (newGame) {
        assert.equal(seen.text, '', `nothing left to announce after ${step}`);
    } else if (seen.cells.length === 0) {
        assert.equal(seen.announced, false, `nothing announced after ${step}`);
    } else {
        assert.equal(seen.text, seen.cells.join('、'), `announcement after ${step}`);
        assert.ok(seen.announcerFirst, `the cells are announced before the labels change, ${step}`);
    }
    for (const [number, board] of ['left', 'right'].entries()) {
        assert.deepEqual(seen.disabled[number], everyCell.map((index) => referee.action(board, index) === null),
                         `${board} cells disabled after ${step}`);
    }
    return seen;
}

const place = (game, referee, board, index) => pressChecked(game, referee, `${board} ${index}`,
    () => game.play(referee, board, index));

describe('announcements', () => {
    test('a game against the computer: every press, from the first placement to after the end', async () => {
        const game = await GamePage.open(site);
        const referee = new Referee(false);
        assert.equal(await game.page.$eval('#Announcer', (element) => element.textContent), '');
        await pressChecked(game, referee, 'left 0 while placing', () => game.play(referee, 'left', 0));
        assert.equal((await place(game, referee, 'right', 0)).text, '右 A1 戦艦');
        await pressChecked(game, referee, 'the locked right 0', () => game.play(referee, 'right', 0));
        await place(game, referee, 'right', 14);
        assert.equal((await place(game, referee, 'right', 35)).text, '右 F6 戦艦');
        for (const index of everyCell) {
            if (referee.over) {
                break;
            }
            const {text} = await pressChecked(game, referee, `shot at left ${index}`,
                () => game.fireToTheEnd(referee, [index], {toTheEnd: false}));
            // The shot, then the reply; at a loss the computer's fleet after them.
            assert.match(text, /^左 [A-F][1-6] (撃沈|外れ)、右 [A-F][1-6] (撃沈|外れ)(、左 [A-F][1-6] 戦艦)*$/);
        }
        assert.ok(referee.over, 'the game came to its end');
        for (const index of [35, 34]) {
            await pressChecked(game, referee, `left ${index} after the end`, () => game.play(referee, 'left', index));
        }
        // A new game says its prompt, not its cells; the next placement is
        // heard though it says what one said before.
        const fresh = new Referee(false);
        await pressChecked(game, fresh, 'restart', () => game.click('StartBtn'), {newGame: true});
        assert.equal((await place(game, fresh, 'right', 0)).text, '右 A1 戦艦');
        await game.close();
    });

    // Two-player games: the right board first, then the left, then shots
    // taking turns; presses on the board not due are part of the game.
    const twoPlayerGames = [
        {name: 'player 1 sinks player 2', moves: [
            ['right', 0], ['left', 9], ['right', 14], ['right', 35],
            ['left', 7], ['left', 21], ['left', 30],
            ['left', 5], ['right', 1], ['left', 7], ['right', 2], ['left', 21], ['right', 3], ['left', 30],
            ['left', 0], ['right', 20]]},
        {name: 'player 2 sinks player 1', moves: [
            ['right', 0], ['right', 14], ['right', 35], ['left', 7], ['left', 21], ['left', 30],
            ['right', 0], ['left', 0], ['right', 14], ['left', 7], ['right', 35], ['right', 4]]},
    ];
    for (const {name, moves} of twoPlayerGames) {
        test(`two players, ${name}: every press`, async () => {
            const game = await GamePage.open(site);
            await game.chooseMode(true);
            const referee = new Referee(true);
            for (const [board, index] of moves) {
                await place(game, referee, board, index);
            }
            assert.ok(referee.over, 'the game came to its end');
            await game.close();
        });
    }

    // The third ship of player 1 is hidden at once with the other two: each
    // is told as the board shows it, the pressed cell first.
    test('two players: a fleet hidden as it is completed is announced as the board shows it', async () => {
        const game = await GamePage.open(site);
        await game.chooseMode(true);
        const referee = new Referee(true);
        await place(game, referee, 'right', 0);
        await place(game, referee, 'right', 14);
        assert.equal((await place(game, referee, 'right', 35)).text, '右 F6 なし、右 A1 なし、右 C3 なし');
        await game.close();
    });
});

describe('named structure', () => {
    test('boards are the groups 左 and 右, one heading names the game, the announcer is heard and not seen', async () => {
        const game = await GamePage.open(site);
        const referee = new Referee(false);
        await game.play(referee, 'right', 0);
        const flat = (node) => [node, ...(node.children ?? []).flatMap(flat)];
        const tree = flat(await game.accessibilityTree(null, {everyNode: true}));
        const groups = tree.filter((node) => node.role === 'group');
        assert.deepEqual(groups.map((node) => node.name), ['左', '右']);
        for (const group of groups) {
            const cells = flat(group).filter((node) => node.role === 'button');
            assert.equal(cells.length, 36, `${group.name} holds its cells`);
            assert.ok(cells.every((cell) => cell.name.startsWith(`${group.name} `)));
        }
        const headings = tree.filter((node) => node.role === 'heading');
        assert.deepEqual(headings.map((node) => [node.name, node.level]), [['ザンポル', 1]]);
        assert.ok(tree.some((node) => node.name === '右 A1 戦艦' && node.role !== 'button'), 'the announcer is read');
        // The figures and the banner are pictures without meaning: hidden.
        assert.ok(!tree.some((node) => node.role === 'image' || node.role === 'img'), 'no picture in the tree');
        const announcer = await game.page.$eval('#Announcer', (element) => {
            const box = element.getBoundingClientRect();
            return {live: element.getAttribute('aria-live'), atomic: element.getAttribute('aria-atomic'),
                size: box.width * box.height, clipped: getComputedStyle(element).clipPath !== 'none'};
        });
        assert.deepEqual(announcer, {live: 'polite', atomic: 'true', size: 1, clipped: true});
        await game.close();
    });
});
