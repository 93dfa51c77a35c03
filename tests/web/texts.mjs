// The texts the page must show, read from the headers the C++ tests use, so
// that the browser tests and the core tests check against the same spelling:
// tests/core/ExpectedTexts.h for the game's messages, ui/UiTexts.h for the
// window's captions.
import {readFileSync} from 'node:fs';

const top = new URL('../../', import.meta.url);

// Decodes the body of one C++ string literal: \uXXXX, \xHH, \n, \\ and \".
function unescape(body) {
    return body.replace(/\\(u[0-9A-Fa-f]{4}|x[0-9A-Fa-f]{2}|n|\\|")/g, (_, code) => {
        if (code === 'n') {
            return '\n';
        }
        if (code === '\\' || code === '"') {
            return code;
        }
        return String.fromCodePoint(parseInt(code.slice(1), 16));
    });
}

// Every `inline constexpr <type> Name = "..." "...";` of a header, adjacent
// literals joined as the compiler joins them.
function constantsOf(path) {
    const source = readFileSync(new URL(path, top), 'utf8');
    const constants = {};
    const definition = /inline constexpr [\w:]+ (\w+)(?:\[\])? =((?:\s*"(?:[^"\\]|\\.)*")+);/g;
    for (const [, name, literals] of source.matchAll(definition)) {
        constants[name] = [...literals.matchAll(/"((?:[^"\\]|\\.)*)"/g)]
                              .map(([, body]) => unescape(body))
                              .join('');
    }
    return constants;
}

export const Expected = constantsOf('tests/core/ExpectedTexts.h');
export const Captions = constantsOf('ui/UiTexts.h');

// The same texts in English, spelt out as the English catalog must give them:
// the messages, the captions and what a screen reader hears of the cells.
export const English = {
    PlaceShips: 'Place your ships',
    Player1Places: 'Player 1,\nplace your ships',
    Player2Places: 'Player 2,\nplace your ships',
    ChooseTarget: 'Choose where to fire',
    OwnCount: 'Your ships: ',
    EnemyCount: 'Enemy ships: ',
    Player1Count: 'Player 1 ships: ',
    Player2Count: 'Player 2 ships: ',
    PlayerWins: 'You win!!',
    ComputerWins: 'The computer wins :(',
    Player1Wins: 'Player 1 wins!!',
    Player2Wins: 'Player 2 wins!!',
    Draw: 'A draw! Oh well.',
    EnemyOneLeft: 'One enemy ship left!',
    EnemyOneSunk: 'Enemy ship sunk!!',
    OwnOneLeft: 'One more hit and we\'re done for!',
    OwnOneLost: 'Captain! We lost a ship!!',
};
export const EnglishCaptions = {
    MainCaption: 'Zanporu',
    Restart: 'Restart',
    Settings: 'Settings',
    DialogCaption: 'Settings',
    Opponent: 'Opponent',
    Computer: 'Computer',
    Player: 'Another player',
    Close: 'Close',
};
export const CellWords = {
    ja: {left: '左', right: '右', none: 'なし', ship: '戦艦', hit: '撃沈', miss: '外れ'},
    en: {left: 'Left', right: 'Right', none: 'empty', ship: 'ship', hit: 'sunk', miss: 'miss'},
};

export function twoLines(first, second) {
    return `${first}\n${second}`;
}

// Label_R during a battle: the right board's fleet first, then the left's.
export function counts(twoPlayers, rightShips, leftShips, texts = Expected) {
    return twoLines(
        (twoPlayers ? texts.Player1Count : texts.OwnCount) + String(rightShips),
        (twoPlayers ? texts.Player2Count : texts.EnemyCount) + String(leftShips));
}

// The page's own texts, which the game does not write: Label_L without
// JavaScript, and when the game cannot be loaded or started.
export const PageTexts = {
    NoScript: 'このゲームには\nJavaScript が必要です。',
    LoadFailed: 'ゲームを読み込めませんでした。',
};
// In English; without JavaScript no language can be chosen, so that one stays Japanese.
export const EnglishPageTexts = {
    LoadFailed: 'The game could not be loaded.',
};
