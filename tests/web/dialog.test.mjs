// The settings dialog: where it stands and what it says, the mode back to the
// computer at each opening, and a new game however it is closed.
import assert from 'node:assert/strict';
import {after, before, test} from 'node:test';
import {DialogLayout, GamePage, startSite} from './site.mjs';
import {Referee} from './referee.mjs';
import {Captions} from './texts.mjs';

let site;
before(async () => {
    site = await startSite();
});
after(async () => {
    await site?.close();
});

const chosen = (game) => game.page.$eval('#Dialog input:checked', (input) => input.value);

test('the dialog stands where the window puts it, modal, with its captions', async () => {
    const game = await GamePage.open(site);
    await game.click('SetBtn');
    const seen = await game.page.evaluate((ids) => Object.fromEntries(ids.map((id) => {
        const box = document.getElementById(id).getBoundingClientRect();
        return [id, {x: box.x, y: box.y, width: box.width, height: box.height}];
    })), Object.keys(DialogLayout));
    assert.deepEqual(seen, DialogLayout);
    const texts = await game.page.evaluate(() => ({
        open: document.getElementById('Dialog').open,
        modal: document.getElementById('Dialog').matches(':modal'),
        caption: document.getElementById('DialogCaption').textContent,
        frame: document.querySelector('#Frame2 legend').textContent,
        options: [...document.querySelectorAll('#Frame2 label')].map((label) => label.textContent),
        close: document.getElementById('OKBtn').textContent,
    }));
    assert.deepEqual(texts, {
        open: true,
        modal: true,
        caption: Captions.DialogCaption,
        frame: Captions.Opponent,
        options: [Captions.Computer, Captions.Player],
        close: Captions.Close,
    });
    assert.equal(await chosen(game), '0');
    // A screen reader names the dialog by its caption.
    const flat = (node) => [node, ...(node.children ?? []).flatMap(flat)];
    const dialogs = flat(await game.accessibilityTree()).filter((node) => node.role === 'dialog');
    assert.deepEqual(dialogs.map((node) => node.name), [Captions.DialogCaption]);
    await game.closeDialog('button');
    await game.close();
});

// Each row starts in the middle of a game of the other mode, opens the dialog,
// does what it says and closes it; a new game of the mode last chosen follows.
const closings = [
    {name: '"閉じる" at once during a two-player game', from: true, choose: [], close: 'button', two: false},
    {name: '"プレイヤー", then Escape', from: false, choose: ['TwoPlayerOpt_1'], close: 'escape', two: true},
    {name: '"プレイヤー", "コンピュータ", then "閉じる"', from: false, choose: ['TwoPlayerOpt_1', 'TwoPlayerOpt_0'], close: 'button', two: false},
    {name: '"プレイヤー" with the arrow key, then "閉じる"', from: false, choose: ['ArrowDown'], close: 'button', two: true},
    {name: 'Escape at once during a two-player game', from: true, choose: [], close: 'escape', two: false},
    {name: '"コンピュータ" again, already chosen, then Escape', from: false, choose: ['TwoPlayerOpt_0'], close: 'escape', two: false},
];

test('every way of closing the dialog starts a new game in the chosen mode', async () => {
    const game = await GamePage.open(site);
    let mode = false;
    for (const {name, from, choose, close, two} of closings) {
        if (mode !== from) {
            await game.chooseMode(from);
        }
        const referee = new Referee(from);
        await game.play(referee, 'right', 12);
        await game.click('SetBtn');
        // Whatever was chosen before, the dialog opens on the computer.
        assert.equal(await chosen(game), '0', `opening for ${name}`);
        for (const step of choose) {
            if (step.startsWith('Arrow')) {
                await game.page.focus('#Dialog input:checked');
                await game.page.keyboard.press(step);
            } else {
                await game.click(step);
            }
        }
        await game.closeDialog(close);
        assert.equal(await game.page.$eval('#Dialog', (dialog) => dialog.open), false);
        await game.expect(new Referee(two), name);
        mode = two;
    }
    await game.close();
});

test('while the dialog is open the boards and buttons take nothing', async () => {
    const game = await GamePage.open(site);
    const referee = new Referee(false);
    await game.play(referee, 'right', 1);
    await game.click('SetBtn');
    await game.click('TwoPlayerOpt_1');
    for (const index of [2, 20, 35]) {
        await game.press('right', index);
    }
    await game.press('left', 0);
    await game.page.mouse.click(600, 64); // where "リスタート" stands
    await game.page.mouse.click(600, 104); // and "設定"
    assert.equal(await game.page.$eval('#Dialog', (dialog) => dialog.open), true);
    await game.expect(referee, 'presses behind the dialog');
    await game.closeDialog('button');
    await game.expect(new Referee(true), 'closing');
    await game.close();
});
