// Figures for the page: the size of its files, as they are and as
// web/serve.mjs sends them compressed, and the time from navigation until a
// first press is taken and the page has loaded, against the floor of a static
// page with the same markup, stylesheet and pictures and no script at all,
// until it is drawn and loaded (and, for comparison, until it is loaded). Runs
// alternate between the two pages in one headless Chromium, with its HTTP
// cache and the page's service worker out of the way; medians are printed.
// The same again over the network Lighthouse assumes for a phone, DevTools'
// "Slow 4G" (some 560 ms added to each request, 1.44 Mbit/s down), where the
// bytes count and the work less.
//   node bench/web_page.mjs [runs] [phone runs]   (after the web build;
//                                                 default 15 and 9)
import {cp, mkdtemp, readFile, readdir, rm, stat, writeFile} from 'node:fs/promises';
import {tmpdir} from 'node:os';
import {extname, join} from 'node:path';
import {brotliCompressSync, constants} from 'node:zlib';
import {serve} from '../web/serve.mjs';
import {launchBrowser} from '../tests/web/browser.mjs';
import {SiteFolder} from '../tests/web/site.mjs';
import {PredefinedNetworkConditions} from 'puppeteer-core';

const runs = Number(process.argv[2] ?? 15);
const phoneRuns = Number(process.argv[3] ?? 9);

const median = (values) => {
    const sorted = [...values].sort((a, b) => a - b);
    const middle = Math.floor(sorted.length / 2);
    return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

// Sizes, and what brotli makes of those serve.mjs compresses.
let total = 0;
let sent = 0;
const names = (await readdir(SiteFolder)).sort();
for (const name of names) {
    const {size} = await stat(join(SiteFolder, name));
    const packed = ['.gif', '.png'].includes(extname(name)) ? size :
        brotliCompressSync(await readFile(join(SiteFolder, name)),
                           {params: {[constants.BROTLI_PARAM_QUALITY]: 11}}).length;
    total += size;
    sent += packed;
    console.log(`${name.padEnd(28)} ${String(size).padStart(8)} bytes, sent as ${String(packed).padStart(8)}`);
}
console.log(`${'total'.padEnd(28)} ${String(total).padStart(8)} bytes (${(total / 1024).toFixed(1)} KiB), ` +
            `sent as ${sent} (${(sent / 1024).toFixed(1)} KiB)`);

// The floor: the same folder without the program, its page without scripts.
const floorFolder = await mkdtemp(join(tmpdir(), 'zanporu-floor-'));
await cp(SiteFolder, floorFolder, {recursive: true});
for (const name of ['zanporu.js', 'page.js']) {
    await rm(join(floorFolder, name));
}
const markup = await readFile(join(SiteFolder, 'index.html'), 'utf8');
// Drawn as the game draws it once started: its boards and buttons shown.
await writeFile(join(floorFolder, 'index.html'), markup.replace(/<script[^>]*><\/script>\n/g, '')
    .replace('<html lang="ja">', '<html lang="ja" class="started">'));
await rm(join(floorFolder, 'service-worker.js'));

const game = await serve(SiteFolder);
const floor = await serve(floorFolder);
const browser = await launchBrowser();

// At the first frame that shows the right board, as a user quick off the mark
// would see it: for the game, a press on its first cell, and the moment the
// cell shows the ship it placed; for the floor, the moment the board stands
// there. Either way the board's place is read first, which lays the page out.
const atFirstSight = () => {
    const look = () => {
        const board = document.getElementById('Picture2');
        const box = board?.getBoundingClientRect();
        if (!box?.width || getComputedStyle(board).visibility !== 'visible') {
            requestAnimationFrame(look);
            return;
        }
        if (typeof createZanporu === 'undefined') {
            performance.mark('first-sight');
            return;
        }
        new MutationObserver((changes, observer) => {
            if (document.getElementById('img_b2_0')?.dataset.picture === 'ship') {
                performance.mark('first-sight');
                observer.disconnect();
            }
        }).observe(board, {subtree: true, childList: true, attributes: true});
        board.dispatchEvent(new PointerEvent('pointerdown', {
            bubbles: true, cancelable: true, button: 0, clientX: box.left + 44, clientY: box.top + 44,
        }));
    };
    requestAnimationFrame(look);
};

// Milliseconds from the start of navigation until the page has loaded, all
// pictures in, and until that and the mark above both; over `network`, if
// given, rather than the loopback's own speed.
async function measure(url, network) {
    const page = await browser.newPage();
    await page.setCacheEnabled(false);
    await page.setBypassServiceWorker(true);
    if (network) {
        await page.emulateNetworkConditions(network);
    }
    await page.evaluateOnNewDocument(atFirstSight);
    await page.goto(url, {waitUntil: 'load'});
    const times = await page.waitForFunction(() => {
        const mark = performance.getEntriesByName('first-sight')[0];
        const load = performance.getEntriesByType('navigation')[0].loadEventEnd;
        return mark && load ? {loaded: load, seen: Math.max(mark.startTime, load)} : false;
    }, {polling: 'raf'}).then((handle) => handle.jsonValue());
    await page.close();
    return times;
}

// Runs of the game and the floor in turn, after one of each to warm up the
// browser itself, which is not counted.
async function series(count, network) {
    await measure(game.url, network);
    await measure(floor.url, network);
    const times = {game: [], floor: [], floorLoaded: []};
    for (let run = 0; run < count; ++run) {
        times.game.push((await measure(game.url, network)).seen);
        const {loaded, seen} = await measure(floor.url, network);
        times.floor.push(seen);
        times.floorLoaded.push(loaded);
    }
    return times;
}

const range = (values) => `${Math.min(...values).toFixed(1)}..${Math.max(...values).toFixed(1)}`;

const local = await series(runs);
const phone = await series(phoneRuns, PredefinedNetworkConditions['Slow 4G']);
await browser.close();
await game.close();
await floor.close();
await rm(floorFolder, {recursive: true, force: true});

// The medians of a series, printed; `floorLoaded` also, if asked for.
function report(times, {floorLoaded = false} = {}) {
    const gameMedian = median(times.game);
    const floorMedian = median(times.floor);
    console.log(`first press taken    ${gameMedian.toFixed(1)} ms (median; ${range(times.game)})`);
    console.log(`static floor         ${floorMedian.toFixed(1)} ms (median; ${range(times.floor)}), drawn and loaded`);
    console.log(`ratio                ${(gameMedian / floorMedian).toFixed(2)}`);
    if (floorLoaded) {
        const loadedMedian = median(times.floorLoaded);
        console.log(`floor, loaded only   ${loadedMedian.toFixed(1)} ms (median), ratio ${(gameMedian / loadedMedian).toFixed(2)}`);
    }
}

console.log(`runs                 ${runs} of each, interleaved, after one warm-up each`);
report(local, {floorLoaded: true});
console.log(`over a phone's network (Slow 4G), ${phoneRuns} runs of each:`);
report(phone);
