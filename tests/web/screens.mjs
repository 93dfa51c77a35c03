// The page on other screens than the window's: presses and taps aimed at the
// cells wherever the page draws them, fingers that pinch and drag, a browser
// whose reader asked for a large minimum font size, and a contrast theme.
import {readdir} from 'node:fs/promises';
import {serve} from '../../web/serve.mjs';
import {InFirefox, launchBrowser} from './browser.mjs';
import {GamePage, SiteFolder, cellOrigin, startSite} from './site.mjs';

const Boards = {left: 'Picture1', right: 'Picture2'};

// The screens a player brings. Zoom is the browser's: 1280 x 720 at 200 %
// gives the page 640 x 360 pixels of twice the density.
export const Screens = [
    {name: 'phone upright, 360 x 740', viewport: {width: 360, height: 740, deviceScaleFactor: 3, hasTouch: true, isMobile: true},
        stacked: true, cell: 44, text: 12},
    {name: 'phone on its side, 740 x 360', viewport: {width: 740, height: 360, deviceScaleFactor: 3, hasTouch: true, isMobile: true},
        stacked: false, cell: 24, text: 9},
    {name: 'tablet, 768 x 1024', viewport: {width: 768, height: 1024, deviceScaleFactor: 2, hasTouch: true, isMobile: true},
        stacked: false, cell: 24, text: 12},
    {name: 'desktop, 1280 x 720', viewport: {width: 1280, height: 720, deviceScaleFactor: 1},
        stacked: false, cell: 24, text: 12},
    {name: '1280 x 720 at 200 %', viewport: {width: 640, height: 360, deviceScaleFactor: 2},
        stacked: false, cell: 24, text: 9},
    {name: 'small window, 320 x 256', viewport: {width: 320, height: 256, deviceScaleFactor: 1},
        stacked: true, cell: 24, text: 9},
    {name: '1280 x 720 at 400 %', viewport: {width: 320, height: 180, deviceScaleFactor: 4},
        stacked: true, cell: 24, text: 9},
];

// The game played on a page of any size: a press is aimed at the cell as the
// page draws it, scrolled into view first.
export class ScreenPage extends GamePage {
    static async open(site, {viewport, ...options} = {}) {
        const game = await GamePage.open(site, {
            ...options,
            beforeLoad: async (page) => {
                if (viewport) {
                    await page.setViewport(viewport);
                }
                await options.beforeLoad?.(page);
            },
        });
        return Object.setPrototypeOf(game, ScreenPage.prototype);
    }

    // The board's box on the screen, after scrolling the given point of it
    // (in the window's pixels from its corner) into view, and the board's scale.
    async boardAt(board, x, y) {
        return this.page.$eval(`#${Boards[board]}`, (element, x, y) => {
            const scale = element.getBoundingClientRect().width / element.offsetWidth;
            let box = element.getBoundingClientRect();
            const pointY = box.top + y * scale;
            if (pointY < 0 || pointY > innerHeight) {
                window.scrollBy(0, pointY - innerHeight / 2);
                box = element.getBoundingClientRect();
            }
            return {x: box.left + x * scale, y: box.top + y * scale, scale};
        }, x, y);
    }

    // `how` may also be fingers: a function of the point that gives the
    // steps of touch().
    async pressAt(board, x, y, how = 'left') {
        const point = await this.boardAt(board, x, y);
        if (typeof how === 'function') {
            await this.touch(how(point.x, point.y));
        } else if (how === 'touch') {
            await this.page.touchscreen.tap(point.x, point.y);
        } else {
            await this.page.mouse.click(point.x, point.y, {button: how});
        }
    }

    // Fingers on the screen through the browser's own touch input, so that
    // it may scroll and zoom as it would for a hand: each step lists where
    // the fingers are, an empty list lifts them.
    // Firefox takes them as WebDriver BiDi's touch pointers, one finger after
    // the other at each step, and only inside the viewport.
    async touch(steps) {
        if (InFirefox) {
            const {width, height} = this.page.viewport();
            let fingers = [];
            for (const points of steps) {
                for (const [i, [atX, atY]] of points.entries()) {
                    const x = Math.min(Math.max(atX, 0), width - 1);
                    const y = Math.min(Math.max(atY, 0), height - 1);
                    if (fingers[i] === undefined) {
                        fingers[i] = await this.page.touchscreen.touchStart(x, y);
                    } else {
                        await fingers[i].move(x, y);
                    }
                }
                for (const finger of fingers.slice(points.length)) {
                    await finger.end();
                }
                fingers = fingers.slice(0, points.length);
                await new Promise((resolve) => setTimeout(resolve, 16));
            }
            return;
        }
        const cdp = await this.page.createCDPSession();
        let down = false;
        for (const fingers of steps) {
            const touchPoints = fingers.map(([x, y], id) => ({x, y, id}));
            const type = fingers.length === 0 ? 'touchEnd' : down ? 'touchMove' : 'touchStart';
            await cdp.send('Input.dispatchTouchEvent', {type, touchPoints});
            down = fingers.length > 0;
            await new Promise((resolve) => setTimeout(resolve, 16));
        }
        await cdp.detach();
    }

    async unzoom() {
        const cdp = await this.page.createCDPSession();
        await cdp.send('Emulation.setPageScaleFactor', {pageScaleFactor: 1});
        await cdp.detach();
        await this.page.waitForFunction(() => visualViewport.scale === 1);
    }

    // What the browser did with the fingers: the zoom and the scroll.
    async view() {
        return this.page.evaluate(() => ({zoom: visualViewport.scale, scrolled: scrollY + visualViewport.offsetTop}));
    }

    // The centre of a cell on the screen, after scrolling it into view.
    async cellPoint(board, index) {
        const origin = cellOrigin(index);
        return this.boardAt(board, origin.x + 20, origin.y + 20);
    }
}

// Turns the page's contrast theme on or off, as the system's setting does.
// The session stays open: its emulation ends with it.
const themes = new WeakMap();
export async function forceColors(page, active) {
    if (!themes.has(page)) {
        themes.set(page, await page.createCDPSession());
    }
    await themes.get(page).send('Emulation.setEmulatedMedia', {
        features: [{name: 'forced-colors', value: active ? 'active' : 'none'}],
    });
}

// Firefox knows a contrast theme only for the whole browser: the site of
// site.mjs with a browser of its own that always uses the system's colours,
// as a contrast theme makes it.
export async function startSiteInContrastTheme(site) {
    const browser = await launchBrowser({prefs: {'browser.display.document_color_use': 2}});
    return {...site, browser, close: () => browser.close()};
}

// The site of site.mjs in a browser whose reader set a minimum font size (in
// Firefox a browser of its own too),
// which every text of the page must then be drawn at or shrunk from.
export async function startSiteWithMinimumFont(size) {
    const browser = await launchBrowser(InFirefox
        // Firefox keeps one minimum for each script a page may be written in.
        ? {prefs: Object.fromEntries(['ja', 'x-western', 'x-unicode'].map((group) =>
            [`font.minimum-size.${group}`, size]))}
        : {chromiumPreferences: {webkit: {webprefs: {minimum_font_size: size, minimum_logical_font_size: size}}}});
    const server = await serve(SiteFolder);
    return {
        server,
        browser,
        files: new Set(await readdir(SiteFolder)),
        canvas: await browser.newPage(),
        async close() {
            await browser.close();
            await server.close();
        },
    };
}

export {startSite};
