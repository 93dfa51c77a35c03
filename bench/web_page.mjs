// Figures for the page: the size of its files, and the time from navigation
// until the boards take presses, against the floor of a static page with the
// same markup, stylesheet and pictures and no script at all. Runs alternate
// between the two pages in one headless Chromium; medians are printed.
//   node bench/web_page.mjs [runs]            (after the web build; default 15)
import {cp, mkdtemp, readFile, readdir, rm, stat, writeFile} from 'node:fs/promises';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {serve} from '../web/serve.mjs';
import {launchBrowser} from '../tests/web/browser.mjs';
import {SiteFolder} from '../tests/web/site.mjs';

const runs = Number(process.argv[2] ?? 15);

const median = (values) => {
    const sorted = [...values].sort((a, b) => a - b);
    const middle = Math.floor(sorted.length / 2);
    return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

// Sizes.
let total = 0;
const names = (await readdir(SiteFolder)).sort();
for (const name of names) {
    const {size} = await stat(join(SiteFolder, name));
    total += size;
    console.log(`${name.padEnd(20)} ${String(size).padStart(8)} bytes`);
}
console.log(`${'total'.padEnd(20)} ${String(total).padStart(8)} bytes (${(total / 1024).toFixed(1)} KiB)`);

// The floor: the same folder without the program, its page without scripts.
const floorFolder = await mkdtemp(join(tmpdir(), 'zanporu-floor-'));
await cp(SiteFolder, floorFolder, {recursive: true});
for (const name of ['zanporu.js', 'zanporu.wasm', 'page.js']) {
    await rm(join(floorFolder, name));
}
const markup = await readFile(join(SiteFolder, 'index.html'), 'utf8');
await writeFile(join(floorFolder, 'index.html'), markup.replace(/<script[^>]*><\/script>\n/g, ''));

const game = await serve(SiteFolder);
const floor = await serve(floorFolder);
const browser = await launchBrowser();

// Milliseconds from the start of navigation: for the game, until the boards
// are wired to it and the first game is set up; for the floor, until its load
// event has run, all pictures in.
async function measure(url, ready) {
    const page = await browser.newPage();
    await page.setCacheEnabled(false);
    await page.goto(url, {waitUntil: 'load'});
    const time = await page.waitForFunction(ready, {polling: 'raf'}).then((handle) => handle.jsonValue());
    await page.close();
    return time;
}
const gameReady = () => {
    const mark = performance.getEntriesByName('boards-ready')[0];
    const load = performance.getEntriesByType('navigation')[0].loadEventEnd;
    return mark && load ? Math.max(mark.startTime, load) : false;
};
const floorReady = () => performance.getEntriesByType('navigation')[0].loadEventEnd || false;

// One run of each first, to warm up the browser itself; not counted.
await measure(game.url, gameReady);
await measure(floor.url, floorReady);
const times = {game: [], floor: []};
for (let run = 0; run < runs; ++run) {
    times.game.push(await measure(game.url, gameReady));
    times.floor.push(await measure(floor.url, floorReady));
}
await browser.close();
await game.close();
await floor.close();
await rm(floorFolder, {recursive: true, force: true});

const gameMedian = median(times.game);
const floorMedian = median(times.floor);
console.log(`runs                 ${runs} of each, interleaved, after one warm-up each`);
console.log(`boards take presses  ${gameMedian.toFixed(1)} ms (median; ${Math.min(...times.game).toFixed(1)}..${Math.max(...times.game).toFixed(1)})`);
console.log(`static floor         ${floorMedian.toFixed(1)} ms (median; ${Math.min(...times.floor).toFixed(1)}..${Math.max(...times.floor).toFixed(1)})`);
console.log(`ratio                ${(gameMedian / floorMedian).toFixed(2)}`);
