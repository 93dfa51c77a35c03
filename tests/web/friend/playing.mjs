// "Play with a friend": two browsers, each with a profile of its own, play a
// whole game through the real relay by the link the first page shows: once
// through `zanporu-relay --site` on one port, once through HAProxy with TLS
// in front of three relays, the relay that holds the room stopped in the
// middle of the battle. At the end both fleets have been opened and checked
// (the winner is named only once the loser's fleet is, and the loser sees
// the winner's unhit ships as the winner's reveal opened them), and neither
// page keeps anything.
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {mkdtemp, readdir, rm} from 'node:fs/promises';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {after, before, describe, test} from 'node:test';
import {GamePage, SiteFolder} from '../site.mjs';
import {launchBrowser} from '../browser.mjs';
import {startRelay, startRelayFarm} from './relays.mjs';
import {serve} from '../../../web/serve.mjs';

const YouWin = 'あなたの勝利 ！！';
const OtherSideWins = '相手の勝利 T_T';
const Link = /^(https?:\/\/127\.0\.0\.1:\d+\/)#r=([0-9a-f]{32})&k=([0-9a-f]{32})&s=([0-9a-f]{64})$/;

// The host's ships, the guest's, and the battle: the host fires first in the
// first game and sinks the guest's three ships with its odd shots; the
// guest's shots all go into the water.
const HostFleet = [0, 7, 14];
const GuestFleet = [21, 28, 35];
const Battle = [
    ['host', 21, 'hit'], ['guest', 3, 'miss'],
    ['host', 1, 'miss'], ['guest', 4, 'miss'],
    ['host', 28, 'hit'], ['guest', 5, 'miss'],
    ['host', 2, 'miss'], ['guest', 6, 'miss'],
    ['host', 35, 'hit'],
];

const cellId = (board, index) => `${board === 'left' ? 'img_b1_' : 'img_b2_'}${index}`;

// Two players' browsers, one profile each, as on two devices.
async function twoBrowsers(options = {}) {
    return Promise.all([launchBrowser(options), launchBrowser(options)]);
}

async function openPage(browser, url) {
    const files = new Set(await readdir(SiteFolder));
    const game = await GamePage.open({browser, server: {url}, files});
    await game.page.setViewport({width: 800, height: 600});
    return game;
}

// Waits until the cell takes a press, presses it, and waits until it shows
// what it must on this page.
async function pressCell(game, board, index, shows) {
    const id = cellId(board, index);
    await game.page.waitForFunction((id) => {
        const cell = document.getElementById(id);
        return cell !== null && cell.getAttribute('aria-disabled') === 'false' && cell.dataset.locked === 'false';
    }, {}, id);
    await game.page.click(`#${id}`);
    await shown(game, board, index, shows);
}

function shown(game, board, index, picture) {
    return game.page.waitForFunction((id, picture) => document.getElementById(id)?.dataset.picture === picture,
                                     {}, cellId(board, index), picture);
}

// The QR code as a phone's camera would see it on the screen, read back by
// Debian's zbarimg.
async function readCode(game) {
    const folder = await mkdtemp(join(tmpdir(), 'zanporu-code-'));
    try {
        const shot = join(folder, 'code.png');
        // The screen with the code in view, as the player holds it up to the
        // friend's camera.
        await game.page.evaluate(() => document.getElementById('FriendCode').scrollIntoView({block: 'center'}));
        await game.page.screenshot({path: shot});
        return execFileSync('zbarimg', ['--quiet', '--raw', shot], {encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore']}).trim();
    } finally {
        await rm(folder, {recursive: true, force: true});
    }
}

// The host offers a room: the link it shows, with its QR code drawn.
async function offerRoom(host, site) {
    await host.page.waitForSelector('#FriendBtn', {visible: true});
    await host.page.click('#FriendBtn');
    await host.page.waitForFunction(() => document.getElementById('FriendLink').value !== '' &&
        !document.getElementById('FriendCode').hidden);
    const link = await host.page.$eval('#FriendLink', (input) => input.value);
    const parts = Link.exec(link);
    assert.ok(parts, `a friend's link: ${link}`);
    assert.equal(parts[1], site, 'the link opens the page of the site that made the room');
    assert.equal(await readCode(host), link, 'the QR code reads as the link');
    return link;
}

async function place(game, fleet) {
    for (const index of fleet) {
        await pressCell(game, 'right', index, 'ship');
    }
}

async function fire(players, [who, index, outcome]) {
    const target = who === 'host' ? players.guest : players.host;
    await pressCell(players[who], 'left', index, outcome);
    await shown(target, 'right', index, outcome);
}

async function labels(game) {
    return game.page.evaluate(() => [document.getElementById('Label_L').textContent,
                                     document.getElementById('Label_R').textContent]);
}

// The end of the game on both screens: each named the winner only after
// checking the other's reveal; the guest sees the host's ships that were
// never hit; nothing is kept by either page.
async function expectVerifiedEnd(players) {
    await players.host.page.waitForFunction((text) =>
        [...document.querySelectorAll('.label')].some((label) => label.textContent === text), {}, YouWin);
    await players.guest.page.waitForFunction((text) =>
        [...document.querySelectorAll('.label')].some((label) => label.textContent === text), {}, OtherSideWins);
    for (const index of HostFleet) {
        await shown(players.guest, 'left', index, 'ship');
    }
    for (const game of [players.host, players.guest]) {
        const kept = await game.page.evaluate(() => ({
            session: sessionStorage.length, local: localStorage.length, cookies: document.cookie,
        }));
        assert.deepEqual(kept, {session: 0, local: 0, cookies: ''}, 'nothing is kept after the game');
    }
}

// With midBattle, something happens to the connection after two shots of
// each side; the next shot must still land, and within `resumesWithin` ms.
async function playWholeGame(players, {midBattle = null, resumesWithin = 0} = {}) {
    await Promise.all([place(players.host, HostFleet), place(players.guest, GuestFleet)]);
    for (const [turn, shot] of Battle.entries()) {
        if (turn === 4 && midBattle !== null) {
            await midBattle();
            const from = Date.now();
            await fire(players, shot);
            const took = Date.now() - from;
            assert.ok(took < resumesWithin, `the game went on ${took} ms after the relay went away`);
            continue;
        }
        await fire(players, shot);
    }
    await expectVerifiedEnd(players);
}

// The page's own problems (script errors, policy violations), less the
// sockets refused while a relay is going away and the balancer has not yet
// taken it out.
async function closeTolerating(game, refused) {
    game.problems = game.problems.filter((problem) => !refused.test(problem));
    await game.close();
}

describe('play with a friend', () => {
    let browsers;
    before(async () => {
        browsers = await twoBrowsers();
    });
    after(async () => {
        await Promise.all(browsers?.map((browser) => browser.close()) ?? []);
    });

    test('offered only where the site has a relay', async () => {
        const relay = await startRelay({site: SiteFolder});
        const plain = await serve(SiteFolder);
        try {
            const onRelay = await openPage(browsers[0], relay.url);
            await onRelay.page.waitForSelector('#FriendBtn', {visible: true});
            // Seen on the first screen, with no scroll, and above the play
            // area, which it covers nowhere.
            const {button, play, screen} = await onRelay.page.evaluate(() => {
                const box = (id) => document.getElementById(id).getBoundingClientRect().toJSON();
                return {button: box('FriendBtn'), play: box('Form1'), screen: innerHeight};
            });
            assert.ok(button.bottom <= screen, `the button's bottom at ${button.bottom}, the screen's at ${screen}`);
            assert.ok(button.bottom <= play.top, `the button's bottom at ${button.bottom}, the play area's top at ${play.top}`);
            await onRelay.close();
            const onPlain = await openPage(browsers[0], plain.url);
            // The probe's answer, a closed socket, comes at once.
            await new Promise((resolve) => setTimeout(resolve, 1000));
            assert.equal(await onPlain.page.$eval('#Friend', (area) => area.hidden), true,
                         'no rooms on a site without a relay');
            await onPlain.close();
        } finally {
            await plain.close();
            await relay.stop();
        }
    });

    test('two browsers play a whole game through zanporu-relay --site by the link', async () => {
        const relay = await startRelay({site: SiteFolder});
        try {
            const host = await openPage(browsers[0], relay.url);
            const link = await offerRoom(host, relay.url);
            const guest = await openPage(browsers[1], link);
            await playWholeGame({host, guest});
            await host.close();
            await guest.close();
        } finally {
            await relay.stop();
        }
    });

    // A phone's browser may reload the tab while its link is sent from
    // another app: the room still waits, under the same link.
    test('the host reloaded before its friend came shows the same link, and the game is played by it', async () => {
        const relay = await startRelay({site: SiteFolder});
        try {
            const host = await openPage(browsers[0], relay.url);
            const link = await offerRoom(host, relay.url);
            await host.page.reload();
            await host.ready();
            await host.page.waitForFunction((link) => document.getElementById('FriendLink').value === link &&
                !document.getElementById('FriendOffer').hidden && !document.getElementById('FriendCode').hidden,
                                            {}, link);
            assert.equal(await readCode(host), link, 'the QR code reads as the same link');
            const guest = await openPage(browsers[1], link);
            await playWholeGame({host, guest});
            await host.close();
            await guest.close();
        } finally {
            await relay.stop();
        }
    });
});

describe('play with a friend behind HAProxy', () => {
    let farm;
    let browsers;
    before(async () => {
        farm = await startRelayFarm(SiteFolder);
        browsers = await twoBrowsers({acceptInsecureCerts: true});
    });
    after(async () => {
        await Promise.all(browsers?.map((browser) => browser.close()) ?? []);
        await farm?.stop();
    });

    test('with TLS and three relays, the room\'s relay stopped mid-game: the game ends on another', async () => {
        const host = await openPage(browsers[0], farm.url);
        const link = await offerRoom(host, farm.url);
        const guest = await openPage(browsers[1], link);
        let stopped = null;
        // Told 1001, both ends connect again at once and meet on another
        // relay as soon as HAProxy has taken the stopped one out (two
        // seconds): long before either would find the other silent (15 s).
        await playWholeGame({host, guest}, {
            midBattle: async () => {
                stopped = await farm.holder();
                await stopped.stop();
            },
            resumesWithin: 10000,
        });
        const now = await farm.holder();
        assert.notEqual(now, stopped, 'the room moved to another relay');
        // Chromium's words for it, and Firefox's.
        const refused = /(WebSocket connection to|can.t establish a connection to the server at) '?wss:\/\/127\.0\.0\.1:\d+\/ws\?room=[0-9a-f]{32}/;
        await closeTolerating(host, refused);
        await closeTolerating(guest, refused);
    });
});
