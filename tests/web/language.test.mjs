// The page in the browser's language: the first of the browser's languages
// that the page speaks, Japanese being its own, English where none is; and
// whole games played in English.
import assert from 'node:assert/strict';
import {after, before, test} from 'node:test';
import {GamePage, startSite} from './site.mjs';
import {Referee} from './referee.mjs';
import {Captions, CellWords, English, EnglishCaptions, Expected} from './texts.mjs';

let site;
before(async () => {
    site = await startSite();
});
after(async () => {
    await site?.close();
});

// The page as a browser that asks for these languages, most wanted first.
function openIn(languages) {
    return GamePage.open(site, {
        beforeLoad: async (page) => {
            const session = await page.target().createCDPSession();
            await session.send('Network.setUserAgentOverride', {
                userAgent: await page.browser().userAgent(),
                acceptLanguage: languages.join(','),
            });
        },
    });
}

// Everything the page says before a move: its language, its captions, its
// first prompt and the words for a cell.
async function whatItSays(game) {
    return game.page.evaluate(() => {
        const text = (id) => document.getElementById(id).textContent;
        const cell = document.getElementById('img_b2_35');
        return {
            languages: navigator.languages,
            lang: document.documentElement.lang,
            title: document.title,
            restart: text('StartBtn'),
            settings: text('SetBtn'),
            dialog: text('DialogCaption'),
            opponent: document.querySelector('#Frame2 legend').textContent,
            computer: text('TwoPlayerOpt_0'),
            player: text('TwoPlayerOpt_1'),
            close: text('OKBtn'),
            prompt: text('Label_R'),
            cell: [cell.getAttribute('aria-label'), cell.getAttribute('aria-description')],
        };
    });
}

function expectedIn(language) {
    const captions = language === 'en' ? EnglishCaptions : Captions;
    const words = CellWords[language];
    return {
        lang: language,
        title: captions.MainCaption,
        restart: captions.Restart,
        settings: captions.Settings,
        dialog: captions.DialogCaption,
        opponent: captions.Opponent,
        computer: captions.Computer,
        player: captions.Player,
        close: captions.Close,
        prompt: (language === 'en' ? English : Expected).PlaceShips,
        cell: [`${words.right} F6`, words.none],
    };
}

const choices = [
    [['en-US', 'en'], 'en'],
    [['ja'], 'ja'],
    [['ja-JP', 'en-US'], 'ja'],
    [['en-GB', 'ja'], 'en'],
    [['fr-FR', 'fr', 'ja'], 'ja'],
    [['fr-FR', 'de', 'en', 'ja'], 'en'],
    [['fr-FR', 'de-DE', 'zh-TW'], 'en'],
];

for (const [languages, language] of choices) {
    test(`a browser asking for ${languages.join(', ')} gets the page in ${language}`, async () => {
        const game = await openIn(languages);
        const {languages: asked, ...said} = await whatItSays(game);
        assert.deepEqual(asked, languages, 'the browser asks for the languages of the row');
        assert.deepEqual(said, expectedIn(language));
        await game.close();
    });
}

test('a whole game against the computer in English', async () => {
    const game = await openIn(['en-US', 'en']);
    const referee = new Referee(false, English);
    for (const index of [0, 14, 35]) {
        await game.play(referee, 'right', index);
    }
    assert.equal((await game.state()).L, English.ChooseTarget);
    await game.fireToTheEnd(referee, Array.from({length: 36}, (_, index) => index));
    const {L} = await game.state();
    assert.ok([English.PlayerWins, English.ComputerWins, English.Draw].includes(L), `the game ends with ${L}`);
    const words = CellWords.en;
    const described = await game.page.evaluate(() => [...document.querySelectorAll('.cell')].map(
        (cell) => [cell.getAttribute('aria-label'), cell.dataset.picture, cell.getAttribute('aria-description')]));
    for (const [name, picture, description] of described) {
        assert.match(name, /^(Left|Right) [A-F][1-6]$/);
        assert.equal(description, words[picture], `${name} shows ${picture}`);
    }
    await game.close();
});

test('a two-player game in English, chosen in the English dialog', async () => {
    const game = await openIn(['en-US', 'en']);
    await game.chooseMode(true);
    const referee = new Referee(true, English);
    await game.expect(referee, 'the new game');
    const moves = [
        ['right', 2], ['right', 16], ['right', 33],
        ['left', 5], ['left', 20], ['left', 27],
        ['right', 2], ['left', 5], ['right', 16], ['left', 6], ['right', 33],
    ];
    for (const [board, index] of moves) {
        await game.play(referee, board, index);
    }
    assert.equal((await game.state()).L, English.Player2Wins);
    await game.close();
});
