// The page on phones, tablets, zoomed and small windows: every control on the
// screen or a scroll away and never beside it, cells and texts large enough,
// the window's layout kept where it is scaled, the dialog whole, one whole
// game by taps, and fingers that pinch or drag pressing nothing.
import assert from 'node:assert/strict';
import {after, before, describe, test} from 'node:test';
import {DialogLayout, Layout, cellOrigin} from './site.mjs';
import {Referee} from './referee.mjs';
import {Expected} from './texts.mjs';
import {ScreenPage, Screens, startSite} from './screens.mjs';
import {InFirefox, InWebKit} from './browser.mjs';

let site;
before(async () => {
    site = await startSite();
});
after(async () => {
    await site?.close();
});

const everyCell = Array.from({length: 36}, (_, index) => index);
const cellIds = ['img_b1', 'img_b2'].flatMap((prefix) => everyCell.map((index) => `${prefix}_${index}`));
const texts = ['Label_R', 'Label_L', 'StartBtn', 'SetBtn'];

// Every control and cell as drawn, in the page's coordinates (the scroll
// added), with the scale it is drawn at and its font size as drawn; a control
// the arrangement does not draw has no box.
function measure(page, ids) {
    return page.evaluate((ids) => {
        const root = document.documentElement;
        const area = document.getElementById('Form1').getBoundingClientRect();
        return {
            width: root.clientWidth,
            height: root.clientHeight,
            scrollWidth: root.scrollWidth,
            scrollHeight: root.scrollHeight,
            arrangement: ['side', 'column'].find((name) => root.classList.contains(name)) ?? 'twin',
            area: {x: area.x + scrollX, y: area.y + scrollY, width: area.width, height: area.height},
            boxes: Object.fromEntries(ids.map((id) => {
                const element = document.getElementById(id);
                if (element.getClientRects().length === 0) {
                    return [id, null];
                }
                const box = element.getBoundingClientRect();
                const scale = box.width / element.offsetWidth;
                return [id, {
                    x: box.x + scrollX, y: box.y + scrollY, width: box.width, height: box.height,
                    font: parseFloat(getComputedStyle(element).fontSize) * scale,
                }];
            })),
        };
    }, ids);
}

const inside = (box, outer, slack = 0.01) => box.x >= outer.x - slack && box.y >= outer.y - slack &&
    box.x + box.width <= outer.x + outer.width + slack && box.y + box.height <= outer.y + outer.height + slack;
const overlap = (a, b) => a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
const union = (boxes) => {
    const x = Math.min(...boxes.map((box) => box.x));
    const y = Math.min(...boxes.map((box) => box.y));
    return {x, y, width: Math.max(...boxes.map((box) => box.x + box.width)) - x,
        height: Math.max(...boxes.map((box) => box.y + box.height)) - y};
};
const Pressed = {placing: 'Picture2', battle: 'Picture1'};

// The layout of one screen at one phase of a game against the computer, in
// which the right board takes presses while the ships are placed and the
// left one in battle.
async function assertLaidOut(game, screen, phase) {
    const ids = [...Object.keys(Layout), ...cellIds];
    const seen = await measure(game.page, ids);
    const step = `${screen.name}, ${phase}`;
    assert.equal(seen.arrangement, screen.arrangement, `the arrangement chosen, ${step}`);
    assert.ok(seen.scrollWidth <= seen.width && seen.scrollHeight <= seen.height,
              `nothing to scroll: ${seen.scrollWidth} x ${seen.scrollHeight} on ${seen.width} x ${seen.height}, ${step}`);
    // On the screen, inside the play area, and the drawn controls centred
    // on the screen.
    const viewport = {x: 0, y: 0, width: seen.width, height: seen.height};
    assert.ok(inside(seen.area, viewport), `the play area lies on the screen, ${step}`);
    const drawn = ids.filter((id) => seen.boxes[id] !== null);
    for (const id of drawn) {
        assert.ok(inside(seen.boxes[id], seen.area), `${id} inside the play area, ${step}`);
    }
    // The window's own controls are all drawn, the decorations may give
    // their room to the boards.
    for (const id of [...cellIds, 'Picture1', 'Picture2', ...texts]) {
        assert.notEqual(seen.boxes[id], null, `${id} drawn, ${step}`);
    }
    const controls = Object.keys(Layout).filter((id) => seen.boxes[id] !== null);
    const all = union(controls.map((id) => seen.boxes[id]));
    const centred = screen.arrangement === 'twin' ? seen.area : all;
    assert.ok(Math.abs(centred.x - (seen.width - centred.x - centred.width)) <= 2 &&
              Math.abs(centred.y - (seen.height - centred.y - centred.height)) <= 2,
              `centred: ${JSON.stringify(centred)}, ${step}`);
    // No control hides another, but for Label_R reaching under the
    // buttons as the window has it.
    for (const [i, a] of controls.entries()) {
        for (const b of controls.slice(i + 1)) {
            if (!(a === 'Label_R' && b.endsWith('Btn')) || screen.arrangement !== 'twin') {
                assert.ok(!overlap(seen.boxes[a], seen.boxes[b]), `${a} and ${b} apart, ${step}`);
            }
        }
    }
    // Each board keeps its inner geometry, scaled as a whole; the board
    // that takes presses is the larger one.
    for (const [prefix, board] of [['img_b1', 'Picture1'], ['img_b2', 'Picture2']]) {
        const corner = seen.boxes[board];
        const scale = seen.boxes[`${prefix}_0`].width / 41;
        const smallest = board === Pressed[phase] ? screen.cell : screen.other ?? screen.cell;
        for (const index of everyCell) {
            const cell = seen.boxes[`${prefix}_${index}`];
            assert.ok(Math.abs(cell.x - corner.x - cellOrigin(index).x * scale) < 0.05, `${prefix}_${index} across, ${step}`);
            assert.ok(Math.abs(cell.y - corner.y - cellOrigin(index).y * scale) < 0.05, `${prefix}_${index} down, ${step}`);
            assert.ok(cell.width >= smallest && cell.height >= smallest,
                      `${prefix}_${index} is ${cell.width} pixels, under ${smallest}, ${step}`);
        }
    }
    if (screen.arrangement === 'column') {
        assert.ok(seen.boxes[Pressed[phase]].width > seen.boxes[phase === 'placing' ? 'Picture1' : 'Picture2'].width,
                  `the board that takes presses drawn larger, ${step}`);
    }
    for (const id of texts) {
        assert.ok(seen.boxes[id].font >= screen.text, `${id} text ${seen.boxes[id].font} pixels, under ${screen.text}, ${step}`);
    }
    if (screen.arrangement === 'twin') {
        // Every control stands at its place, scaled with the area, at the
        // scale the screen calls for.
        const scale = seen.area.width / 657;
        assert.ok(Math.abs(scale - screen.scale) < 0.001, `the window's layout at ${scale}, ${step}`);
        for (const id of controls) {
            const box = seen.boxes[id];
            const want = Layout[id];
            assert.ok(Math.abs(box.x - seen.area.x - want.x * scale) < 0.05 &&
                      Math.abs(box.y - seen.area.y - want.y * scale) < 0.05 &&
                      Math.abs(box.width - want.width * scale) < 0.05, `${id} at its place, ${step}`);
        }
    } else {
        // Drawn as large as the screen allows: across or down, the controls
        // reach its edges but for a margin.
        assert.ok(all.width >= seen.width - 16 || all.height >= seen.height - 16,
                  `the screen filled: ${JSON.stringify(all)} on ${seen.width} x ${seen.height}, ${step}`);
    }
}

describe('every screen', () => {
    for (const screen of Screens) {
        test(`${screen.name}: all on the screen, none beside it, large enough, while placing and in battle`, async () => {
            const game = await ScreenPage.open(site, {viewport: screen.viewport});
            await assertLaidOut(game, screen, 'placing');
            const referee = new Referee(false);
            for (const index of [0, 14, 35]) {
                await game.play(referee, 'right', index);
            }
            await assertLaidOut(game, screen, 'battle');
            await game.close();
        });
    }

    // The dialog lies wholly on the screen with its caption; each option and
    // "閉じる" take a pointer at their centre.
    for (const screen of Screens) {
        test(`${screen.name}: the dialog whole and every choice in it at hand`, async () => {
            const game = await ScreenPage.open(site, {viewport: screen.viewport});
            await game.page.$eval('#SetBtn', (button) => button.scrollIntoView({block: 'center'}));
            await game.click('SetBtn');
            const parts = ['Dialog', 'DialogCaption', 'Frame2', 'TwoPlayerOpt_0', 'TwoPlayerOpt_1', 'OKBtn'];
            // The screen as the page sees it, in its own pixels.
            const {viewport, seen} = await game.page.evaluate((parts) => ({
                viewport: {x: 0, y: 0, width: visualViewport.width, height: visualViewport.height},
                seen: parts.map((id) => {
                    const box = document.getElementById(id).getBoundingClientRect();
                    const centre = document.elementFromPoint(box.x + box.width / 2, box.y + box.height / 2);
                    const element = document.getElementById(id);
                    return {id, box: {x: box.x, y: box.y, width: box.width, height: box.height},
                        hit: centre?.closest(`#${id}`) !== null,
                        font: parseFloat(getComputedStyle(element).fontSize) * box.width / element.offsetWidth};
                }),
            }), parts);
            for (const {id, box, hit, font} of seen) {
                assert.ok(inside(box, viewport), `${id} on the screen: ${JSON.stringify(box)}`);
                assert.ok(hit, `${id} takes a pointer at its centre`);
                assert.ok(font >= screen.text, `${id} text ${font} pixels, under ${screen.text}`);
            }
            // Inside one another as in the window, scaled with the dialog: the
            // caption bar over the whole box, the frame and "閉じる" in it,
            // the options in the frame, and every text inside its control.
            const dialog = seen.find(({id}) => id === 'Dialog').box;
            const scale = dialog.width / DialogLayout.Dialog.width;
            const caption = seen.find(({id}) => id === 'DialogCaption').box;
            assert.ok(Math.abs(caption.x - dialog.x) < 0.5 && Math.abs(caption.width - dialog.width) < 0.5 &&
                      Math.abs(caption.y + caption.height - dialog.y) < 0.5 && Math.abs(caption.height - 22 * scale) < 0.5,
                      `the caption over the dialog: ${JSON.stringify({caption, dialog})}`);
            assert.ok(Math.abs(dialog.height - DialogLayout.Dialog.height * scale) < 0.5, `the dialog's height: ${dialog.height}`);
            for (const {id, box} of seen.filter(({id}) => id in DialogLayout && id !== 'Dialog')) {
                const want = DialogLayout[id];
                assert.ok(Math.abs(box.x - dialog.x - (want.x - DialogLayout.Dialog.x) * scale) < 0.5 &&
                          Math.abs(box.y - dialog.y - (want.y - DialogLayout.Dialog.y) * scale) < 0.5 &&
                          Math.abs(box.width - want.width * scale) < 0.5 && Math.abs(box.height - want.height * scale) < 0.5,
                          `${id} in the dialog as in the window: ${JSON.stringify(box)} in ${JSON.stringify(dialog)}`);
            }
            const texts = await game.page.evaluate(() => ['DialogCaption', 'Frame2 legend', 'TwoPlayerOpt_0',
                'TwoPlayerOpt_1', 'OKBtn'].map((name) => {
                const element = document.querySelector(`#${name}`);
                const room = (name === 'Frame2 legend' ? element.parentElement : element).getBoundingClientRect();
                const range = document.createRange();
                range.selectNodeContents(element);
                const text = range.getBoundingClientRect();
                return {name, text: {x: text.x, y: text.y, width: text.width, height: text.height},
                    room: {x: room.x, y: room.y, width: room.width, height: room.height}};
            }));
            for (const {name, text, room} of texts) {
                // The frame's caption stands on its top edge, inside it across.
                const sitsOnEdge = name === 'Frame2 legend' &&
                    Math.abs(text.y + text.height / 2 - room.y) <= text.height / 2 + 0.5;
                const within = sitsOnEdge ? inside({...text, y: room.y, height: 1}, room, 0.5) : inside(text, room, 0.5);
                assert.ok(text.width > 0 && within, `${name}'s text inside it: ${JSON.stringify({text, room})}`);
            }
            // Where the whole play area is in view in the window's layout, the
            // dialog stands where the window puts it, scaled with the area.
            const area = await game.page.$eval('#Form1', (form) => {
                const box = form.getBoundingClientRect();
                return {x: box.x, y: box.y, width: box.width, height: box.height};
            });
            if (screen.arrangement === 'twin' && inside(area, viewport)) {
                const scale = area.width / 657;
                assert.ok(Math.abs(dialog.x - area.x - 184 * scale) < 1 && Math.abs(dialog.y - area.y - 250 * scale) < 1 &&
                          Math.abs(dialog.width - 295 * scale) < 0.05, `the dialog at its place: ${JSON.stringify(dialog)}`);
            }
            await game.click('TwoPlayerOpt_1');
            await game.closeDialog('button');
            await game.expect(new Referee(true), 'two players chosen on this screen');
            await game.close();
        });
    }
});

// The frame round the options is drawn at every scale of the dialog (Firefox
// once lost it at some): its left edge, down its middle, is darker than the
// dialog's face. Windows of one pixel density, where a thin line is thinnest.
describe('the dialog\'s frame', () => {
    for (const [width, height] of [[740, 360], [700, 400], [600, 330], [844, 390], [657, 443]]) {
        test(`drawn in a window of ${width} x ${height}`, async () => {
            const game = await ScreenPage.open(site, {viewport: {width, height, deviceScaleFactor: 1}});
            await game.click('SetBtn');
            // Once the open dialog has been drawn (WebKitGTK may take a frame).
            await game.page.evaluate(() => new Promise((resolve) =>
                requestAnimationFrame(() => requestAnimationFrame(resolve))));
            // The frame's left edge and a pixel either side of it, cut from the
            // whole screen: a crop to the element's own box may lose a line
            // that falls on a fraction of a pixel.
            const box = await game.page.$eval('#Frame2', (frame) => {
                const {x, y, height} = frame.getBoundingClientRect();
                return {x, y, height};
            });
            const frame = await game.page.screenshot({encoding: 'base64', clip: {
                x: Math.floor(box.x) - 1, y: Math.floor(box.y), width: 4, height: Math.floor(box.height)}});
            const edge = await site.canvas.evaluate(async (shot) => {
                const picture = new Image();
                picture.src = `data:image/png;base64,${shot}`;
                await picture.decode();
                const canvas = new OffscreenCanvas(picture.width, picture.height);
                const context = canvas.getContext('2d');
                context.drawImage(picture, 0, 0);
                const rows = Math.floor(picture.height / 3);
                const {data} = context.getImageData(0, rows, picture.width, rows);
                return Math.min(...data.filter((_, i) => i % 4 === 0));
            }, frame);
            assert.ok(edge < 0xd8, `the frame's left edge drawn: its darkest red ${edge}`);
            await game.page.keyboard.press('Escape');
            await game.close();
        });
    }
});

describe('taps', {skip: InWebKit && 'WebKitGTK takes no touch over WebDriver'}, () => {
    for (const screen of Screens.filter((screen) => screen.viewport.hasTouch)) {
        test(`${screen.name}: a whole game by taps`, async () => {
            const game = await ScreenPage.open(site, {viewport: screen.viewport});
            const referee = new Referee(false);
            for (const index of [0, 14, 35]) {
                await game.play(referee, 'right', index, 'touch');
            }
            await game.fireToTheEnd(referee, everyCell, {hows: everyCell.map(() => 'touch')});
            await game.close();
        });
    }

    // Fingers on a board that takes presses: while the ships are placed on
    // the right board, and in battle on the left one. Each row gives the
    // fingers' steps around a cell's centre (a step lasts a frame), whether
    // they press the cell, and what the browser must have done with them.
    const gestures = [
        // A real finger always moves a little before it lifts.
        {name: 'a tap that slides 2 pixels', fingers: (x, y) => [[[x, y]], [[x + 1, y + 1]], [[x + 2, y + 1]], []],
            presses: true},
        {name: 'a tap that wobbles a pixel each way', fingers: (x, y) =>
            [[[x, y]], [[x - 1, y]], [[x + 1, y - 1]], [[x, y + 1]], []], presses: true},
        {name: 'a tap that slides 6 pixels', fingers: (x, y) => [...steps(3, (i) => [[x + 2 * i, y - i]]), []],
            presses: true},
        // Held for three quarters of a second: one press, as a tap.
        {name: 'a long press', fingers: (x, y) => [...steps(45, () => [[x, y]]), []], presses: true},
        {name: 'a long press that slides a pixel', fingers: (x, y) => [...steps(45, (i) => [[x + (i > 20 ? 1 : 0), y]]), []],
            presses: true},
        {name: 'a drag up', fingers: (x, y) => [...steps(12, (i) => [[x, y - 15 * i]]), []], scrolls: true},
        {name: 'a short drag aside', fingers: (x, y) => [...steps(4, (i) => [[x + 5 * i, y]]), []]},
        // Too short for the browser to scroll, long enough to be no tap.
        {name: 'a slide of 14 pixels', fingers: (x, y) => [...steps(7, (i) => [[x + 2 * i, y]]), []]},
        {name: 'a pinch outwards', fingers: (x, y) => [
            ...steps(20, (i) => [[x - 6 * i, y - 6 * i], [x + 10 + 6 * i, y + 10 + 6 * i]]), []], zooms: true},
        {name: 'two fingers resting and lifted', fingers: (x, y) => [[[x, y]], [[x, y], [x + 40, y]], []]},
    ];
    function steps(count, fingers) {
        return Array.from({length: count + 1}, (_, i) => fingers(i));
    }

    // Firefox hands WebDriver's touches to the page alone, never to its own
    // scrolling and zooming: there the fingers are only checked to press
    // nothing.
    for (const {name, fingers, presses, scrolls: scrollsHere, zooms: zoomsHere} of gestures) {
        const scrolls = scrollsHere && !InFirefox;
        const zooms = zoomsHere && !InFirefox;
        const what = presses ? 'presses the cell once' : 'presses nothing';
        test(`${name} on a board ${what}${zooms ? ' and zooms' : ''}${scrolls ? ' and scrolls' : ''}`, async () => {
            const phone = Screens[0];
            for (const phase of ['placing', 'battle']) {
                const game = await ScreenPage.open(site, {viewport: phone.viewport});
                const referee = new Referee(false);
                if (phase === 'battle') {
                    for (const index of [0, 14, 35]) {
                        await game.play(referee, 'right', index, 'touch');
                    }
                }
                const board = phase === 'battle' ? 'left' : 'right';
                // The whole game fits the phone's screen: room below it shows
                // whether the browser may take a drag on a board to scroll.
                if (scrolls) {
                    await game.page.evaluate(() => document.body.style.setProperty('margin-bottom', '100vh'));
                }
                const {x, y} = await game.cellPoint(board, 3);
                const before = await game.view();
                if (presses && phase === 'battle') {
                    // A shot, answered by the computer where it pleases.
                    await game.fireToTheEnd(referee, [3], {toTheEnd: false, hows: [fingers]});
                } else if (presses) {
                    await game.play(referee, board, 3, fingers);
                } else {
                    await game.touch(fingers(x, y));
                }
                await game.expect(referee, `${name} while ${phase}`);
                const after = await game.view();
                if (zooms) {
                    assert.ok(after.zoom > before.zoom * 1.2, `${name} while ${phase} zooms: ${after.zoom}`);
                }
                if (scrolls) {
                    assert.ok(after.scrolled > before.scrolled + 20, `${name} while ${phase} scrolls: ${after.scrolled}`);
                }
                // The next still tap is a press again, back at the page's zoom.
                if (zooms) {
                    await game.unzoom();
                }
                if (phase === 'battle') {
                    await game.fireToTheEnd(referee, [20], {toTheEnd: false, hows: ['touch']});
                } else {
                    await game.play(referee, board, 20, 'touch');
                }
                await game.close();
            }
        });
    }

    test('on a phone held on its side a drag on a board presses nothing', async () => {
        const game = await ScreenPage.open(site, {viewport: Screens[1].viewport});
        const referee = new Referee(false);
        const {x, y} = await game.cellPoint('right', 14);
        await game.touch([...steps(10, (i) => [[x + 8 * i, y + 4 * i]]), []]);
        await game.expect(referee, 'a drag across the right board');
        assert.equal((await game.state()).R, Expected.PlaceShips);
        await game.close();
    });
});
