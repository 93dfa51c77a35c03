// The game's parts are controls, not text: a double click on a label, a
// button, the banner or a board selects nothing, in every engine (WebKit
// knows user-select only by its prefixed name).
import assert from 'node:assert/strict';
import {after, before, test} from 'node:test';
import {GamePage, Layout, startSite} from './site.mjs';

let site;
before(async () => {
    site = await startSite();
});
after(async () => {
    await site?.close();
});

// Points inside each part, in pixels from its corner: on its text where it
// has one.
const targets = [
    {id: 'Label_R', x: 20, y: 8},
    {id: 'Label_L', x: 20, y: 8},
    {id: 'Image1', x: 40, y: 12},
    {id: 'Picture3', x: 36, y: 50},
    {id: 'Picture2', x: 120, y: 10},  // the letters above the grid
    {id: 'Picture1', x: 8, y: 100},   // the digits beside it
];

test('a double click on a label, the banner, a figure or a board selects nothing', async () => {
    const game = await GamePage.open(site);
    // Labels with their texts of a game in progress.
    await game.press('right', 0);
    for (const {id, x, y} of targets) {
        const box = Layout[id];
        await game.page.mouse.click(box.x + x, box.y + y, {count: 2});
        const selected = await game.page.evaluate(() => {
            const text = String(getSelection());
            getSelection().removeAllRanges();
            return text;
        });
        assert.equal(selected, '', `a double click on ${id} selects "${selected}"`);
    }
    // The test would see a selection if there were one: a plain text of the
    // page, outside the game, is selected by the same double click.
    await game.page.evaluate(() => {
        const probe = document.createElement('p');
        probe.id = 'Probe';
        probe.textContent = 'Probe text';
        probe.style.cssText = 'position: fixed; left: 0; top: 0; margin: 0; font: 16px sans-serif; background: #fff';
        document.body.append(probe);
    });
    await game.page.mouse.click(10, 8, {count: 2});
    assert.equal(await game.page.evaluate(() => String(getSelection())), 'Probe');
    await game.close();
});
