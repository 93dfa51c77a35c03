// The page audited by axe-core in each phase of a game and with the dialog
// open: no violation of any rule it runs by default.
import assert from 'node:assert/strict';
import {readFile} from 'node:fs/promises';
import {createRequire} from 'node:module';
import {after, before, test} from 'node:test';
import {GamePage, startSite} from './site.mjs';
import {Referee} from './referee.mjs';

const axeSource = await readFile(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

let site;
before(async () => {
    site = await startSite();
});
after(async () => {
    await site?.close();
});

// Each rule broken, with the elements that break it.
async function violations(game) {
    await game.page.evaluate(axeSource);
    return game.page.evaluate(async () => {
        const {violations} = await window.axe.run(document, {resultTypes: ['violations']});
        return violations.map((violation) => `${violation.id}: ${violation.nodes.map((node) => node.target.join(' ')).join(', ')}`);
    });
}

// Each step leads from the state before it to the next one audited.
const states = [
    {name: 'at the start', step: async () => {}},
    {name: 'with two ships placed', step: (game, referee) => game.play(referee, 'right', 3).then(() => game.play(referee, 'right', 20))},
    {name: 'in battle', step: async (game, referee) => {
        await game.play(referee, 'right', 33);
        await game.fireToTheEnd(referee, [0, 7], {toTheEnd: false});
    }},
    {name: 'at the end', step: (game, referee) => game.fireToTheEnd(referee, Array.from({length: 36}, (_, index) => index).filter((index) => ![0, 7].includes(index)))},
    {name: 'with the dialog open', step: (game) => game.click('SetBtn')},
];

test('axe finds nothing at any step of a game', async () => {
    const game = await GamePage.open(site);
    const referee = new Referee(false);
    const found = {};
    for (const {name, step} of states) {
        await step(game, referee);
        found[name] = await violations(game);
    }
    assert.deepEqual(found, Object.fromEntries(states.map(({name}) => [name, []])));
    await game.closeDialog('button');
    await game.close();
});
