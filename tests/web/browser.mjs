// The browser for the page's tests and figures: the machine's own headless
// Chromium (over the DevTools protocol), Firefox ESR (over WebDriver BiDi) or
// WebKitGTK (over classic WebDriver, on an X server of its own: webkit.mjs),
// never a downloaded one, with a fresh profile each time. ZANPORU_BROWSER
// chooses: "chromium" (the default), "firefox" or "webkit". It asks for Japanese pages,
// as a Japanese player's browser does, unless told otherwise: the page
// follows the browser's languages.
import {mkdir, mkdtemp, rm, writeFile} from 'node:fs/promises';
import {existsSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {delimiter, join} from 'node:path';
import puppeteer from 'puppeteer-core';
import {launchWebKit} from './webkit.mjs';

export const BrowserName = process.env.ZANPORU_BROWSER ?? 'chromium';
export const InFirefox = BrowserName === 'firefox';
export const InWebKit = BrowserName === 'webkit';

// The first of the names on PATH; `variable` names the browser instead.
function findOnPath(variable, names) {
    const named = process.env[variable];
    if (named) {
        return named;
    }
    for (const folder of (process.env.PATH ?? '').split(delimiter)) {
        for (const name of names) {
            const candidate = join(folder, name);
            if (folder && existsSync(candidate)) {
                return candidate;
            }
        }
    }
    throw new Error(`No ${names[0]} on PATH; install it or set ${variable} to the browser`);
}

export function findChromium() {
    return findOnPath('CHROMIUM', ['chromium', 'chromium-browser']);
}

export function findFirefox() {
    return findOnPath('FIREFOX', ['firefox-esr', 'firefox']);
}

const defaultViewport = {width: 657, height: 443, deviceScaleFactor: 1};

async function launchChromium(profile, {languages, chromiumPreferences, acceptInsecureCerts}) {
    if (chromiumPreferences) {
        await mkdir(join(profile, 'Default'));
        await writeFile(join(profile, 'Default', 'Preferences'), JSON.stringify(chromiumPreferences));
    }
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
    return puppeteer.launch({executablePath: findChromium(), headless: true, args, defaultViewport, acceptInsecureCerts});
}

async function launchFirefox(profile, {javascript, languages, prefs, acceptInsecureCerts}) {
    return puppeteer.launch({
        browser: 'firefox',
        protocol: 'webDriverBiDi',
        executablePath: findFirefox(),
        headless: true,
        userDataDir: profile,
        defaultViewport,
        acceptInsecureCerts,
        extraPrefsFirefox: {
            // No updates, telemetry or first-run pages asking the network.
            'app.update.enabled': false,
            'browser.shell.checkDefaultBrowser': false,
            'datareporting.policy.dataSubmissionEnabled': false,
            'toolkit.telemetry.enabled': false,
            'network.captive-portal-service.enabled': false,
            'network.connectivity-service.enabled': false,
            // Service workers on the loopback address over plain http.
            'dom.serviceWorkers.testing.enabled': true,
            // Off for the whole browser: WebDriver BiDi cannot turn it off for a page.
            'javascript.enabled': javascript,
            // What navigator.languages lists.
            'intl.accept_languages': languages.join(','),
            ...prefs,
        },
    });
}

// With javascript false the pages run no script of their own (in Chromium a
// page can also be told so; Firefox knows it only for the whole browser).
// Firefox takes further preferences of its own in prefs, Chromium in
// chromiumPreferences (its profile's Preferences file).
// WebKitGTK takes the dark scheme for the whole browser, with dark true.
// With acceptInsecureCerts, Chromium and Firefox take a site's certificate
// that no authority signed (the tests' own, made for the loopback address).
export async function launchBrowser({javascript = true, languages = ['ja'], prefs = {}, chromiumPreferences, dark,
                                     acceptInsecureCerts = false} = {}) {
    // WebKitGTK's languages follow its locale, C: Japanese to the page.
    if (InWebKit) {
        return launchWebKit({dark});
    }
    const profile = await mkdtemp(join(tmpdir(), `zanporu-${BrowserName}-`));
    const browser = InFirefox ? await launchFirefox(profile, {javascript, languages, prefs, acceptInsecureCerts})
        : await launchChromium(profile, {languages, chromiumPreferences, acceptInsecureCerts});
    const close = browser.close.bind(browser);
    browser.close = async () => {
        await close();
        await rm(profile, {recursive: true, force: true});
    };
    return browser;
}
