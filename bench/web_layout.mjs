// Figures for the page on every screen the layout tests know: the
// arrangement, and in each phase of a game against the computer (placing the
// ships, the battle, its end) the cells of the board that takes presses and
// of the other one, and the smallest text of the play area and of the
// settings dialog, all as drawn, in CSS pixels. Prints a Markdown table.
//   node bench/web_layout.mjs   (after the web build; ZANPORU_BROWSER=firefox
//                                for Firefox)
import {Referee} from '../tests/web/referee.mjs';
import {ScreenPage, Screens, startSite} from '../tests/web/screens.mjs';

const site = await startSite();
const round = (value) => value.toFixed(1);

// The smallest cell of each board and the smallest text among the controls
// named, as drawn.
function drawn(page, ids) {
    return page.evaluate((ids) => {
        const root = document.documentElement;
        const cell = (board) => Math.min(...[...document.querySelectorAll(`#${board} .cell`)]
            .map((element) => element.getBoundingClientRect().width));
        const text = Math.min(...ids.map((id) => document.querySelector(id)).filter((element) =>
            element.getClientRects().length > 0).map((element) =>
            parseFloat(getComputedStyle(element).fontSize) * element.getBoundingClientRect().width / element.offsetWidth));
        return {
            arrangement: ['side', 'column'].find((name) => root.classList.contains(name)) ?? 'twin',
            left: cell('Picture1'), right: cell('Picture2'), text,
        };
    }, ids);
}

const playArea = ['#Label_R', '#Label_L', '#StartBtn', '#SetBtn'];
const dialog = ['#DialogCaption', '#Frame2 legend', '#TwoPlayerOpt_0', '#TwoPlayerOpt_1', '#OKBtn'];
console.log('| screen | arrangement | placing: cells, own board / other | battle: cells, enemy board / own | end: cells, left / right | smallest text, play area | smallest text, dialog |');
console.log('|---|---|---|---|---|---|---|');
for (const screen of Screens) {
    const game = await ScreenPage.open(site, {viewport: screen.viewport});
    const placing = await drawn(game.page, playArea);
    const referee = new Referee(false);
    for (const index of [0, 14, 35]) {
        await game.play(referee, 'right', index);
    }
    const battle = await drawn(game.page, playArea);
    await game.fireToTheEnd(referee, Array.from({length: 36}, (_, index) => index));
    const end = await drawn(game.page, playArea);
    await game.page.$eval('#SetBtn', (button) => button.scrollIntoView({block: 'center'}));
    await game.click('SetBtn');
    const settings = await drawn(game.page, dialog);
    await game.page.keyboard.press('Escape');
    const text = Math.min(placing.text, battle.text, end.text);
    console.log(`| ${screen.name} | ${placing.arrangement} | ${round(placing.right)} / ${round(placing.left)} | ` +
        `${round(battle.left)} / ${round(battle.right)} | ${round(end.left)} / ${round(end.right)} | ${round(text)} | ${round(settings.text)} |`);
    await game.close();
}
await site.close();
