// Lighthouse's audits of the page as web/serve.mjs serves it, in the machine's
// own chromium, for a phone and for a desktop: the score of every category,
// any audit that fell short, and the bytes that went over the wire.
//   node bench/lighthouse.mjs            (after the web build and `npm ci`)
import lighthouse from 'lighthouse';
import desktopConfig from 'lighthouse/core/config/desktop-config.js';
import {launch} from 'chrome-launcher';
import {serve} from '../web/serve.mjs';
import {findChromium} from '../tests/web/browser.mjs';
import {SiteFolder} from '../tests/web/site.mjs';

const server = await serve(SiteFolder);
const flags = ['--headless=new', '--disable-gpu', '--no-first-run', '--disable-background-networking',
               '--disable-component-update', '--disable-sync'];
// Chromium's sandbox refuses to start as root.
if (process.getuid?.() === 0) {
    flags.push('--no-sandbox');
}

for (const [form, config] of [['mobile', undefined], ['desktop', desktopConfig]]) {
    const chrome = await launch({chromePath: findChromium(), chromeFlags: flags});
    try {
        const {lhr} = await lighthouse(server.url, {port: chrome.port, output: 'json', logLevel: 'error'}, config);
        const scores = Object.values(lhr.categories).map((category) =>
            `${category.title} ${Math.round(category.score * 100)}`);
        console.log(`${form}: ${scores.join(', ')}`);
        for (const category of Object.values(lhr.categories)) {
            for (const {id} of category.auditRefs) {
                const audit = lhr.audits[id];
                if (audit.score !== null && audit.score < 1 && audit.scoreDisplayMode !== 'informative' &&
                    audit.scoreDisplayMode !== 'manual' && audit.scoreDisplayMode !== 'notApplicable') {
                    console.log(`  ${category.title}: ${id} ${audit.score} ${audit.displayValue ?? ''}`);
                }
            }
        }
        const requests = lhr.audits['network-requests'].details.items;
        const wire = requests.reduce((sum, item) => sum + item.transferSize, 0);
        const files = requests.reduce((sum, item) => sum + item.resourceSize, 0);
        console.log(`  ${requests.length} requests, ${wire} bytes over the wire for ${files} bytes of files` +
                    ` (${(wire / 1024).toFixed(1)} of ${(files / 1024).toFixed(1)} KiB)`);
        for (const id of ['first-contentful-paint', 'largest-contentful-paint', 'total-blocking-time', 'cumulative-layout-shift']) {
            console.log(`  ${lhr.audits[id].title}: ${lhr.audits[id].displayValue}`);
        }
    } finally {
        await chrome.kill();
    }
}
await server.close();
