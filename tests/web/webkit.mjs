// WebKitGTK for the page's tests: Debian's WebKitWebDriver with a bare
// browser of our own (webkit_browser.py) on an X server of its own, driven
// over classic WebDriver (plain HTTP), behind the few calls of puppeteer's
// Browser and Page that the tests make. What WebDriver cannot do (touch, the DevTools protocol, events of the
// console) throws, and the tests that need it skip WebKitGTK.
import assert from 'node:assert/strict';
import {spawn} from 'node:child_process';
import {writeFile} from 'node:fs/promises';
import {createServer} from 'node:net';
import {fileURLToPath} from 'node:url';
import {deflateSync, inflateSync} from 'node:zlib';

// An X server on a display of its own, which it names on a pipe once it
// takes clients; large enough for every window the tests open.
async function startX() {
    const server = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '2048x1600x24', '-nolisten', 'tcp'], {
        stdio: ['ignore', 'ignore', 'pipe', 'pipe'],
    });
    let errors = '';
    server.stderr.on('data', (chunk) => {
        errors += chunk;
    });
    const display = await new Promise((resolve, reject) => {
        let text = '';
        server.stdio[3].on('data', (chunk) => {
            text += chunk;
            if (text.includes('\n')) {
                resolve(`:${text.trim()}`);
            }
        });
        server.on('exit', (code) => reject(new Error(`Xvfb ended with ${code}: ${errors}`)));
        server.on('error', reject);
    });
    endsWithTests(server);
    return {display, close: () => stop(server)};
}

// A test run that ends without closing its browser leaves no server behind.
function endsWithTests(child) {
    process.once('exit', () => child.kill('SIGTERM'));
}

function stop(child) {
    if (child.exitCode !== null || child.signalCode !== null) {
        return Promise.resolve();
    }
    return new Promise((resolve) => {
        child.on('exit', resolve);
        child.kill('SIGTERM');
    });
}

function freePort() {
    return new Promise((resolve, reject) => {
        const server = createServer();
        server.listen(0, '127.0.0.1', () => {
            const {port} = server.address();
            server.close(() => resolve(port));
        });
        server.on('error', reject);
    });
}

// The WebDriver keys for puppeteer's names of them.
const Keys = {
    Escape: '\uE00C', Enter: '\uE007', Tab: '\uE004', ' ': ' ', Space: ' ', Shift: '\uE008',
    ArrowLeft: '\uE012', ArrowUp: '\uE013', ArrowRight: '\uE014', ArrowDown: '\uE015',
};
const Buttons = {left: 0, middle: 1, right: 2};

const ElementKey = 'element-6066-11e4-a52e-4f735466cecf';

class Session {
    constructor(url) {
        this.url = url;
        this.id = null;
    }

    async send(method, path, body) {
        const response = await fetch(`${this.url}/session${this.id ? `/${this.id}` : ''}${path}`, {
            method,
            headers: {'Content-Type': 'application/json'},
            body: body === undefined ? undefined : JSON.stringify(body),
        });
        const answer = await response.json();
        if (!response.ok) {
            throw new Error(`WebDriver ${method} ${path}: ${answer.value?.error}: ${answer.value?.message}`);
        }
        return answer.value;
    }
}

// The browser WebKitWebDriver starts: a bare window round a web view.
const Browser = fileURLToPath(new URL('webkit_browser.py', import.meta.url));

// With dark true, the browser asks pages for the dark scheme.
export async function launchWebKit({dark = false} = {}) {
    const x = await startX();
    const port = await freePort();
    // The browser's languages follow its locale: under C.UTF-8 it names "C".
    const driver = spawn('WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'], {
        stdio: ['ignore', 'ignore', 'pipe'],
        env: {...process.env, DISPLAY: x.display, LANG: 'C.UTF-8', LC_ALL: 'C.UTF-8', LANGUAGE: ''},
    });
    endsWithTests(driver);
    let errors = '';
    driver.stderr.on('data', (chunk) => {
        errors += chunk;
    });
    const session = new Session(`http://127.0.0.1:${port}`);
    try {
        for (let tries = 0; ; ++tries) {
            try {
                const {ready} = await (await fetch(`${session.url}/status`)).json().then((answer) => answer.value);
                if (ready) {
                    break;
                }
            } catch (error) {
                if (tries > 100) {
                    throw new Error(`WebKitWebDriver does not answer: ${errors || error.message}`);
                }
            }
            await new Promise((resolve) => setTimeout(resolve, 50));
        }
        const {sessionId} = await session.send('POST', '', {capabilities: {alwaysMatch: {
            'webkitgtk:browserOptions': {binary: Browser, args: ['--automation', ...(dark ? ['--dark'] : [])]},
        }}});
        session.id = sessionId;
        await session.send('POST', '/timeouts', {script: 60000});
    } catch (error) {
        await stop(driver);
        await x.close();
        throw error;
    }
    return new WebKitBrowser(session, async () => {
        await session.send('DELETE', '').catch(() => {});
        await stop(driver);
        await x.close();
    });
}

class WebKitBrowser {
    constructor(session, close) {
        this.session = session;
        this.closeAll = close;
        this.current = null;
        this.firstWindowTaken = false;
    }

    async newPage() {
        let handle;
        if (!this.firstWindowTaken) {
            this.firstWindowTaken = true;
            handle = await this.session.send('GET', '/window');
        } else {
            ({handle} = await this.session.send('POST', '/window/new', {type: 'window'}));
        }
        const page = new WebKitPage(this, handle);
        await page.setViewport({width: 657, height: 443});
        return page;
    }

    // Commands go to the current window: the page's own first.
    async on(handle) {
        if (this.current !== handle) {
            await this.session.send('POST', '/window', {handle});
            this.current = handle;
        }
        return this.session;
    }

    async userAgent() {
        const page = await this.newPage();
        const agent = await page.evaluate(() => navigator.userAgent);
        await page.close();
        return agent;
    }

    async close() {
        await this.closeAll();
    }
}

class WebKitElement {
    constructor(page, reference) {
        this.page = page;
        this.reference = reference;
    }

    async screenshot({encoding, clip} = {}) {
        assert.equal(encoding, 'base64', 'WebKitGTK gives screenshots as base64 only');
        assert.equal(clip, undefined, 'WebKitGTK crops no screenshot of an element');
        const session = await this.page.session();
        return session.send('GET', `/element/${this.reference}/screenshot`);
    }

    async click() {
        const session = await this.page.session();
        await session.send('POST', `/element/${this.reference}/click`, {});
    }
}

class WebKitPage {
    constructor(browser, handle) {
        this.browserOf = browser;
        this.handle = handle;
        this.newDocument = [];
        this.size = null;
        this.mouse = {
            click: (x, y, options) => this.clickAt(x, y, options),
        };
        this.keyboard = {
            press: (key) => this.press(key),
        };
    }

    session() {
        return this.browserOf.on(this.handle);
    }

    browser() {
        return this.browserOf;
    }

    // WebDriver sees no console and no page errors.
    on() {}

    // Run once each document has loaded: WebDriver has no earlier moment.
    async evaluateOnNewDocument(script) {
        this.newDocument.push(script);
    }

    async afterLoad() {
        for (const script of this.newDocument) {
            await this.evaluate(script);
        }
    }

    async goto(url) {
        const session = await this.session();
        await session.send('POST', '/url', {url});
        await this.afterLoad();
    }

    async reload() {
        const session = await this.session();
        await session.send('POST', '/refresh', {});
        await this.afterLoad();
    }

    async goBack() {
        const session = await this.session();
        await session.send('POST', '/back', {});
    }

    // A function of the page, its arguments and result as JSON; a promise is
    // waited for.
    async run(source, args) {
        const session = await this.session();
        const script = `const done = arguments[arguments.length - 1];
            const args = Array.prototype.slice.call(arguments, 0, -1);
            Promise.resolve().then(() => (${source}).apply(null, args)).then(
                (value) => done({value: value === undefined ? null : value}),
                (error) => done({error: String(error && error.stack || error)}));`;
        const answer = await session.send('POST', '/execute/async', {script, args});
        if (answer.error !== undefined) {
            throw new Error(`in the page: ${answer.error}`);
        }
        return answer.value;
    }

    evaluate(fn, ...args) {
        return this.run(typeof fn === 'function' ? fn.toString() : `() => (${fn})`, args);
    }

    $eval(selector, fn, ...args) {
        return this.run(`(selector, ...args) => {
            const element = document.querySelector(selector);
            if (element === null) {
                throw new Error('no element matches ' + selector);
            }
            return (${fn})(element, ...args);
        }`, [selector, ...args]);
    }

    async $(selector) {
        const session = await this.session();
        try {
            const found = await session.send('POST', '/element', {using: 'css selector', value: selector});
            return new WebKitElement(this, found[ElementKey]);
        } catch {
            return null;
        }
    }

    async waitForFunction(fn, {timeout = 30000} = {}) {
        const until = Date.now() + timeout;
        for (;;) {
            const value = await this.evaluate(fn);
            if (value) {
                return value;
            }
            if (Date.now() > until) {
                throw new Error(`Waiting failed: ${timeout}ms exceeded`);
            }
            await new Promise((resolve) => setTimeout(resolve, 50));
        }
    }

    async click(selector) {
        const element = await this.$(selector);
        assert.ok(element, `no element matches ${selector}`);
        await element.click();
    }

    async focus(selector) {
        await this.$eval(selector, (element) => element.focus());
    }

    async actions(actions) {
        const session = await this.session();
        await session.send('POST', '/actions', {actions});
        await session.send('DELETE', '/actions');
    }

    async clickAt(x, y, {button = 'left', count = 1} = {}) {
        const which = Buttons[button];
        const presses = Array.from({length: count}, () => [
            {type: 'pointerDown', button: which}, {type: 'pointerUp', button: which}]).flat();
        await this.actions([{
            type: 'pointer', id: 'mouse', parameters: {pointerType: 'mouse'},
            actions: [{type: 'pointerMove', origin: 'viewport', x: Math.round(x), y: Math.round(y), duration: 0},
                      ...presses],
        }]);
    }

    async press(key) {
        const value = Keys[key] ?? key;
        assert.equal([...value].length, 1, `no WebDriver key for ${key}`);
        await this.actions([{type: 'key', id: 'keyboard', actions: [{type: 'keyDown', value}, {type: 'keyUp', value}]}]);
    }

    get touchscreen() {
        throw new Error('WebKitGTK takes no touch over WebDriver');
    }

    createCDPSession() {
        throw new Error('WebKitGTK has no DevTools protocol');
    }

    // The window sized so that its view is the viewport's size; the density
    // and touch of a phone are not WebKitGTK's to emulate.
    async setViewport({width, height}) {
        const session = await this.session();
        let rect = {width, height};
        for (let tries = 0; tries < 4; ++tries) {
            await session.send('POST', '/window/rect', {x: 0, y: 0, ...rect});
            const inner = await this.evaluate(() => ({width: innerWidth, height: innerHeight}));
            if (inner.width === width && inner.height === height) {
                this.size = {width, height};
                return;
            }
            rect = {width: rect.width + width - inner.width, height: rect.height + height - inner.height};
        }
        throw new Error(`WebKitGTK cannot show a view of ${width} x ${height}`);
    }

    viewport() {
        return this.size;
    }

    async screenshot({encoding, clip, path} = {}) {
        const session = await this.session();
        let shot = await session.send('GET', '/screenshot');
        if (clip) {
            shot = cropPng(Buffer.from(shot, 'base64'), clip).toString('base64');
        }
        if (path) {
            await writeFile(path, Buffer.from(shot, 'base64'));
        }
        return encoding === 'base64' ? shot : Buffer.from(shot, 'base64');
    }

    async close() {
        const session = await this.session();
        // Whatever window is left becomes the current one: a new window is
        // opened from a current one.
        const left = await session.send('DELETE', '/window');
        this.browserOf.current = null;
        if (left.length > 0) {
            await this.browserOf.on(left[0]);
        }
    }
}

// A box of a PNG of 8-bit RGB or RGBA, as a PNG of its own.
function cropPng(png, {x, y, width, height}) {
    assert.equal(png.readUInt32BE(12), 0x49484452, 'a PNG begins with its header');
    const fullWidth = png.readUInt32BE(16);
    const depth = png[24];
    const type = png[25];
    assert.ok(depth === 8 && (type === 2 || type === 6) && png[28] === 0, 'an 8-bit RGB(A) PNG, not interlaced');
    const channels = type === 6 ? 4 : 3;
    const parts = [];
    for (let at = 8; at < png.length;) {
        const length = png.readUInt32BE(at);
        if (png.toString('latin1', at + 4, at + 8) === 'IDAT') {
            parts.push(png.subarray(at + 8, at + 8 + length));
        }
        at += 12 + length;
    }
    const raw = inflateSync(Buffer.concat(parts));
    const stride = fullWidth * channels;
    const rows = [];
    let previous = Buffer.alloc(stride);
    for (let row = 0, at = 0; at < raw.length; ++row, at += stride + 1) {
        const filter = raw[at];
        const line = Buffer.from(raw.subarray(at + 1, at + 1 + stride));
        for (let i = 0; i < stride; ++i) {
            const left = i >= channels ? line[i - channels] : 0;
            const up = previous[i];
            const corner = i >= channels ? previous[i - channels] : 0;
            const guess = left + up - corner;
            const paeth = [left, up, corner].reduce((best, value) =>
                Math.abs(guess - value) < Math.abs(guess - best) ? value : best);
            line[i] = (line[i] + [0, left, up, (left + up) >> 1, paeth][filter]) & 0xff;
        }
        rows.push(line);
        previous = line;
    }
    const [left, top] = [Math.round(x), Math.round(y)];
    const out = [];
    for (let row = top; row < top + Math.round(height); ++row) {
        out.push(Buffer.from([0]), rows[row].subarray(left * channels, (left + Math.round(width)) * channels));
    }
    const chunk = (name, data) => {
        const head = Buffer.alloc(8);
        head.writeUInt32BE(data.length);
        head.write(name, 4, 'latin1');
        const tail = Buffer.alloc(4);
        tail.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])));
        return Buffer.concat([head, data, tail]);
    };
    const header = Buffer.alloc(13);
    header.writeUInt32BE(Math.round(width));
    header.writeUInt32BE(Math.round(height), 4);
    header[8] = 8;
    header[9] = type;
    return Buffer.concat([png.subarray(0, 8), chunk('IHDR', header), chunk('IDAT', deflateSync(Buffer.concat(out))),
                          chunk('IEND', Buffer.alloc(0))]);
}

function crc32(bytes) {
    let crc = 0xffffffff;
    for (const byte of bytes) {
        crc ^= byte;
        for (let k = 0; k < 8; ++k) {
            crc = crc & 1 ? (crc >>> 1) ^ 0xedb88320 : crc >>> 1;
        }
    }
    return (crc ^ 0xffffffff) >>> 0;
}
