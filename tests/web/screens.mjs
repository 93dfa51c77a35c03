// The page on other screens than the window's: presses and taps aimed at the
// cells wherever the page draws them, fingers that pinch and drag, a browser
// whose reader asked for a large minimum font size, and a contrast theme.
import {readdir} from 'node:fs/promises';
import {serve} from '../../web/serve.mjs';
import {InFirefox, launchBrowser} from './browser.mjs';
import {GamePage, SiteFolder, cellOrigin, startSite} from './site.mjs';

const Boards = {left: 'Picture1', right: 'Picture2'};

// The screens a player brings, each with the arrangement it must get: the
// window's twin (at `scale`), both boards side by side, or the upright column.
// `cell` is the smallest cell of the board that takes presses, `other` of the
// board that takes none (the player's own fleet during the battle), `text`
// the smallest text. Zoom is the browser's: 1280 x 720 at 200 % gives the
// page 640 x 360 pixels of twice the density. A phone's browser shows its
// toolbars or hides them, some 60 pixels of its height.
const phone = (width, height, scale = 3) => ({width, height, deviceScaleFactor: scale, hasTouch: true, isMobile: true});
const desktop = (width, height, scale = 1) => ({width, height, deviceScaleFactor: scale});
export const Screens = [
    {name: 'phone upright, 360 x 740', viewport: phone(360, 740), arrangement: 'column', cell: 44, other: 20, text: 12},
    {name: 'phone on its side, 740 x 360', viewport: phone(740, 360), arrangement: 'side', cell: 40, text: 12},
    {name: 'tablet, 768 x 1024', viewport: phone(768, 1024, 2), arrangement: 'twin', scale: 1.168, cell: 44, text: 12},
    {name: 'desktop, 1280 x 720', viewport: desktop(1280, 720), arrangement: 'twin', scale: 1.625, cell: 41, text: 12},
    {name: '1280 x 720 at 200 %', viewport: desktop(640, 360, 2), arrangement: 'side', cell: 40, text: 12},
    {name: 'small window, 320 x 256', viewport: desktop(320, 256), arrangement: 'side', cell: 23, text: 12},
    {name: '1280 x 720 at 400 %', viewport: desktop(320, 180, 4), arrangement: 'side', cell: 13, text: 12},
    {name: 'smallest phone upright, 320 x 568', viewport: phone(320, 568, 2), arrangement: 'column', cell: 44, other: 20, text: 12},
    {name: 'smallest phone upright with its toolbars, 320 x 508', viewport: phone(320, 508, 2), arrangement: 'column', cell: 44, other: 20, text: 12},
    {name: 'phone upright, 375 x 667', viewport: phone(375, 667, 2), arrangement: 'column', cell: 44, other: 20, text: 12},
    {name: 'phone upright with its toolbars, 375 x 607', viewport: phone(375, 607, 2), arrangement: 'column', cell: 44, other: 20, text: 12},
    {name: 'phone upright, 412 x 915', viewport: phone(412, 915, 2.625), arrangement: 'column', cell: 44, other: 20, text: 12},
    {name: 'largest phone upright, 430 x 932', viewport: phone(430, 932), arrangement: 'column', cell: 44, other: 20, text: 12},
    {name: 'largest phone upright with its toolbars, 430 x 872', viewport: phone(430, 872), arrangement: 'column', cell: 44, other: 20, text: 12},
    {name: 'narrow upright window, 611 x 900', viewport: desktop(611, 900), arrangement: 'column', cell: 44, other: 20, text: 12},
    {name: 'narrow upright window, 656 x 700', viewport: desktop(656, 700), arrangement: 'column', cell: 44, other: 20, text: 12},
    {name: 'smallest phone on its side, 568 x 320', viewport: phone(568, 320, 2), arrangement: 'side', cell: 40, text: 12},
    {name: 'phone on its side, 667 x 375', viewport: phone(667, 375, 2), arrangement: 'side', cell: 40, text: 12},
    {name: 'phone on its side with its toolbars, 740 x 300', viewport: phone(740, 300), arrangement: 'side', cell: 38, text: 12},
    {name: 'phone on its side, 915 x 412', viewport: phone(915, 412, 2.625), arrangement: 'side', cell: 40, text: 12},
    {name: 'largest phone on its side, 932 x 430', viewport: phone(932, 430), arrangement: 'side', cell: 40, text: 12},
    {name: 'wide short window, 700 x 300', viewport: desktop(700, 300), arrangement: 'side', cell: 38, text: 12},
    {name: 'window shorter than the dialog, 700 x 120', viewport: desktop(700, 120), arrangement: 'side', cell: 10, text: 10},
    {name: 'tablet on its side, 1024 x 768', viewport: phone(1024, 768, 2), arrangement: 'twin', scale: 1.558, cell: 44, text: 12},
    {name: 'large tablet upright, 1024 x 1366', viewport: phone(1024, 1366, 2), arrangement: 'twin', scale: 1.558, cell: 44, text: 12},
    {name: 'window a little larger than the window, 901 x 701', viewport: desktop(901, 701), arrangement: 'twin', scale: 1, cell: 41, text: 12},
    {name: 'the window\'s size, 657 x 443', viewport: desktop(657, 443), arrangement: 'twin', scale: 1, cell: 41, text: 12},
    {name: 'narrowest screen, 280 x 560', viewport: phone(280, 560, 2), arrangement: 'column', cell: 41, other: 14, text: 11},
    {name: '1120 x 720 at 400 %', viewport: desktop(280, 180, 4), arrangement: 'side', cell: 13, text: 9},
    {name: 'large desktop, 1920 x 1080', viewport: desktop(1920, 1080), arrangement: 'twin', scale: 2.437, cell: 44, text: 12},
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
