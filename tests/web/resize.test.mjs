// The page follows its screen as it turns or changes size during a game: by
// the next frame it is laid out as a page opened at the new size would be,
// unless the size moved by no more than a browser's toolbars, when it keeps
// its arrangement fitted to the new size. The game goes on either way.
import assert from 'node:assert/strict';
import {after, before, describe, test} from 'node:test';
import {Referee} from './referee.mjs';
import {ScreenPage, startSite} from './screens.mjs';

let site;
before(async () => {
    site = await startSite();
});
after(async () => {
    await site?.close();
});

const phone = (width, height) => ({width, height, deviceScaleFactor: 2, hasTouch: true, isMobile: true});
const desktop = (width, height) => ({width, height, deviceScaleFactor: 1});

// The arrangement, the scroll room and every control's and cell's box, once
// the frame after the change has been drawn.
function layout(page) {
    return page.evaluate(async () => {
        await new Promise((resolve) => requestAnimationFrame(() => resolve()));
        const root = document.documentElement;
        const ids = ['Picture1', 'Picture2', 'Label_R', 'Label_L', 'StartBtn', 'SetBtn', 'Picture3', 'Picture4', 'Image1',
            ...[...document.querySelectorAll('.cell')].map((cell) => cell.id)];
        return {
            arrangement: ['side', 'column'].find((name) => root.classList.contains(name)) ?? 'twin',
            overflow: [root.scrollWidth - root.clientWidth, root.scrollHeight - root.clientHeight],
            boxes: Object.fromEntries(ids.map((id) => {
                const box = document.getElementById(id).getBoundingClientRect();
                return [id, [box.x, box.y, box.width, box.height].map((value) => Math.round(value * 100) / 100)];
            })),
        };
    });
}

// Each row: the screen at the start, then the sizes it takes in turn, each
// with the arrangement it must have; `fresh` where it must be laid out as a
// page opened at that size.
const changes = [
    {name: 'a phone turned on its side and back', steps: [
        [phone(360, 740), 'column'], [phone(740, 360), 'side', 'fresh'], [phone(360, 740), 'column', 'fresh']]},
    {name: 'a phone\'s toolbars shown and hidden, upright', steps: [
        [phone(375, 667), 'column'], [phone(375, 607), 'column', 'fresh'], [phone(375, 667), 'column', 'fresh']]},
    {name: 'a phone\'s toolbars on its side', steps: [
        [phone(740, 360), 'side'], [phone(740, 300), 'side', 'fresh'], [phone(740, 420), 'side'], [phone(740, 360), 'side', 'fresh']]},
    {name: 'a window\'s toolbar across the edge of the window\'s layout', steps: [
        [desktop(1000, 470), 'twin'], [desktop(1000, 410), 'twin'], [desktop(1000, 470), 'twin', 'fresh']]},
    {name: 'a short window given its toolbar back', steps: [
        [desktop(1000, 410), 'side'], [desktop(1000, 470), 'side'], [desktop(1000, 410), 'side', 'fresh']]},
    {name: 'a window made large and small again', steps: [
        [desktop(657, 443), 'twin'], [desktop(1280, 720), 'twin', 'fresh'], [desktop(657, 443), 'twin', 'fresh'],
        [desktop(600, 330), 'side', 'fresh'], [desktop(500, 800), 'column', 'fresh']]},
    {name: 'a tablet turned', steps: [
        [phone(768, 1024), 'twin'], [phone(1024, 768), 'twin', 'fresh'], [phone(768, 1024), 'twin', 'fresh']]},
];

describe('a change of screen during a game', () => {
    for (const {name, steps} of changes) {
        test(name, async () => {
            const [[first, arrangement]] = steps;
            const game = await ScreenPage.open(site, {viewport: first});
            const referee = new Referee(false);
            await game.play(referee, 'right', 7);
            assert.equal((await layout(game.page)).arrangement, arrangement, `${first.width} x ${first.height} at first`);
            for (const [viewport, wanted, fresh] of steps.slice(1)) {
                const size = `${viewport.width} x ${viewport.height}`;
                await game.page.setViewport(viewport);
                const seen = await layout(game.page);
                assert.equal(seen.arrangement, wanted, `the arrangement at ${size}`);
                assert.deepEqual(seen.overflow, [0, 0], `nothing to scroll at ${size}`);
                for (const [id, [x, y, width, height]] of Object.entries(seen.boxes)) {
                    assert.ok(width === 0 || x >= 0 && y >= 0 && x + width <= viewport.width + 0.01 &&
                              y + height <= viewport.height + 0.01, `${id} on the screen at ${size}`);
                }
                if (fresh) {
                    const opened = await ScreenPage.open(site, {viewport});
                    assert.deepEqual(seen, await layout(opened.page), `as a page opened at ${size}`);
                    await opened.close();
                }
                await game.expect(referee, `the game kept at ${size}`);
            }
            // It plays on at the last size.
            await game.play(referee, 'right', 20);
            await game.close();
        });
    }
});
