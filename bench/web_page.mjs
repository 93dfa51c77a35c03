// Figures for the page: the size of its files, as they are and as
// web/serve.mjs sends them compressed, and the time from navigation until a
// first press is taken, against the floor of a static page with the same
// markup, stylesheet and pictures and no script at all. Runs alternate between
// the two pages in one headless Chromium, with its HTTP cache and the page's
// service worker out of the way; medians are printed.
//   node bench/web_page.mjs [runs]            (after the web build; default 15)
import {cp, mkdtemp, readFile, readdir, rm, stat, writeFile} from 'node:fs/promises';
import {tmpdir} from 'node:os';
import {extname, join} from 'node:path';
import {brotliCompressSync, constants} from 'node:zlib';
import {serve} from '../web/serve.mjs';
import {launchBrowser} from '../tests/web/browser.mjs';
import {SiteFolder} from '../tests/web/site.mjs';

const runs = Number(process.argv[2] ?? 15);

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
for (const name of ['zanporu.js', 'zanporu.wasm', 'page.js']) {
    await rm(join(floorFolder, name));
}
const markup = await readFile(join(SiteFolder, 'index.html'), 'utf8');
await writeFile(join(floorFolder, 'index.html'), markup.replace(/<script[^>]*><\/script>\n/g, ''));
await rm(join(floorFolder, 'service-worker.js'));

const game = await serve(SiteFolder);
const floor = await serve(floorFolder);
const browser = await launchBrowser();

// For the game: a press on the right board's first cell at the first frame
// in which the board stands, as a user quick off the mark would make it, and
// the moment the cell shows the ship it placed. (The page is not drawn until
// page.js has run, so no press can come before it listens.)
const pressAtOnce = () => {
    const press = () => {
        const board = document.getElementById('Picture2');
        const box = board?.getBoundingClientRect();
        if (!box?.width) {
            requestAnimationFrame(press);
            return;
        }
        new MutationObserver((changes, observer) => {
            if (document.getElementById('img_b2_0')?.dataset.picture === 'ship') {
                performance.mark('first-press-taken');
                observer.disconnect();
            }
        }).observe(board, {subtree: true, childList: true, attributes: true});
        board.dispatchEvent(new PointerEvent('pointerdown', {
            bubbles: true, cancelable: true, button: 0, clientX: box.left + 44, clientY: box.top + 44,
        }));
    };
    requestAnimationFrame(press);
};

// Milliseconds from the start of navigation: for the game, until its first
// press is taken and its load event has run; for the floor, until its load
// event has run, all pictures in.
async function measure(url, ready, before) {
    const page = await browser.newPage();
    await page.setCacheEnabled(false);
    await page.setBypassServiceWorker(true);
    if (before) {
        await page.evaluateOnNewDocument(before);
    }
    await page.goto(url, {waitUntil: 'load'});
    const time = await page.waitForFunction(ready, {polling: 'raf'}).then((handle) => handle.jsonValue());
    await page.close();
    return time;
}
const gameReady = () => {
    const mark = performance.getEntriesByName('first-press-taken')[0];
    const load = performance.getEntriesByType('navigation')[0].loadEventEnd;
    return mark && load ? Math.max(mark.startTime, load) : false;
};
const floorReady = () => performance.getEntriesByType('navigation')[0].loadEventEnd || false;

// One run of each first, to warm up the browser itself; not counted.
await measure(game.url, gameReady, pressAtOnce);
await measure(floor.url, floorReady);
const times = {game: [], floor: []};
for (let run = 0; run < runs; ++run) {
    times.game.push(await measure(game.url, gameReady, pressAtOnce));
    times.floor.push(await measure(floor.url, floorReady));
}
await browser.close();
await game.close();
await floor.close();
await rm(floorFolder, {recursive: true, force: true});

const gameMedian = median(times.game);
const floorMedian = median(times.floor);
console.log(`runs                 ${runs} of each, interleaved, after one warm-up each`);
console.log(`first press taken    ${gameMedian.toFixed(1)} ms (median; ${Math.min(...times.game).toFixed(1)}..${Math.max(...times.game).toFixed(1)})`);
console.log(`static floor         ${floorMedian.toFixed(1)} ms (median; ${Math.min(...times.floor).toFixed(1)}..${Math.max(...times.floor).toFixed(1)})`);
console.log(`ratio                ${(gameMedian / floorMedian).toFixed(2)}`);
