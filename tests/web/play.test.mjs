// Whole games on the page, played by clicking cell centres: every label, lock
// and picture checked after every move, the pictures also pixel by pixel.
import {after, before, describe, test} from 'node:test';
import {GamePage, startSite} from './site.mjs';
import {Referee} from './referee.mjs';
import {InWebKit} from './browser.mjs';

let site;
before(async () => {
    site = await startSite();
});
after(async () => {
    await site?.close();
});

const everyCell = Array.from({length: 36}, (_, index) => index);

// Moves of two-player games: the right board first (player 1's fleet), then
// the left (player 2's); the battle opens with a shot at the right board.
// Presses on the board that is not due are part of the game: they do nothing.
const twoPlayerGames = [
    {
        name: 'player 1 sinks player 2',
        moves: [
            ['right', 0], ['left', 9], ['right', 14], ['right', 35],
            ['right', 1], ['left', 7], ['left', 21], ['left', 30],
            ['left', 5], ['right', 1], ['left', 7], ['right', 2], ['left', 21], ['right', 3], ['left', 30],
        ],
    },
    {
        name: 'player 2 sinks player 1',
        moves: [
            ['right', 0], ['right', 14], ['right', 35], ['left', 7], ['left', 21], ['left', 30],
            ['right', 0], ['left', 0], ['right', 14], ['left', 7], ['right', 35],
        ],
    },
];

describe('two players', () => {
    for (const {name, moves} of twoPlayerGames) {
        test(name, async () => {
            const game = await GamePage.open(site);
            await game.chooseMode(true);
            const referee = new Referee(true);
            await game.expect(referee, 'choosing two players');
            for (const [board, index] of moves) {
                const state = await game.play(referee, board, index);
                await game.expectPixels(state, `${board} ${index}`);
            }
            // Over: neither board takes a press until a new game.
            for (const [board, index] of [['left', 35], ['right', 20], ['left', 0]]) {
                await game.play(referee, board, index);
            }
            await game.click('StartBtn');
            referee.newGame();
            const state = await game.expect(referee, 'restart after the end');
            await game.expectPixels(state, 'restart');
            await game.close();
        });
    }
});

describe('against the computer', () => {
    test('a game fired to its end', async () => {
        const game = await GamePage.open(site);
        const referee = new Referee(false);
        await game.expect(referee, 'loading');
        await game.play(referee, 'left', 0); // no battle yet: ignored
        for (const index of [0, 14, 35]) {
            const state = await game.play(referee, 'right', index);
            await game.expectPixels(state, `placing at ${index}`);
        }
        await game.play(referee, 'right', 1); // locked now
        await game.fireToTheEnd(referee, everyCell, {pixels: true});
        await game.expectPixels(await game.state(), 'the end');
        for (const index of everyCell.slice(30)) {
            await game.play(referee, 'left', index);
        }
        await game.click('StartBtn');
        referee.newGame();
        await game.expect(referee, 'restart after the end');
        await game.close();
    });

    // The random source is seeded once from the clock at load: the same clock
    // reading plays the same game, another one a different game.
    test('the computer draws from a source seeded by the clock', {
        skip: InWebKit && 'WebDriver runs no script in WebKitGTK before the page\'s own, to set its clock',
    }, async () => {
        const atClock = async (now) => {
            const game = await GamePage.open(site, {
                beforeLoad: (page) => page.evaluateOnNewDocument((now) => {
                    Date.now = () => now;
                }, now),
            });
            const referee = new Referee(false);
            for (const index of [0, 1, 2]) {
                await game.play(referee, 'right', index);
            }
            const story = await game.fireToTheEnd(referee, everyCell);
            // A new game continues the sequence instead of seeding again.
            await game.click('StartBtn');
            referee.newGame();
            for (const index of [0, 1, 2]) {
                await game.play(referee, 'right', index);
            }
            const next = await game.fireToTheEnd(referee, everyCell);
            await game.close();
            return {story, next};
        };
        const first = await atClock(1766224800000);
        const again = await atClock(1766224800000);
        const later = await atClock(1766224800000 + 1);
        const {deepEqual, notDeepEqual} = await import('node:assert/strict');
        deepEqual(again, first);
        notDeepEqual(later.story, first.story);
        notDeepEqual(first.next, first.story);
    });
});
