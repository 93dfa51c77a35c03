// The built page, served on a loopback port and opened in headless Chromium,
// with the means to play it as a user would and to read back what it shows.
import assert from 'node:assert/strict';
import {readFile, readdir} from 'node:fs/promises';
import {fileURLToPath} from 'node:url';
import {serve} from '../../web/serve.mjs';
import {InFirefox, InWebKit, launchBrowser} from './browser.mjs';

export const SiteFolder =
    process.env.ZANPORU_SITE ?? fileURLToPath(new URL('../../build/web/site/', import.meta.url));

// Where the window's controls stand, in pixels (twips / 15).
export const Layout = {
    Picture1: {x: 24, y: 16, width: 289, height: 289},
    Picture2: {x: 344, y: 144, width: 281, height: 281},
    Label_R: {x: 424, y: 72, width: 209, height: 49},
    Label_L: {x: 104, y: 360, width: 209, height: 49},
    Picture3: {x: 344, y: 48, width: 73, height: 73},
    Picture4: {x: 24, y: 336, width: 73, height: 73},
    StartBtn: {x: 560, y: 48, width: 81, height: 33},
    SetBtn: {x: 560, y: 88, width: 81, height: 33},
    Image1: {x: 488, y: 8, width: 152, height: 23},
};
export const DialogLayout = {
    Dialog: {x: 184, y: 250, width: 295, height: 110},
    Frame2: {x: 192, y: 258, width: 193, height: 97},
    TwoPlayerOpt_0: {x: 200, y: 282, width: 161, height: 33},
    TwoPlayerOpt_1: {x: 200, y: 314, width: 161, height: 33},
    OKBtn: {x: 392, y: 266, width: 81, height: 25},
};

const Boards = {left: 'Picture1', right: 'Picture2'};

// A cell's square within its board: 24 + 40 per column across, per row down.
export function cellOrigin(index) {
    return {x: 24 + 40 * Math.floor(index / 6), y: 24 + 40 * (index % 6)};
}

export async function startSite() {
    const server = await serve(SiteFolder);
    const browser = await launchBrowser();
    const files = new Set(await readdir(SiteFolder));
    const pictures = {};
    for (const name of ['board', 'ship', 'hit', 'miss'].flatMap((name) => [name, `${name}@2x`])) {
        const bytes = await readFile(new URL(`${name}.gif`, `file://${SiteFolder}/`));
        pictures[name] = `data:image/gif;base64,${bytes.toString('base64')}`;
    }
    // A blank page with no policy, where canvases decode the screenshots.
    const canvas = await browser.newPage();
    // Firefox's browsers for other languages, one per list, by openIn().
    const speaking = new Map();
    return {
        server,
        browser,
        files,
        pictures,
        canvas,
        speaking,
        async close() {
            for (const other of speaking.values()) {
                await (await other).close();
            }
            await browser.close();
            await server.close();
        },
    };
}

// The page as a browser that asks for these languages, most wanted first.
// Chromium is told so for the one page; Firefox knows its languages only for
// the whole browser, so there each list gets a browser of its own, kept until
// the site closes.
export async function openIn(site, languages, options = {}) {
    if (InFirefox) {
        const key = languages.join(',');
        if (!site.speaking.has(key)) {
            site.speaking.set(key, launchBrowser({languages}));
        }
        return GamePage.open({...site, browser: await site.speaking.get(key)}, options);
    }
    return GamePage.open(site, {
        ...options,
        beforeLoad: async (page) => {
            const session = await page.target().createCDPSession();
            await session.send('Network.setUserAgentOverride', {
                userAgent: await page.browser().userAgent(),
                acceptLanguage: languages.join(','),
            });
            await options.beforeLoad?.(page);
        },
    });
}

export class GamePage {
    // Opens the page and waits until the game is ready; with ready false only
    // until its document has been read, its scripts run; with loading true
    // not even that, the navigation left to run as `loading`.
    static async open(site, {beforeLoad, ready = true, loading = false} = {}) {
        const page = await site.browser.newPage();
        const game = new GamePage(site, page);
        await page.evaluateOnNewDocument(() => {
            window.__violations = [];
            document.addEventListener('securitypolicyviolation', (event) => {
                window.__violations.push(`${event.violatedDirective} ${event.blockedURI}`);
            });
        });
        if (beforeLoad) {
            await beforeLoad(page);
        }
        if (loading) {
            game.loading = page.goto(site.server.url);
            return game;
        }
        await page.goto(site.server.url, ready ? {} : {waitUntil: 'domcontentloaded'});
        if (ready) {
            await game.ready();
        }
        return game;
    }

    constructor(site, page) {
        this.site = site;
        this.page = page;
        this.problems = [];
        this.requests = [];
        page.on('console', (message) => {
            if (message.type() === 'error' || /Content.Security.Policy|Refused to/i.test(message.text())) {
                this.problems.push(`console: ${message.text()}`);
            }
        });
        page.on('pageerror', (error) => this.problems.push(`page error: ${error.message}`));
        page.on('request', (request) => this.requests.push(request.url()));
    }

    async ready() {
        await this.page.waitForFunction(() => document.documentElement.classList.contains('started'));
    }

    // No policy violation, no script error, no request outside the folder
    // (which the server may serve under a path of its own). The page's
    // question whether its site has a relay, a socket at /ws with no room,
    // refused where the server is gone (as offline), is no problem of the
    // page: Chromium's words for it, and Firefox's.
    async close() {
        const violations = await this.page.evaluate(() => window.__violations);
        await this.page.close();
        const unanswered = /(WebSocket connection to|can.t establish a connection to the server at) '?wss?:\/\/[^/\s]+\/ws'?[ .:]/;
        const problems = this.problems.filter((problem) => !unanswered.test(problem));
        assert.deepEqual([...problems, ...violations], [], 'the page reported problems');
        const site = new URL(this.site.server.url);
        for (const url of this.requests) {
            const {origin, pathname} = new URL(url);
            assert.equal(origin, site.origin, `request outside: ${url}`);
            // The socket where the page asks its site for a relay is no file.
            if (pathname === '/ws') {
                continue;
            }
            assert.ok(pathname.startsWith(site.pathname), `request outside the site's path: ${url}`);
            const name = pathname.slice(site.pathname.length) || 'index.html';
            assert.ok(this.site.files.has(name), `request for a file not in the folder: ${url}`);
        }
    }

    // What the accessibility tree tells a screen reader, from the element the
    // selector names or the whole page: nodes of role, name, description,
    // disabled and children; in Chromium the whole page's tree is the nodes a
    // reader stops at, unless every node is asked for. Firefox and WebKitGTK give no tree over WebDriver; there it
    // is read from what the browser builds it from: the roles, ARIA names and
    // states and the texts of the markup, hidden elements left out.
    async accessibilityTree(selector = null, {everyNode = false} = {}) {
        if (!InFirefox && !InWebKit) {
            const root = selector === null ? undefined : await this.page.$(selector);
            return this.page.accessibility.snapshot({root, interestingOnly: selector === null && !everyNode});
        }
        return this.page.evaluate((selector) => {
            const roles = {BUTTON: 'button', MAIN: 'main', DIALOG: 'dialog', FIELDSET: 'group', INPUT: 'radio',
                           H1: 'heading', IMG: 'image'};
            const nameOf = (element) => element.getAttribute('aria-label') ??
                (element.hasAttribute('aria-labelledby') ?
                    document.getElementById(element.getAttribute('aria-labelledby')).textContent :
                    element.textContent.trim());
            const walk = (node) => {
                if (node.nodeType === Node.TEXT_NODE) {
                    return node.textContent.trim() ? [{role: 'StaticText', name: node.textContent}] : [];
                }
                if (node.nodeType !== Node.ELEMENT_NODE || node.getAttribute('aria-hidden') === 'true' ||
                    ['none', 'contents'].includes(getComputedStyle(node).display) && node.tagName !== 'MAIN' ||
                    ['SCRIPT', 'STYLE', 'TEMPLATE', 'NOSCRIPT'].includes(node.tagName)) {
                    return [];
                }
                const role = node.getAttribute('role') ?? roles[node.tagName];
                const children = role === 'button' ? [] : [...node.childNodes].flatMap(walk);
                if (role === undefined) {
                    return children;
                }
                // A picture with an empty alt is left out, as a decoration.
                if (role === 'image' && node.getAttribute('alt') === '') {
                    return [];
                }
                const entry = {role, name: nameOf(node)};
                if (role === 'heading') {
                    entry.level = Number(node.tagName.slice(1));
                }
                if (node.hasAttribute('aria-description')) {
                    entry.description = node.getAttribute('aria-description');
                }
                if (node.getAttribute('aria-disabled') === 'true' || node.disabled) {
                    entry.disabled = true;
                }
                if (children.length > 0) {
                    entry.children = children;
                }
                return [entry];
            };
            const root = selector === null ? document.body : document.querySelector(selector);
            return {role: 'RootWebArea', name: document.title, children: walk(root)};
        }, selector).then((tree) => selector === null ? tree : tree.children[0]);
    }

    async state() {
        return this.page.evaluate(() => {
            // In the order of the cells' numbers, whatever their order on the page.
            const cells = (id) => [...document.querySelectorAll(`#${id} .cell`)]
                .sort((a, b) => Number(a.id.split('_').pop()) - Number(b.id.split('_').pop()));
            const board = (id) => ({
                picture: cells(id).map((cell) => cell.dataset.picture),
                locked: cells(id).map((cell) => cell.dataset.locked === 'true'),
            });
            return {
                L: document.getElementById('Label_L').textContent,
                R: document.getElementById('Label_R').textContent,
                left: board('Picture1'),
                right: board('Picture2'),
            };
        });
    }

    // A press as a user makes it: 'left', 'right', 'middle' or 'touch', at a
    // point in pixels from the board's corner.
    async pressAt(board, x, y, how = 'left') {
        const corner = Layout[Boards[board]];
        if (how === 'touch') {
            await this.page.touchscreen.tap(corner.x + x, corner.y + y);
        } else {
            await this.page.mouse.click(corner.x + x, corner.y + y, {button: how});
        }
    }

    async press(board, index, how = 'left') {
        const origin = cellOrigin(index);
        await this.pressAt(board, origin.x + 20, origin.y + 20, how);
    }

    async click(id) {
        await this.page.click(`#${id}`);
    }

    // The settings sequence: open the dialog, pick the opponent, close it.
    async chooseMode(twoPlayers) {
        await this.click('SetBtn');
        await this.click(twoPlayers ? 'TwoPlayerOpt_1' : 'TwoPlayerOpt_0');
        await this.closeDialog('button');
    }

    // Closes the settings dialog with "閉じる" or Escape, and returns once the
    // page has handled the closing (a dialog's close event comes as a task of
    // its own, after the click).
    async closeDialog(how) {
        await this.page.evaluate(() => {
            window.__closed = new Promise((resolve) => {
                document.getElementById('Dialog').addEventListener('close', resolve, {once: true});
            });
        });
        if (how === 'escape') {
            await this.page.keyboard.press('Escape');
        } else {
            await this.click('OKBtn');
        }
        await this.page.evaluate(() => window.__closed);
    }

    // One move, told to the referee as the page must take it, then checked.
    async play(referee, board, index, how = 'left') {
        const action = referee.action(board, index);
        await this.press(board, index, how);
        if (action === 'place') {
            referee.place(board, index);
        } else if (action === 'fire') {
            referee.fire(board, index);
        }
        return this.expect(referee, `${how} press on ${board} ${index}`);
    }

    // Fires at the left board's cells in the given order until the game
    // against the computer ends; each reply must land on a fresh cell of the
    // right board and hit exactly where the player's ships are. Returns what
    // happened: each shot's outcome and the cell of each reply. With
    // toTheEnd false it may stop after the given shots, the game still on.
    // `hows` gives the button (or touch) of each shot; the left button else.
    async fireToTheEnd(referee, order, {pixels = false, toTheEnd = true, hows = []} = {}) {
        const story = [];
        let before = await this.state();
        for (const [shot, index] of order.entries()) {
            if (referee.over) {
                break;
            }
            await this.press('left', index, hows[shot] ?? 'left');
            const after = await this.state();
            const outcome = after.left.picture[index];
            assert.ok(outcome === 'hit' || outcome === 'miss', `shot at ${index} shows ${outcome}`);
            referee.fire('left', index, outcome === 'hit');
            const replies = after.right.picture.flatMap((picture, cell) =>
                picture !== before.right.picture[cell] ? [cell] : []);
            assert.equal(replies.length, 1, `one reply to the shot at ${index}`);
            referee.fire('right', replies[0]);
            await this.expect(referee, `shot at left ${index}, reply at right ${replies[0]}`);
            if (pixels) {
                await this.expectPixels(await this.state(), `shot at left ${index}`);
            }
            story.push(`${index}:${outcome} ${replies[0]}`);
            before = after;
        }
        if (toTheEnd) {
            assert.ok(referee.over, 'the game came to its end');
        }
        return story;
    }

    // Labels, pictures and locks as the referee says they must be. The
    // computer's unhit ships are not known to it: after a loss, exactly as many
    // of the left board's untouched cells as ships are left show a ship.
    async expect(referee, step) {
        const state = await this.state();
        assert.equal(state.L, referee.label.L, `Label_L after ${step}`);
        assert.equal(state.R, referee.label.R, `Label_R after ${step}`);
        for (const board of ['left', 'right']) {
            assert.deepEqual(state[board].locked, referee.locked[board], `${board} locks after ${step}`);
            let pictures = referee.picture[board];
            if (board === 'left' && referee.revealed && !referee.twoPlayers) {
                const shown = state.left.picture.filter((picture, index) =>
                    picture === 'ship' && referee.picture.left[index] === 'none');
                assert.equal(shown.length, referee.enemy, `unhit computer ships shown after ${step}`);
                pictures = pictures.map((picture, index) =>
                    picture === 'none' && state.left.picture[index] === 'ship' ? 'ship' : picture);
            }
            assert.deepEqual(state[board].picture, pictures, `${board} pictures after ${step}`);
        }
        return state;
    }

    // Compares a screenshot of both boards with the grid and the cell pictures
    // drawn the same way on a canvas, for the pictures a state() names; at a
    // scale of 2 (a screen of twice the density) with the @2x pictures.
    // A picture the browser is still decoding (Firefox decodes a background
    // picture on its first use apart from painting, more slowly on a loaded
    // machine) gets a few more frames to appear.
    async expectPixels(state, step, scale = 1) {
        for (const [board, id] of Object.entries(Boards)) {
            let wrong = await this.wrongPixels(state, board, id, scale);
            for (let frame = 0; frame < 10 && wrong.length > 0; ++frame) {
                await this.page.evaluate(() => new Promise((resolve) =>
                    requestAnimationFrame(() => requestAnimationFrame(resolve))));
                wrong = await this.wrongPixels(state, board, id, scale);
            }
            assert.deepEqual(wrong, [], `${board} board pixels after ${step}`);
        }
    }

    // The cells of one board whose pixels differ from the drawing.
    async wrongPixels(state, board, id, scale) {
        const box = Layout[id];
        const shot = await this.page.screenshot({
            clip: {x: box.x, y: box.y, width: box.width, height: box.height},
            encoding: 'base64',
        });
        // The board's own background, which a contrast theme leaves as it is.
        const background = await this.page.$eval(`#${id}`, (board) => getComputedStyle(board).backgroundColor);
        const wrong = await this.site.canvas.evaluate(async (shot, drawn, sources, box, background, scale) => {
            const load = async (source) => {
                const image = new Image();
                image.src = source;
                await image.decode();
                return image;
            };
            const width = box.width * scale;
            const height = box.height * scale;
            const pixels = (draw) => {
                const canvas = document.createElement('canvas');
                canvas.width = width;
                canvas.height = height;
                const context = canvas.getContext('2d');
                draw(context);
                return context.getImageData(0, 0, width, height).data;
            };
            const images = {};
            const suffix = scale === 2 ? '@2x' : '';
            for (const name of ['board', 'ship', 'hit', 'miss']) {
                images[name] = await load(sources[name + suffix]);
            }
            const screen = await load(`data:image/png;base64,${shot}`);
            const seen = pixels((context) => context.drawImage(screen, 0, 0));
            const expected = pixels((context) => {
                context.fillStyle = background;
                context.fillRect(0, 0, width, height);
                context.drawImage(images.board, 0, 0);
                // Row by row, as the page stacks them: neighbours share edge pixels.
                const rowByRow = Array.from({length: 36}, (_, cell) => (cell % 6) * 6 + Math.floor(cell / 6));
                rowByRow.map((index) => [drawn[index], index]).forEach(([picture, index]) => {
                    if (picture !== 'none') {
                        context.drawImage(images[picture], scale * (24 + 40 * Math.floor(index / 6)),
                                          scale * (24 + 40 * (index % 6)));
                    }
                });
            });
            // Each differing pixel is charged to the cell whose square it
            // lies in (or to the margin).
            const wrong = new Set();
            for (let i = 0; i < seen.length; i += 4) {
                if (seen[i] !== expected[i] || seen[i + 1] !== expected[i + 1] ||
                    seen[i + 2] !== expected[i + 2]) {
                    const x = ((i / 4) % width) / scale;
                    const y = Math.floor(i / 4 / width) / scale;
                    const column = Math.floor((x - 24) / 40);
                    const row = Math.floor((y - 24) / 40);
                    const inGrid = x >= 24 && y >= 24 && column < 6 && row < 6;
                    wrong.add(inGrid ? `cell ${column * 6 + row}` : 'margin');
                }
            }
            return [...wrong];
        }, shot, state[board].picture, this.site.pictures, box, background, scale);
        return wrong;
    }
}
