// The desktop program hosting a game on a virtual display of its own, its
// window pressed with xdotool where it draws its cells: for the page's tests
// and figures against the real host.
import assert from 'node:assert/strict';
import {execFileSync, spawn} from 'node:child_process';

const Step = 30000; // ms for the host's window to come up under load
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Xvfb on a display it picks itself: {xvfb, display}.
export async function startXvfb() {
    const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1024x768x24', '-nolisten', 'tcp'],
                       {stdio: ['ignore', 'ignore', 'inherit', 'pipe']});
    const display = await new Promise((resolve, reject) => {
        let text = '';
        xvfb.stdio[3].on('data', (chunk) => {
            text += chunk;
            if (text.endsWith('\n')) {
                resolve(`:${text.trim()}`);
            }
        });
        xvfb.on('exit', () => reject(new Error('Xvfb did not start')));
    });
    return {xvfb, display};
}

export class DesktopHost {
    static async start({program, address, site, display}) {
        const host = new DesktopHost();
        host.display = display;
        // Without a site, the program finds the page where it looks by itself.
        const siteOption = site ? ['--site', site] : [];
        host.process = spawn(program, ['--host', '--address', address, ...siteOption], {
            env: {...process.env, DISPLAY: display, QT_QPA_PLATFORM: 'xcb', LANG: 'C.UTF-8'},
            stdio: ['ignore', 'pipe', 'inherit'],
        });
        host.link = await new Promise((resolve, reject) => {
            let text = '';
            host.process.stdout.on('data', (chunk) => {
                text += chunk;
                if (text.includes('\n')) {
                    resolve(text.split('\n')[0]);
                }
            });
            host.process.on('exit', (code) => reject(new Error(`the host ended with ${code}`)));
        });
        host.window = await host.waitForWindow('ザンポル');
        host.xdotool('windowmove', '--sync', host.window, '0', '0');
        return host;
    }

    xdotool(...args) {
        return execFileSync('xdotool', args, {env: {...process.env, DISPLAY: this.display}, encoding: 'utf8'});
    }

    windows(title) {
        try {
            return this.xdotool('search', '--onlyvisible', '--pid', String(this.process.pid), '--name', `^${title}$`)
                .split('\n').filter(Boolean);
        } catch {
            return []; // xdotool fails when it finds none
        }
    }

    async waitForWindow(title) {
        const deadline = Date.now() + Step;
        while (Date.now() < deadline) {
            const [found] = this.windows(title);
            if (found) {
                return found;
            }
            await sleep(50);
        }
        assert.fail(`the host's window ${title} did not appear`);
    }

    // A press on a cell where the window draws it: the left board's grid at
    // (48, 40), the right one's at (368, 168), cells 40 pixels apart.
    click(board, index) {
        const [x, y] = board === 'left' ? [48, 40] : [368, 168];
        const column = Math.floor(index / 6);
        const row = index % 6;
        this.xdotool('mousemove', '--sync', String(x + 40 * column + 20), String(y + 40 * row + 20), 'click', '1');
    }

    stop() {
        this.process.kill();
    }
}

