// A shot's round trip between the page and the desktop host: from the tap on
// the page's left board until the host's answer, checked against its sealed
// fleet, shows on that cell, timed inside the page (the tap's pointerup to
// the cell's new picture). The real program hosts on the loopback address on
// a virtual display of its own, and fires back by clicks on its window; the
// page plays in headless Chromium on an upright phone's screen. The page fires
// into the water until the host's fleet is all that is left, then sinks it,
// so that a game gives some thirty shots; medians and the slowest printed.
//   node bench/web_guest.mjs [games]   (after the ci and web builds; default 3)
import {DesktopHost, startXvfb} from '../tests/web/guest/desktop_host.mjs';
import {launchBrowser} from '../tests/web/browser.mjs';
import {Screens} from '../tests/web/screens.mjs';
import {SiteFolder} from '../tests/web/site.mjs';

const games = Number(process.argv[2] ?? 3);
const program = process.env.ZANPORU_PROGRAM ?? new URL('../build/ci/ui/zanporu', import.meta.url).pathname;
const phone = Screens.find((screen) => screen.name === 'phone upright, 375 x 667').viewport;
const hostShips = [0, 7, 14];
const pageShips = [21, 28, 35];

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function until(page, test, ...args) {
    await page.waitForFunction(test, {timeout: 30000, polling: 'mutation'}, ...args);
}

function picture(board, index) {
    return `document.getElementById('${board}_${index}').dataset.picture`;
}

async function tap(page, id) {
    const point = await page.$eval(`#${id}`, (cell) => {
        const box = cell.getBoundingClientRect();
        return {x: box.x + box.width / 2, y: box.y + box.height / 2};
    });
    await page.touchscreen.tap(point.x, point.y);
}

const {xvfb, display} = await startXvfb();
const browser = await launchBrowser();
const times = [];
try {
    for (let game = 0; game < games; ++game) {
        const host = await DesktopHost.start({program, address: '127.0.0.1', site: SiteFolder, display});
        const page = await browser.newPage();
        try {
            await page.setViewport(phone);
            // Each tap on the left board, and when each of its cells changes.
            await page.evaluateOnNewDocument(() => {
                window.__taps = [];
                window.__answers = {};
                addEventListener('pointerup', (event) => {
                    const cell = event.target.closest?.('#Picture1 .cell');
                    if (cell) {
                        window.__taps.push([cell.id, performance.now()]);
                    }
                }, true);
                addEventListener('DOMContentLoaded', () => {
                    new MutationObserver((changes) => {
                        for (const change of changes) {
                            window.__answers[change.target.id] ??= performance.now();
                        }
                    }).observe(document.getElementById('Picture1'), {subtree: true, attributeFilter: ['data-picture']});
                });
            });
            await page.goto(host.link);
            await until(page, () => document.getElementById('Connection').dataset.state === 'playing');
            for (const index of hostShips) {
                host.click('right', index);
            }
            for (const index of pageShips) {
                await tap(page, `img_b2_${index}`);
            }
            const water = [...Array(36).keys()].filter((index) => !pageShips.includes(index));
            const targets = [...Array(36).keys()].filter((index) => !hostShips.includes(index)).slice(0, 28)
                .concat(hostShips);
            for (const target of targets) {
                // The host fires first, into the page's water, and keeps
                // clicking until its shot lands: its window takes it only
                // once the battle has begun there.
                const aim = water.shift();
                for (let tries = 0; ; ++tries) {
                    host.click('left', aim);
                    try {
                        await until(page, `${picture('img_b2', aim)} === 'miss'`);
                        break;
                    } catch (error) {
                        if (tries === 4) {
                            throw error;
                        }
                    }
                }
                await tap(page, `img_b1_${target}`);
                await until(page, `${picture('img_b1', target)} !== 'none'`);
            }
            const {taps, answers} = await page.evaluate(() => ({taps: window.__taps, answers: window.__answers}));
            for (const [id, at] of taps) {
                times.push(answers[id] - at);
            }
        } finally {
            await page.close();
            host.stop();
            await sleep(200);
        }
    }
} finally {
    await browser.close();
    xvfb.kill();
}

times.sort((a, b) => a - b);
const at = (share) => times[Math.min(times.length - 1, Math.floor(share * times.length))];
console.log(`${times.length} shots of the page over ${games} games`);
console.log(`round trip   median ${at(0.5).toFixed(2)} ms, 90th percentile ${at(0.9).toFixed(2)} ms, ` +
            `slowest ${times.at(-1).toFixed(2)} ms`);
