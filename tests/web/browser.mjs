// Headless Chromium for the page's tests and figures: the machine's own
// browser, never a downloaded one, with a fresh profile each time. It asks
// for Japanese pages, as a Japanese player's browser does, unless told
// otherwise: the page follows the browser's languages.
import {mkdtemp, rm} from 'node:fs/promises';
import {existsSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {delimiter, join} from 'node:path';
import puppeteer from 'puppeteer-core';

// CHROMIUM names the browser; otherwise the first chromium on PATH.
export function findChromium() {
    const named = process.env.CHROMIUM;
    if (named) {
        return named;
    }
    for (const folder of (process.env.PATH ?? '').split(delimiter)) {
        for (const name of ['chromium', 'chromium-browser']) {
            const candidate = join(folder, name);
            if (folder && existsSync(candidate)) {
                return candidate;
            }
        }
    }
    throw new Error('No chromium on PATH; install it or set CHROMIUM to the browser');
}

export async function launchBrowser({languages = ['ja']} = {}) {
    const profile = await mkdtemp(join(tmpdir(), 'zanporu-chromium-'));
    const args = [
        '--disable-gpu',
        '--no-first-run',
        '--disable-background-networking',
        '--disable-component-update',
        '--disable-sync',
        '--font-render-hinting=none',
        `--accept-lang=${languages.join(',')}`,
        `--user-data-dir=${profile}`,
    ];
    // Chromium's sandbox refuses to start as root.
    if (process.getuid?.() === 0) {
        args.push('--no-sandbox');
    }
    const browser = await puppeteer.launch({
        executablePath: findChromium(),
        headless: true,
        args,
        defaultViewport: {width: 657, height: 443, deviceScaleFactor: 1},
    });
    const close = browser.close.bind(browser);
    browser.close = async () => {
        await close();
        await rm(profile, {recursive: true, force: true});
    };
    return browser;
}
