// The page as a whole: the window's layout, title and icon, plain-text labels
// that break at LF, what a screen reader is told, and play by keyboard.
import assert from 'node:assert/strict';
import {readFile} from 'node:fs/promises';
import {after, before, test} from 'node:test';
import {GamePage, Layout, cellOrigin, startSite} from './site.mjs';
import {Referee} from './referee.mjs';
import {Captions, Expected, counts} from './texts.mjs';

let site;
before(async () => {
    site = await startSite();
});
after(async () => {
    await site?.close();
});

const boxes = (game, selectors) => game.page.evaluate((selectors) => selectors.map((selector) => {
    const box = document.querySelector(selector).getBoundingClientRect();
    return {x: box.x, y: box.y, width: box.width, height: box.height};
}), selectors);

test('every control stands at its place and size, the cells on the grid', async () => {
    const game = await GamePage.open(site);
    const ids = Object.keys(Layout);
    assert.deepEqual(await boxes(game, ['#Form1']), [{x: 0, y: 0, width: 657, height: 443}]);
    assert.deepEqual(Object.fromEntries((await boxes(game, ids.map((id) => `#${id}`))).map((box, i) => [ids[i], box])),
                     Layout);
    for (const [prefix, board] of [['img_b1', Layout.Picture1], ['img_b2', Layout.Picture2]]) {
        const cells = Array.from({length: 36}, (_, index) => index);
        const seen = await boxes(game, cells.map((index) => `#${prefix}_${index}`));
        assert.deepEqual(seen, cells.map((index) => ({
            x: board.x + cellOrigin(index).x, y: board.y + cellOrigin(index).y, width: 41, height: 41,
        })));
    }
    // Label_R reaches under the buttons: a click there is a click on the button.
    const onTop = await game.page.evaluate(() => document.elementFromPoint(600, 100).id);
    assert.equal(onTop, 'SetBtn');
    await game.close();
});

test('a screen of twice the density gets the pictures drawn for it', async () => {
    const game = await GamePage.open(site, {
        beforeLoad: (page) => page.setViewport({width: 657, height: 443, deviceScaleFactor: 2}),
    });
    const referee = new Referee(false);
    for (const index of [0, 7, 35]) {
        await game.play(referee, 'right', index);
    }
    await game.fireToTheEnd(referee, [1, 2, 3], {toTheEnd: false});
    await game.expectPixels(await game.state(), 'placing and three shots', 2);
    const asked = new Set(game.requests.map((url) => new URL(url).pathname.slice(1)));
    for (const name of ['board', 'figure', 'banner', 'ship']) {
        assert.ok(asked.has(`${name}@2x.gif`), `${name}@2x.gif asked for`);
    }
    await game.close();
});

test('title, icon and captions are those of the window', async () => {
    const game = await GamePage.open(site);
    const page = await game.page.evaluate(() => ({
        title: document.title,
        icon: document.querySelector('link[rel="icon"]').href,
        restart: document.getElementById('StartBtn').textContent,
        settings: document.getElementById('SetBtn').textContent,
    }));
    assert.equal(page.title, Captions.MainCaption);
    assert.equal(page.restart, Captions.Restart);
    assert.equal(page.settings, Captions.Settings);
    const icon = await fetch(page.icon);
    assert.equal(icon.status, 200);
    assert.deepEqual(Buffer.from(await icon.arrayBuffer()),
                     await readFile(new URL('../../assets/fish.ico', import.meta.url)));
    await game.close();
});

test('labels are plain text and break their lines at LF', async () => {
    const game = await GamePage.open(site);
    const referee = new Referee(false);
    for (const index of [0, 1, 2]) {
        await game.play(referee, 'right', index);
    }
    assert.equal((await game.state()).R, counts(false, 3, 3));
    const lines = await game.page.evaluate(() => {
        const label = document.getElementById('Label_R');
        const range = document.createRange();
        range.selectNodeContents(label);
        const tops = new Set([...range.getClientRects()].map((rect) => Math.round(rect.top)));
        return {tops: tops.size, children: label.children.length, html: label.innerHTML.includes('<')};
    });
    assert.deepEqual(lines, {tops: 2, children: 0, html: false});
    await game.close();
});

// What the accessibility tree tells a screen reader about a cell.
async function cellNode(game, id) {
    const node = await game.accessibilityTree(`#${id}`);
    return {role: node.role, name: node.name, description: node.description, disabled: node.disabled ?? false};
}

test('cells, labels and buttons carry the window\'s accessible names', async () => {
    const game = await GamePage.open(site);
    const names = [];
    for (const [prefix, side] of [['img_b1', '左'], ['img_b2', '右']]) {
        for (let index = 0; index < 36; index += 7) {
            names.push([`${prefix}_${index}`,
                        `${side} ${'ABCDEF'[Math.floor(index / 6)]}${index % 6 + 1}`]);
        }
    }
    names.push(['img_b2_35', '右 F6']);
    // While the ships are placed the left board takes no press.
    for (const [id, name] of names) {
        assert.deepEqual(await cellNode(game, id),
                         {role: 'button', name, description: 'なし', disabled: id.startsWith('img_b1')});
    }
    // Each picture has its description; a locked cell is a disabled button.
    const referee = new Referee(false);
    for (const index of [0, 1, 2]) {
        await game.play(referee, 'right', index);
    }
    assert.deepEqual(await cellNode(game, 'img_b2_0'), {role: 'button', name: '右 A1', description: '戦艦', disabled: true});
    assert.deepEqual(await cellNode(game, 'img_b2_3'), {role: 'button', name: '右 A4', description: 'なし', disabled: true});
    const flat = (node) => [node, ...(node.children ?? []).flatMap(flat)];
    const before = flat(await game.accessibilityTree());
    assert.ok(before.some((node) => node.name === Expected.ChooseTarget), 'Label_L is read');
    await game.fireToTheEnd(referee, [10], {toTheEnd: false});
    const shot = await cellNode(game, 'img_b1_10');
    assert.equal(shot.description, referee.picture.left[10] === 'hit' ? '撃沈' : '外れ');
    assert.equal(shot.disabled, true);

    const live = await game.page.evaluate(() => ['Label_L', 'Label_R'].map((id) =>
        document.getElementById(id).getAttribute('aria-live')));
    assert.deepEqual(live, ['polite', 'polite']);
    const tree = await game.accessibilityTree();
    const buttons = flat(tree).filter((node) => node.role === 'button' && !/^[左右] /.test(node.name));
    assert.deepEqual(buttons.map((node) => node.name), [Captions.Restart, Captions.Settings]);
    // A screen reader walks a board row by row, as it is read.
    const walk = flat(tree).filter((node) => node.role === 'button' && node.name?.startsWith('左 '))
        .map((node) => node.name);
    assert.deepEqual(walk.slice(0, 8), ['左 A1', '左 B1', '左 C1', '左 D1', '左 E1', '左 F1', '左 A2', '左 B2']);
    assert.equal(walk.length, 36);
    await game.close();
});

test('a whole placement and a shot by keyboard: Tab, arrows, Space and Enter', async () => {
    const game = await GamePage.open(site);
    const keyboard = game.page.keyboard;
    const focused = () => game.page.evaluate(() => document.activeElement.id);
    await keyboard.press('Tab');
    assert.equal(await focused(), 'img_b1_0');
    await keyboard.press('Tab');
    assert.equal(await focused(), 'img_b2_0');
    // The arrows stop at the board's edges.
    for (const [key, id] of [['ArrowUp', 'img_b2_0'], ['ArrowLeft', 'img_b2_0'], ['ArrowRight', 'img_b2_6'],
                             ['ArrowDown', 'img_b2_7'], ['ArrowDown', 'img_b2_8'], ['ArrowLeft', 'img_b2_2']]) {
        await keyboard.press(key);
        assert.equal(await focused(), id, `after ${key}`);
    }
    const referee = new Referee(false);
    await keyboard.press(' ');
    referee.place('right', 2);
    await keyboard.press(' '); // locked now
    await game.expect(referee, 'Space on 右 A3');
    await keyboard.press('ArrowRight');
    await keyboard.press('Enter');
    referee.place('right', 8);
    await keyboard.press('ArrowRight');
    await keyboard.press('Enter');
    referee.place('right', 14);
    await game.expect(referee, 'Enter on 右 B3 and 右 C3');
    // Back to the left board and one shot there; Tab again leaves for the buttons.
    await keyboard.down('Shift');
    await keyboard.press('Tab');
    await keyboard.up('Shift');
    assert.equal(await focused(), 'img_b1_0');
    await keyboard.press('ArrowDown');
    const before = await game.state();
    await keyboard.press('Enter');
    const after = await game.state();
    assert.notEqual(after.left.picture[1], 'none', 'Enter fired at 左 A2');
    assert.equal(after.right.picture.filter((p, cell) => p !== before.right.picture[cell]).length, 1);
    await keyboard.press('Tab');
    await keyboard.press('Tab');
    assert.equal(await focused(), 'StartBtn');
    await keyboard.press('Enter');
    await game.expect(new Referee(false), 'Enter on リスタート');
    await game.close();
});

// Each arrow key, from the cell named first: where the focus must go. Where
// the cursor stops at each edge and corner is the game's (tests/core); the
// page's own is which way each key goes and that the focus and the one Tab
// stop follow, also where the cursor stays.
const edges = [
    ['C3', 'ArrowUp', 'C2'], ['C3', 'ArrowDown', 'C4'], ['C3', 'ArrowRight', 'D3'],
    ['A1', 'ArrowUp', 'A1'], ['F6', 'ArrowRight', 'F6'], ['F3', 'ArrowLeft', 'E3'],
];

// "C6" as the cell's number: its column times 6 plus its row.
const cellNumber = (name) => 'ABCDEF'.indexOf(name[0]) * 6 + Number(name[1]) - 1;

test('the arrows move the focus on both boards and keep it in the Tab order', async () => {
    const game = await GamePage.open(site);
    const board = (prefix) => game.page.evaluate((prefix) => ({
        focused: document.activeElement.id,
        tabbable: [...document.querySelectorAll(`[id^="${prefix}_"]`)].filter((cell) => cell.tabIndex === 0)
            .map((cell) => cell.id),
    }), prefix);
    for (const prefix of ['img_b1', 'img_b2']) {
        for (const [from, key, to] of edges) {
            // The focus on the first cell as the arrows would have left it.
            await game.page.evaluate((prefix, start) => {
                for (const cell of document.querySelectorAll(`[id^="${prefix}_"]`)) {
                    cell.tabIndex = cell.id === `${prefix}_${start}` ? 0 : -1;
                }
                document.getElementById(`${prefix}_${start}`).focus();
            }, prefix, cellNumber(from));
            await game.page.keyboard.press(key);
            const target = `${prefix}_${cellNumber(to)}`;
            assert.deepEqual(await board(prefix), {focused: target, tabbable: [target]}, `${key} at ${prefix} ${from}`);
        }
    }
    // Tab and Shift+Tab still find both boards, each at its last cell.
    await game.page.focus('#StartBtn');
    await game.page.keyboard.down('Shift');
    await game.page.keyboard.press('Tab');
    const right = await board('img_b2');
    await game.page.keyboard.press('Tab');
    const left = await board('img_b1');
    await game.page.keyboard.up('Shift');
    assert.deepEqual([right.focused, left.focused], ['img_b2_26', 'img_b1_26']);
    // GamePage.close fails on any script error on the way.
    await game.close();
});

// What the keyboard's focus adds to the picture of a control: the pixels of a
// screenshot with the focus on it that differ from one without.
test('the keyboard\'s focus is drawn on cells and buttons', async () => {
    const game = await GamePage.open(site);
    const controls = [
        {id: 'img_b1_0', box: {x: Layout.Picture1.x + 24, y: Layout.Picture1.y + 24, width: 41, height: 41}},
        {id: 'img_b2_0', box: {x: Layout.Picture2.x + 24, y: Layout.Picture2.y + 24, width: 41, height: 41}},
        {id: 'StartBtn', box: Layout.StartBtn},
        {id: 'SetBtn', box: Layout.SetBtn},
    ];
    // Each without the focus first, then each in the Tab order with it.
    const plain = [];
    for (const {box} of controls) {
        plain.push(await game.page.screenshot({clip: box, encoding: 'base64'}));
    }
    for (const [index, {id, box}] of controls.entries()) {
        await game.page.keyboard.press('Tab');
        const style = await game.page.evaluate(() => {
            const focused = document.activeElement;
            const {outlineStyle, outlineWidth} = getComputedStyle(focused);
            return {id: focused.id, visible: focused.matches(':focus-visible'), outline: outlineStyle !== 'none' && parseFloat(outlineWidth) >= 1};
        });
        assert.deepEqual(style, {id, visible: true, outline: true}, `focus on ${id}`);
        const focused = await game.page.screenshot({clip: box, encoding: 'base64'});
        const changed = await game.site.canvas.evaluate(async (a, b, width, height) => {
            const pixels = async (source) => {
                const image = new Image();
                image.src = `data:image/png;base64,${source}`;
                await image.decode();
                const canvas = document.createElement('canvas');
                canvas.width = width;
                canvas.height = height;
                const context = canvas.getContext('2d');
                context.drawImage(image, 0, 0);
                return context.getImageData(0, 0, width, height).data;
            };
            const [first, second] = [await pixels(a), await pixels(b)];
            let count = 0;
            for (let i = 0; i < first.length; i += 4) {
                count += first[i] !== second[i] || first[i + 1] !== second[i + 1] || first[i + 2] !== second[i + 2];
            }
            return count;
        }, plain[index], focused, box.width, box.height);
        // A frame of dots around the cell, or the button's ring: dozens of pixels.
        assert.ok(changed >= 40, `the focus on ${id} changes ${changed} pixels`);
    }
    await game.close();
});
