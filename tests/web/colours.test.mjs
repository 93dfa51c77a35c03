// The page's colours, judged from screenshots as the window's palettes are:
// in a light and a dark scheme, every grid line and letter of both boards
// stands out from the backdrop behind it by 3:1 and every text from its
// ground by 4.5:1; the pictures keep the window's light grey behind them in
// both, while the dark scheme turns the ground, the texts, the buttons and
// the dialog dark, and names its ground to the browser's bar. The dark rules
// leave the light page pixel for pixel as it was. Under a contrast theme the
// dialog has an edge in the theme's colours, its caption inside its bar.
import assert from 'node:assert/strict';
import {readFile} from 'node:fs/promises';
import {after, before, describe, test} from 'node:test';
import {InFirefox, InWebKit, launchBrowser} from './browser.mjs';
import {Referee} from './referee.mjs';
import {ScreenPage, Screens, startSite, startSiteInContrastTheme} from './screens.mjs';
import {SiteFolder} from './site.mjs';

let site;
let darkSite;
let contrast;
before(async () => {
    site = await startSite();
    // Firefox and WebKitGTK know the scheme only for the whole browser.
    if (InFirefox || InWebKit) {
        const browser = await launchBrowser({prefs: {'layout.css.prefers-color-scheme.content-override': 0}, dark: true});
        darkSite = {...site, browser, close: () => browser.close()};
    }
    if (InFirefox) {
        contrast = await startSiteInContrastTheme(site);
    }
});
after(async () => {
    await darkSite?.close();
    await contrast?.close();
    await site?.close();
});

function linear(channel) {
    const v = channel / 255;
    return v <= 0.04045 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
}

function luminance([r, g, b]) {
    return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

function contrastRatio(a, b) {
    const [high, low] = [luminance(a), luminance(b)].sort((x, y) => y - x);
    return (high + 0.05) / (low + 0.05);
}

const hex = (colour) => `#${colour.map((channel) => channel.toString(16).padStart(2, '0')).join('')}`;

// A screenshot's pixels, decoded on the site's blank page; viewWidth is the
// width of the view it shows, in the page's pixels.
async function decode(site, shot, viewWidth) {
    const {width, height, rgba} = await site.canvas.evaluate(async (shot) => {
        const picture = new Image();
        picture.src = `data:image/png;base64,${shot}`;
        await picture.decode();
        const canvas = document.createElement('canvas');
        canvas.width = picture.width;
        canvas.height = picture.height;
        const context = canvas.getContext('2d');
        context.drawImage(picture, 0, 0);
        const {data} = context.getImageData(0, 0, picture.width, picture.height);
        let text = '';
        for (let i = 0; i < data.length; i += 0x8000) {
            text += String.fromCharCode(...data.subarray(i, i + 0x8000));
        }
        return {width: picture.width, height: picture.height, rgba: btoa(text)};
    }, shot);
    const bytes = Buffer.from(rgba, 'base64');
    const density = width / viewWidth;
    return {
        width,
        height,
        density,
        // A point in the page's pixels.
        at(pageX, pageY) {
            const [x, y] = [pageX * density, pageY * density];
            assert.ok(x >= 0 && y >= 0 && x < width && y < height, `(${x}, ${y}) lies outside the screenshot`);
            const i = 4 * (Math.floor(y) * width + Math.floor(x));
            return [bytes[i], bytes[i + 1], bytes[i + 2]];
        },
    };
}

// The most common colour of a box of the screen: the ground under a text.
function commonest(shot, box) {
    const seen = new Map();
    for (let y = Math.ceil(box.y); y < Math.floor(box.y + box.height); ++y) {
        for (let x = Math.ceil(box.x); x < Math.floor(box.x + box.width); x += 1) {
            const key = hex(shot.at(x, y));
            seen.set(key, (seen.get(key) ?? 0) + 1);
        }
    }
    const [key] = [...seen.entries()].sort((a, b) => b[1] - a[1])[0];
    return key.slice(1).match(/../g).map((pair) => parseInt(pair, 16));
}

// Where the page draws its parts, on the screen.
const boxesOf = (page, ids) => page.evaluate((ids) => Object.fromEntries(ids.map((id) => {
    const element = id === 'legend' ? document.querySelector('#Frame2 legend') : document.getElementById(id);
    const box = element.getBoundingClientRect();
    return [id, {x: box.x, y: box.y, width: box.width, height: box.height, scale: box.width / element.offsetWidth}];
})), ids);

// The inked pixels of the grid picture a screen of this density is drawn
// from, from its transparency, in the page's pixels.
const gridInk = new Map();
async function inkOfGrid(density) {
    const name = density >= 2 ? 'board@2x' : 'board';
    if (!gridInk.has(name)) {
        const bytes = await readFile(new URL(`${name}.gif`, `file://${SiteFolder}/`));
        const scale = density >= 2 ? 2 : 1;
        gridInk.set(name, await site.canvas.evaluate(async (source, scale) => {
            const picture = new Image();
            picture.src = source;
            await picture.decode();
            const canvas = document.createElement('canvas');
            canvas.width = picture.width;
            canvas.height = picture.height;
            const context = canvas.getContext('2d');
            context.drawImage(picture, 0, 0);
            const {data} = context.getImageData(0, 0, picture.width, picture.height);
            const inked = [];
            for (let i = 0; i < data.length; i += 4) {
                if (data[i + 3] > 0) {
                    inked.push([(i / 4) % picture.width / scale, Math.floor(i / 4 / picture.width) / scale]);
                }
            }
            return inked;
        }, `data:image/gif;base64,${bytes.toString('base64')}`, scale));
    }
    return gridInk.get(name);
}

// What is hard to read on a board: the backdrop behind its grid, each grid
// line beside each square, and the letters and digits, most of whose pixels
// (all but their soft edges) must stand out.
const nearLine = Array.from({length: 13}, (_, i) => -1.5 + i / 4);

async function judgeBoard(shot, box, name) {
    const at = (x, y) => shot.at(box.x + x * box.scale, box.y + y * box.scale);
    const behind = commonest(shot, box);
    const problems = [];
    if (hex(behind) !== '#efefef') {
        problems.push(`${name}: ${hex(behind)} behind the grid`);
    }
    for (let k = 0; k < 7; ++k) {
        for (let m = 0; m < 6; ++m) {
            // Across the line in steps finer than a pixel of a dense screen.
            const down = Math.max(...nearLine.map((i) => contrastRatio(at(24 + 40 * k + i, 44 + 40 * m), behind)));
            const across = Math.max(...nearLine.map((i) => contrastRatio(at(44 + 40 * m, 24 + 40 * k + i), behind)));
            if (Math.min(down, across) < 3) {
                problems.push(`${name}: grid line ${k} beside square ${m} stands out by ${Math.min(down, across).toFixed(2)}`);
            }
        }
    }
    const letters = (await inkOfGrid(shot.density)).filter(([x, y]) => x < 24 || y < 24);
    const standing = letters.filter(([x, y]) => contrastRatio(at(x, y), behind) >= 3).length;
    if (standing < 0.55 * letters.length) {
        problems.push(`${name}: ${standing} of ${letters.length} pixels of the letters and digits stand out`);
    }
    return problems;
}

// Each text stands out from its own ground: of the pixels its letters ink,
// the cores of the strokes (a quarter, the rest being soft edges) by 4.5:1.
function judgeText(shot, box, name) {
    const inner = {x: box.x + 2, y: box.y + 2, width: box.width - 4, height: box.height - 4};
    const ground = commonest(shot, inner);
    let inked = 0;
    let standing = 0;
    for (let y = Math.ceil(inner.y); y < inner.y + inner.height; ++y) {
        for (let x = Math.ceil(inner.x); x < inner.x + inner.width; ++x) {
            const against = contrastRatio(shot.at(x, y), ground);
            inked += against >= 1.2 ? 1 : 0;
            standing += against >= 4.5 ? 1 : 0;
        }
    }
    const whole = inked >= 20 && standing >= 0.25 * inked;
    return {ground, problems: whole ? [] : [`${name}: ${standing} of ${inked} inked pixels stand out from ${hex(ground)} by 4.5:1`]};
}

const texts = ['Label_R', 'Label_L', 'StartBtn', 'SetBtn'];
const dialogTexts = ['DialogCaption', 'legend', 'TwoPlayerOpt_0', 'TwoPlayerOpt_1', 'OKBtn'];

// The page in one scheme: ships placed, a few shots fired, a cell focused.
async function openIn(scheme, viewport) {
    const game = await ScreenPage.open(scheme === 'dark' && darkSite ? darkSite : site, {
        viewport,
        beforeLoad: async (page) => {
            if (!darkSite) {
                await page.emulateMediaFeatures([{name: 'prefers-color-scheme', value: scheme}]);
            }
        },
    });
    assert.equal(await game.page.evaluate(() => matchMedia('(prefers-color-scheme: dark)').matches), scheme === 'dark');
    const referee = new Referee(false);
    for (const index of [0, 7, 14]) {
        await game.play(referee, 'right', index);
    }
    await game.fireToTheEnd(referee, [0, 1, 2, 3], {toTheEnd: false});
    return game;
}

// Until what the page has done is on the screen.
const painted = (page) => page.evaluate(() => new Promise((resolve) =>
    requestAnimationFrame(() => requestAnimationFrame(resolve))));

// A part of the page scrolled into view, where it then lies on the screen.
async function scrolledTo(page, id) {
    await page.evaluate((id) => (id === 'legend' ? document.querySelector('#Frame2 legend') : document.getElementById(id))
        .scrollIntoView({block: 'nearest'}), id);
    await painted(page);
    return (await boxesOf(page, [id]))[id];
}

// A screenshot of one part of the page. WebKitGTK draws an element's own
// screenshot without the ground behind it: there the part is cut from the
// screen's.
async function shootPart(page, id) {
    if (InWebKit) {
        const {x, y, width, height} = await scrolledTo(page, id);
        return page.screenshot({encoding: 'base64', clip: {x, y, width, height}});
    }
    return (await page.$(id === 'legend' ? '#Frame2 legend' : `#${id}`)).screenshot({encoding: 'base64'});
}

// The screen in view, at the density the browser gives its screenshots.
const shoot = async (game) => decode(game.site, await game.page.screenshot({encoding: 'base64'}),
                                     await game.page.evaluate(() => innerWidth));

// The ground the browser's bar is told, from the first theme colour whose
// media fits, as a browser picks it.
const themeColour = (page) => page.evaluate(() => [...document.querySelectorAll('meta[name="theme-color"]')]
    .find((meta) => !meta.media || matchMedia(meta.media).matches).content);

const schemes = [
    {scheme: 'light', ground: (l) => l > 0.8, buttons: (l) => l > 0.5},
    {scheme: 'dark', ground: (l) => l < 0.03, buttons: (l) => l < 0.2},
];
const screens = [
    {name: 'the window\'s size', viewport: {width: 657, height: 443, deviceScaleFactor: 1}},
    Screens[0],
];

describe('light and dark', () => {
    for (const {scheme, ground, buttons} of schemes) {
        for (const screen of screens) {
            test(`${scheme}, ${screen.name}: lines and letters by 3:1, texts by 4.5:1, the pictures on light grey`, {
                skip: InWebKit && (screen.viewport.deviceScaleFactor > 1 ?
                    'WebKitGTK draws a phone\'s view at one pixel per page pixel, where the scaled grid\'s thin lines blur' :
                    scheme === 'light' && 'WebKitGTK draws the light page\'s buttons as GTK does, their thin text few ' +
                        'pixels dark enough at one pixel per page pixel'),
            }, async () => {
                const game = await openIn(scheme, screen.viewport);
                const problems = [];
                // Each part judged on a screenshot of its own, which the
                // browser scrolls into view.
                const judge = async (ids) => {
                    const grounds = {};
                    let shot;
                    for (const id of ids) {
                        const {scale, width, height} = await scrolledTo(game.page, id);
                        shot = await decode(game.site, await shootPart(game.page, id), width);
                        // Label_R reaches under the buttons: its text lies in
                        // its left part, as in the window.
                        const box = {x: 0, y: 0, width: id === 'Label_R' ? 130 * scale : width, height, scale};
                        if (id.startsWith('Picture')) {
                            if (id !== 'Picture3') {
                                problems.push(...await judgeBoard(shot, box, id));
                            }
                        } else {
                            const judged = judgeText(shot, box, id);
                            problems.push(...judged.problems);
                            grounds[id] = judged.ground;
                        }
                    }
                    return {shot, grounds};
                };
                const {grounds} = await judge(['Picture1', 'Picture2', ...texts]);
                // The page's ground under the prompt, where the window's own
                // grey stood, and the bar's colour, which matches it.
                const pageGround = grounds.Label_R;
                assert.ok(ground(luminance(pageGround)), `the ground is ${hex(pageGround)}`);
                assert.equal(await themeColour(game.page), hex(pageGround), 'the bar\'s colour is the ground\'s');
                for (const id of ['StartBtn', 'SetBtn']) {
                    assert.ok(buttons(luminance(grounds[id])), `${id}'s face is ${hex(grounds[id])}`);
                }
                // The figures keep their light grey too, where the
                // arrangement draws them (a phone's gives their room to the
                // boards).
                if (await game.page.$eval('#Picture3', (figure) => figure.getClientRects().length > 0)) {
                    const {shot} = await judge(['Picture3']);
                    const figure = (await boxesOf(game.page, ['Picture3'])).Picture3;
                    assert.equal(hex(shot.at(10 * figure.scale, 60 * figure.scale)), '#efefef', 'behind the figure');
                } else {
                    assert.equal(screen.viewport.isMobile, true, 'the figures drawn');
                }
                await game.click('SetBtn');
                const dialog = await judge(dialogTexts);
                const face = dialog.grounds.TwoPlayerOpt_0;
                assert.ok(ground(luminance(face)) || scheme === 'light' && luminance(face) > 0.5,
                          `the dialog's face is ${hex(face)}`);
                assert.deepEqual(problems, []);
                await game.closeDialog('button');
                await game.close();
            });
        }
    }

    // Every rule for the dark scheme taken out of the style sheet, the light
    // page must draw the same pixels: they change nothing there.
    // WebKitGTK draws a scaled page anew after any change of style, a few of
    // its soft edges otherwise: there the page is compared at the window's
    // size only.
    test('the dark rules change no pixel of the light page', async () => {
        for (const screen of InWebKit ? screens.slice(0, 1) : screens) {
            const game = await openIn('light', screen.viewport);
            await game.click('SetBtn');
            await painted(game.page);
            const plain = await game.page.screenshot({encoding: 'base64'});
            const taken = await game.page.evaluate(() => {
                let count = 0;
                for (const sheet of document.styleSheets) {
                    for (let i = sheet.cssRules.length - 1; i >= 0; --i) {
                        if (/prefers-color-scheme/.test(sheet.cssRules[i].conditionText ?? '')) {
                            sheet.deleteRule(i);
                            ++count;
                        }
                    }
                }
                for (const meta of document.querySelectorAll('meta[media]')) {
                    meta.remove();
                }
                return count;
            });
            assert.ok(taken > 0, 'the style sheet has rules for the dark scheme');
            await painted(game.page);
            const without = await game.page.screenshot({encoding: 'base64'});
            assert.ok(plain === without, `${screen.name}: the light page drawn alike without the dark rules`);
            await game.closeDialog('button');
            await game.close();
        }
    });
});

// Under a contrast theme the dialog and its caption bar are framed by a line
// in the theme's colours, which stands out from the theme's ground on all
// four sides and between the bar and the client area, and the caption's text lies inside its bar, above the client
// area.
describe('contrast theme', {skip: InWebKit && 'WebKitGTK has no contrast theme of its own'}, () => {
    for (const scheme of InFirefox ? ['light'] : ['light', 'dark']) {
        test(`${scheme}: the dialog has an edge and its caption stays in its bar`, async () => {
            const game = await ScreenPage.open(InFirefox ? contrast : site, {
                viewport: {width: 657, height: 443, deviceScaleFactor: 1},
                beforeLoad: async (page) => {
                    if (!InFirefox) {
                        // One session for both: the theme in the scheme's colours.
                        const session = await page.createCDPSession();
                        await session.send('Emulation.setEmulatedMedia', {features: [
                            {name: 'forced-colors', value: 'active'}, {name: 'prefers-color-scheme', value: scheme}]});
                    }
                },
            });
            assert.ok(await game.page.evaluate(() => matchMedia('(forced-colors: active)').matches));
            await game.click('SetBtn');
            const {dialog, caption, text} = await game.page.evaluate(() => {
                const rect = (box) => ({x: box.x, y: box.y, width: box.width, height: box.height});
                const element = document.getElementById('DialogCaption');
                const range = document.createRange();
                range.selectNodeContents(element);
                return {
                    dialog: rect(document.getElementById('Dialog').getBoundingClientRect()),
                    caption: rect(element.getBoundingClientRect()),
                    text: rect(range.getBoundingClientRect()),
                };
            });
            const inside = (box, outer) => box.x >= outer.x && box.y >= outer.y &&
                box.x + box.width <= outer.x + outer.width && box.y + box.height <= outer.y + outer.height;
            assert.ok(inside(text, caption), `the caption's text ${JSON.stringify(text)} in its bar ${JSON.stringify(caption)}`);
            assert.ok(caption.y + caption.height <= dialog.y + 1.01, 'the bar above the client area');
            // The page's ground in the theme, as under the prompt: where the
            // dialog lies over a board, kept light, its dark face shows it.
            const shot = await shoot(game);
            const outside = commonest(shot, (await boxesOf(game.page, ['Label_R'])).Label_R);
            const edge = {left: Math.round(dialog.x), right: Math.round(dialog.x + dialog.width) - 1,
                top: Math.round(caption.y), bottom: Math.round(dialog.y + dialog.height) - 1};
            const stands = (pixel) => contrastRatio(pixel, outside) >= 3;
            const problems = [];
            for (let y = edge.top + 2; y < edge.bottom - 1; ++y) {
                for (const x of [edge.left, edge.right]) {
                    if (!stands(shot.at(x, y))) {
                        problems.push(`(${x}, ${y}): ${hex(shot.at(x, y))} on ${hex(outside)}`);
                    }
                }
            }
            for (let x = edge.left + 2; x < edge.right - 1; ++x) {
                for (const y of [edge.top, Math.round(dialog.y), edge.bottom]) {
                    if (!stands(shot.at(x, y))) {
                        problems.push(`(${x}, ${y}): ${hex(shot.at(x, y))} on ${hex(outside)}`);
                    }
                }
            }
            assert.deepEqual(problems.slice(0, 5), [], `${problems.length} pixels of the edge do not stand out`);
            await game.closeDialog('button');
            await game.close();
        });
    }
});
