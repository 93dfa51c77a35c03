// The reader's own settings: a large minimum font size and wider text
// spacing keep every text whole inside its control, and a contrast theme
// keeps every picture as it is drawn, the focus frame too.
import assert from 'node:assert/strict';
import {after, before, describe, test} from 'node:test';
import {Layout} from './site.mjs';
import {Referee} from './referee.mjs';
import {Expected, counts, twoLines} from './texts.mjs';
import {InFirefox} from './browser.mjs';
import {ScreenPage, Screens, forceColors, startSite, startSiteInContrastTheme, startSiteWithMinimumFont} from './screens.mjs';

let site;
let largeFont;
let contrast;
before(async () => {
    site = await startSite();
    largeFont = await startSiteWithMinimumFont(24);
    contrast = InFirefox ? await startSiteInContrastTheme(site) : null;
});
after(async () => {
    await contrast?.close();
    await site?.close();
    await largeFont?.close();
});

// Every text the game writes into a label, the longest pairs of lines too;
// each is tried in both labels.
const labelTexts = [
    Expected.PlaceShips, Expected.Player1Places, Expected.Player2Places, Expected.ChooseTarget,
    counts(false, 3, 3), counts(true, 3, 3),
    Expected.PlayerWins, Expected.ComputerWins, Expected.Player1Wins, Expected.Player2Wins, Expected.Draw,
    twoLines(Expected.EnemyOneSunk, Expected.OwnOneLost), twoLines(Expected.EnemyOneLeft, Expected.OwnOneLeft),
];

// The spacing a reader may ask for (line height 1.5, letters 0.12 em, words
// 0.16 em, paragraphs 2 em), as a user style sheet gives it.
const TextSpacing = `* { line-height: 1.5 !important; letter-spacing: 0.12em !important;
    word-spacing: 0.16em !important; } p { margin-bottom: 2em !important; }`;

const settings = [
    {name: 'a minimum font size of 24 pixels', site: () => largeFont},
    {name: 'wider text spacing', site: () => site, style: TextSpacing},
    {name: 'both at once', site: () => largeFont, style: TextSpacing},
];
const screens = [
    {name: 'the window\'s size', viewport: {width: 657, height: 443, deviceScaleFactor: 1}},
    Screens[0],
    ...['phone on its side, 740 x 360', 'desktop, 1280 x 720'].map((name) => Screens.find((screen) => screen.name === name)),
];

// Each text's lines as drawn, and the room its control leaves it there:
// the control's box, left of whatever later control lies over it (Label_R
// under the buttons). Pixels of the screen.
function drawnTexts(page, ids) {
    return page.evaluate((ids) => ids.map((id) => {
        const element = id === 'legend' ? document.querySelector('#Frame2 legend') : document.getElementById(id);
        const box = element.getBoundingClientRect();
        const room = {left: box.left, top: box.top, right: box.right, bottom: box.bottom};
        if (id === 'legend') {
            const frame = document.getElementById('Frame2').getBoundingClientRect();
            Object.assign(room, {left: frame.left, right: frame.right,
                bottom: document.getElementById('TwoPlayerOpt_0').getBoundingClientRect().top});
        }
        for (const other of ['StartBtn', 'SetBtn']) {
            const cover = document.getElementById(other).getBoundingClientRect();
            if (id === 'Label_R' && cover.left > box.left && cover.left < box.right && cover.top < box.bottom &&
                cover.bottom > box.top) {
                room.right = Math.min(room.right, cover.left);
            }
        }
        const lines = [];
        for (const node of element.childNodes) {
            if (node.nodeType === Node.TEXT_NODE) {
                const range = document.createRange();
                range.selectNodeContents(node);
                for (const part of range.getClientRects()) {
                    // Pieces of one line are joined; a line's end has no width.
                    const line = lines.find((line) => Math.abs(line.top - part.top) < 1);
                    if (part.width === 0) {
                        continue;
                    } else if (line) {
                        line.left = Math.min(line.left, part.left);
                        line.right = Math.max(line.right, part.right);
                    } else {
                        lines.push({left: part.left, top: part.top, right: part.right, bottom: part.bottom});
                    }
                }
            }
        }
        const scale = box.width / element.offsetWidth;
        return {id, room, lines, font: parseFloat(getComputedStyle(element).fontSize) * scale,
            box: {x: box.x, y: box.y, width: box.width, height: box.height}};
    }), ids);
}

// Across, every line lies wholly in the room; down, its middle does, and
// the lines stand at least a font's height apart.
function assertWhole(texts, step) {
    for (const {id, room, lines, font} of texts) {
        assert.ok(lines.length > 0, `${id} shows its text, ${step}`);
        for (const line of lines) {
            const middle = (line.top + line.bottom) / 2;
            assert.ok(line.left >= room.left - 0.5 && line.right <= room.right + 0.5 && middle >= room.top &&
                      middle <= room.bottom && line.bottom <= room.bottom + 2,
                      `${id} text whole, ${step}: ${JSON.stringify(line)} in ${JSON.stringify(room)}`);
        }
        for (let i = 1; i < lines.length; ++i) {
            assert.ok(lines[i].top - lines[i - 1].top >= font - 0.5, `${id} lines apart, ${step}`);
        }
    }
}

describe('large text', () => {
    for (const setting of settings) {
        for (const screen of screens) {
            test(`${setting.name}, ${screen.name}: every text whole in its control`, async () => {
                const game = await ScreenPage.open(setting.site(), {viewport: screen.viewport});
                // A sheet made by script, which the page's policy allows where
                // it refuses a <style> element.
                if (setting.style) {
                    await game.page.evaluate((style) => {
                        const sheet = new CSSStyleSheet();
                        sheet.replaceSync(style);
                        document.adoptedStyleSheets = [...document.adoptedStyleSheets, sheet];
                        // The page fits its texts anew as the next frame is drawn.
                        return new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
                    }, setting.style);
                }
                const stacked = await game.page.evaluate(() => ['side', 'column'].some((name) => document.documentElement.classList.contains(name)));
                const places = await game.page.evaluate(() => Object.fromEntries(['Label_R', 'Label_L'].map((id) => {
                    const box = document.getElementById(id).getBoundingClientRect();
                    return [id, {x: box.x, y: box.y, width: box.width, height: box.height}];
                })));
                // What the page showed before the spacing came is fitted anew.
                assertWhole(await drawnTexts(game.page, ['Label_R', 'StartBtn', 'SetBtn']), 'as loaded');
                for (const text of labelTexts) {
                    await game.page.evaluate((text) => {
                        document.getElementById('Label_R').textContent = text;
                        document.getElementById('Label_L').textContent = text;
                    }, text);
                    const seen = await drawnTexts(game.page, ['Label_R', 'Label_L', 'StartBtn', 'SetBtn']);
                    assertWhole(seen, `showing ${JSON.stringify(text)}`);
                    // The labels keep their place and size on the screen.
                    for (const {id, box} of seen.slice(0, 2)) {
                        for (const key of ['x', 'y', 'width', 'height']) {
                            assert.ok(Math.abs(box[key] - places[id][key]) < 0.5, `${id} ${key} kept`);
                        }
                        if (!stacked && screen.viewport.width === 657) {
                            assert.ok(Math.abs(box.x - Layout[id].x) < 0.5 && Math.abs(box.y - Layout[id].y) < 0.5);
                        }
                    }
                }
                await game.click('SetBtn');
                assertWhole(await drawnTexts(game.page,
                    ['DialogCaption', 'legend', 'TwoPlayerOpt_0', 'TwoPlayerOpt_1', 'OKBtn']), 'in the dialog');
                await game.close();
            });
        }
    }
});

describe('contrast theme', () => {
    // The boards with every picture on them, the figures and the banner, and
    // a focused cell: the same pixels in a contrast theme as without.
    for (const screen of screens) {
        test(`${screen.name}: the pictures and the focus frame as drawn without the theme`, {
            skip: InFirefox && screen.viewport.width !== 657 &&
                'Firefox cannot turn the theme on within a page, and the boards are compared with their drawing only at the window\'s size',
        }, async () => {
            const game = await ScreenPage.open(site, {viewport: screen.viewport});
            const referee = new Referee(false);
            for (const index of [0, 7, 14]) {
                await game.play(referee, 'right', index);
            }
            await game.fireToTheEnd(referee, [0, 1, 2, 3, 4, 5, 6, 8], {toTheEnd: false});
            const shown = await game.state();
            for (const picture of ['ship', 'miss']) {
                assert.ok([...shown.left.picture, ...shown.right.picture].includes(picture), `a ${picture} shown`);
            }
            const focus = async (game) => {
                await game.page.focus('#img_b2_35');
                await game.page.keyboard.press('ArrowUp');
            };
            await focus(game);
            const shots = async (game, ids) => {
                const pictures = {};
                for (const id of ids) {
                    // Inside the edges, which a scaled page blends with what
                    // lies around them.
                    const element = await game.page.$(`#${id}`);
                    const {width, height} = await element.boundingBox();
                    pictures[id] = await element.screenshot({
                        encoding: 'base64', clip: {x: 1, y: 1, width: width - 2, height: height - 2}});
                }
                return pictures;
            };
            // A phone's arrangement gives the figures' and the banner's room
            // to the boards.
            const everyPicture = await game.page.evaluate(() => ['Picture1', 'Picture2', 'Picture3', 'Picture4', 'Image1']
                .filter((id) => document.getElementById(id).getClientRects().length > 0));
            assert.ok(everyPicture.includes('Picture1') && everyPicture.includes('Picture2'), 'both boards drawn');
            const plain = await shots(game, everyPicture);
            let themed = game;
            let forced;
            if (InFirefox) {
                // The same moves in a browser of the theme: the figures and
                // the banner as in the plain one, the boards as drawn.
                themed = await ScreenPage.open(contrast, {viewport: screen.viewport});
                assert.ok(await themed.page.evaluate(() => matchMedia('(forced-colors: active)').matches));
                const again = new Referee(false);
                for (const index of [0, 7, 14]) {
                    await themed.play(again, 'right', index);
                }
                await themed.fireToTheEnd(again, [0, 1, 2, 3, 4, 5, 6, 8], {toTheEnd: false});
                await themed.expectPixels(await themed.state(), 'in a contrast theme');
                await focus(themed);
                forced = await shots(themed, everyPicture);
                for (const id of ['Picture3', 'Picture4', 'Image1'].filter((id) => everyPicture.includes(id))) {
                    assert.ok(plain[id] === forced[id], `${id} drawn alike in a contrast theme`);
                }
            } else {
                await forceColors(game.page, true);
                forced = await shots(game, everyPicture);
                for (const id of Object.keys(plain)) {
                    assert.ok(plain[id] === forced[id], `${id} drawn alike in a contrast theme`);
                }
            }
            // The frame is there to be seen: the board differs without it.
            await themed.page.$eval('#img_b2_34', (cell) => cell.blur());
            const unfocused = await shots(themed, ['Picture2']);
            assert.notEqual(unfocused.Picture2, forced.Picture2, 'the focus frame shows');
            if (themed !== game) {
                await themed.close();
            }
            await game.close();
        });
    }
});
