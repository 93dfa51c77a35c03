// The page in the browser's language: the first of the browser's languages
// that the page speaks, Japanese being its own, English where none is; and
// whole games played in English.
import assert from 'node:assert/strict';
import {after, before, test} from 'node:test';
import {openIn as openPageIn, startSite} from './site.mjs';
import {Referee} from './referee.mjs';
import {Captions, CellWords, English, EnglishCaptions, Expected, counts, twoLines} from './texts.mjs';

let site;
before(async () => {
    site = await startSite();
});
after(async () => {
    await site?.close();
});

// The page as a browser that asks for these languages, most wanted first.
function openIn(languages) {
    return openPageIn(site, languages);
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
    // Private-use tags stand for the languages the page does not speak: no
    // catalog will ever be named after them.
    [['x-none-XX', 'x-none', 'ja'], 'ja'],
    [['x-none', 'x-other', 'en', 'ja'], 'en'],
    [['x-none', 'x-other-XX'], 'en'],
    // The C locale names no language and means Japanese, as in the window,
    // wherever it stands in the list; WebKitGTK reports C.UTF-8 as "C".
    [['C'], 'ja'],
    [['C.UTF-8'], 'ja'],
    [['POSIX'], 'ja'],
    [['x-none', 'C', 'en'], 'ja'],
    [['en-US', 'POSIX'], 'en'],
    // Only the locale itself: a language whose name begins with C is none.
    [['Ca', 'en'], 'en'],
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

test('the page in English shows and says nothing in Japanese', async () => {
    const game = await openIn(['en-US', 'en']);
    const referee = new Referee(false, English);
    for (const index of [3, 4, 5]) {
        await game.play(referee, 'right', index);
    }
    await game.fireToTheEnd(referee, [0, 1], {toTheEnd: false});
    await game.click('SetBtn');
    const japanese = await game.page.evaluate(() => {
        const script = /[\u3000-\u30ff\u4e00-\u9fff\uff00-\uffef]/;
        const found = [];
        // What a <noscript> holds is shown only where no script runs, and
        // so no language can be chosen: Japanese, the page's own.
        const walker = document.createTreeWalker(document.documentElement, NodeFilter.SHOW_TEXT);
        for (let node = walker.nextNode(); node !== null; node = walker.nextNode()) {
            if (script.test(node.data) && !node.parentElement.closest('noscript, script, style')) {
                found.push(`${node.parentElement.tagName.toLowerCase()}: ${node.data.trim()}`);
            }
        }
        for (const element of document.querySelectorAll('*')) {
            for (const attribute of element.attributes) {
                if (script.test(attribute.value) && !element.closest('noscript')) {
                    found.push(`${element.tagName.toLowerCase()} ${attribute.name}="${attribute.value}"`);
                }
            }
        }
        return found;
    });
    assert.deepEqual(japanese, []);
    await game.page.keyboard.press('Escape');
    await game.close();
});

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

// The labels' texts of a language: every message, the counts at every
// number, and the two-line messages.
function labelTexts(texts) {
    const right = [texts.PlaceShips, texts.Player1Places];
    for (const twoPlayers of [false, true]) {
        for (let own = 0; own <= 3; ++own) {
            for (let enemy = 0; enemy <= 3; ++enemy) {
                right.push(counts(twoPlayers, own, enemy, texts));
            }
        }
    }
    const left = [texts.ChooseTarget, texts.Player2Places, texts.PlayerWins, texts.ComputerWins,
                  texts.Player1Wins, texts.Player2Wins, texts.Draw, texts.EnemyOneLeft,
                  texts.EnemyOneSunk, texts.OwnOneLeft, texts.OwnOneLost];
    for (const enemy of [texts.EnemyOneLeft, texts.EnemyOneSunk]) {
        for (const own of [texts.OwnOneLeft, texts.OwnOneLost]) {
            left.push(twoLines(enemy, own));
        }
    }
    return {Label_R: right, Label_L: left};
}

for (const [language, languages, texts] of [['ja', ['ja'], Expected], ['en', ['en-US'], English]]) {
    test(`every text in ${language} stays whole in its control`, async () => {
        const game = await openIn(languages);
        await game.click('SetBtn');
        const problems = await game.page.evaluate((labels) => {
            const box = (element) => element.getBoundingClientRect();
            const ink = (element) => {
                const range = document.createRange();
                range.selectNodeContents(element);
                return range.getBoundingClientRect();
            };
            // Across, the text's boxes; down, its lines, as a font's boxes
            // may stand a pixel above the line they are set on.
            const across = (inner, outer) => inner.left >= outer.left && inner.right <= outer.right;
            const problems = [];
            // Label_R reaches under the buttons, which cover its right part.
            const buttons = box(document.getElementById('StartBtn'));
            for (const [id, texts] of Object.entries(labels)) {
                const label = document.getElementById(id);
                const room = box(label);
                const visible = id === 'Label_R' ?
                    {left: room.left, top: room.top, bottom: room.bottom, right: buttons.left} : room;
                for (const text of texts) {
                    label.textContent = text;
                    if (!across(ink(label), visible) || label.scrollHeight > label.clientHeight) {
                        problems.push(`${id}: ${JSON.stringify(text)}`);
                    }
                }
            }
            // The captions inside their controls, clear of a button's bevel.
            // Down, Firefox counts a Japanese font's whole box, a pixel above
            // and below the frame caption's 16-pixel line, as overflow.
            for (const selector of ['#StartBtn', '#SetBtn', '#OKBtn', '#TwoPlayerOpt_0', '#TwoPlayerOpt_1',
                                    '#Frame2 legend', '#DialogCaption']) {
                const control = document.querySelector(selector);
                const room = box(control);
                const bevel = {left: room.left + 2, right: room.right - 2};
                if (!across(ink(control), control.tagName === 'BUTTON' ? bevel : room) ||
                    control.scrollHeight > control.clientHeight + 1) {
                    problems.push(`${selector}: ${JSON.stringify(control.textContent)}`);
                }
            }
            return problems;
        }, labelTexts(texts));
        assert.deepEqual(problems, []);
        await game.page.keyboard.press('Escape');
        await game.close();
    });
}
