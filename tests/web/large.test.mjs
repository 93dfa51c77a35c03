// On a screen the window's layout grows on, the pictures come at twice the
// density, so that the boards, the cells, the figures and the banner stay
// sharp; where the layout keeps the window's size, the screen's own density
// chooses them as before.
import assert from 'node:assert/strict';
import {after, before, test} from 'node:test';
import {Referee} from './referee.mjs';
import {ScreenPage, startSite} from './screens.mjs';

let site;
before(async () => {
    site = await startSite();
});
after(async () => {
    await site?.close();
});

const sizes = [
    {name: 'a desktop of 1280 x 720, the layout grown', viewport: {width: 1280, height: 720, deviceScaleFactor: 1}, dense: true},
    {name: 'an upright tablet, the layout grown', viewport: {width: 768, height: 1024, deviceScaleFactor: 1}, dense: true},
    {name: 'a phone upright', viewport: {width: 375, height: 667, deviceScaleFactor: 1}, dense: true},
    {name: 'a window of 901 x 701, the window\'s size', viewport: {width: 901, height: 701, deviceScaleFactor: 1}, dense: false},
];

for (const {name, viewport, dense} of sizes) {
    test(`${name}: the pictures ${dense ? 'at twice the density' : 'at the screen\'s density'}`, async () => {
        const game = await ScreenPage.open(site, {viewport});
        await game.play(new Referee(false), 'right', 0);
        // The pictures as drawn now, not merely asked for.
        const drawn = await game.page.evaluate(() => ({
            board: getComputedStyle(document.getElementById('Picture1')).backgroundImage,
            ship: getComputedStyle(document.getElementById('img_b2_0')).backgroundImage,
            figure: getComputedStyle(document.getElementById('Picture3')).backgroundImage,
            banner: document.getElementById('Image1').currentSrc,
        }));
        await game.page.waitForFunction(() => document.getElementById('Image1').complete);
        const visible = await game.page.evaluate(() => ['Picture3', 'Image1'].filter((id) =>
            document.getElementById(id).getClientRects().length > 0));
        for (const [picture, source] of Object.entries(drawn)) {
            if (['figure', 'banner'].includes(picture) && !visible.includes(picture === 'figure' ? 'Picture3' : 'Image1')) {
                continue;
            }
            const twice = /@2x\.gif/.test(source) && !/image-set/.test(source);
            assert.equal(twice, dense, `${picture}: ${source}`);
        }
        await game.close();
    });
}

// Where the window's layout keeps the window's size, it is drawn pixel for
// pixel as at the window's size, centred, also once a change of size has
// brought the page there.
test('a window of 901 x 701 draws the play area as the window\'s size does', async () => {
    const drawn = async (viewport, resizedFrom = null) => {
        const game = await ScreenPage.open(site, {viewport: resizedFrom ?? viewport});
        const referee = new Referee(false);
        for (const index of [0, 7, 35]) {
            await game.play(referee, 'right', index);
        }
        // At the window's size, the boards are those the pictures draw.
        if (viewport.width === 657) {
            await game.expectPixels(await game.state(), 'placing at the window\'s size');
        }
        if (resizedFrom) {
            await game.page.setViewport(viewport);
            await game.page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => resolve())));
        }
        const area = await game.page.$eval('#Form1', (form) => {
            const box = form.getBoundingClientRect();
            return {x: box.x, y: box.y, width: box.width, height: box.height};
        });
        const shot = await game.page.screenshot({clip: area, encoding: 'base64'});
        await game.close();
        return {area, shot};
    };
    const window = await drawn({width: 657, height: 443, deviceScaleFactor: 1});
    for (const [name, seen] of [
        ['as opened', await drawn({width: 901, height: 701, deviceScaleFactor: 1})],
        ['after a phone\'s size', await drawn({width: 901, height: 701, deviceScaleFactor: 1}, {width: 360, height: 740, deviceScaleFactor: 1})],
    ]) {
        assert.deepEqual(seen.area, {x: 122, y: 129, width: 657, height: 443}, `the play area centred, ${name}`);
        assert.ok(seen.shot === window.shot, `drawn as at the window's size, ${name}`);
    }
});
