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

export function twoLines(first, second) {
    return `${first}\n${second}`;
}

// Label_R during a battle: the right board's fleet first, then the left's.
export function counts(twoPlayers, rightShips, leftShips) {
    return twoLines(
        (twoPlayers ? Expected.Player1Count : Expected.OwnCount) + String(rightShips),
        (twoPlayers ? Expected.Player2Count : Expected.EnemyCount) + String(leftShips));
}

// The page's own texts, which the game does not write: Label_L without
// JavaScript, and when the game cannot be loaded or started.
export const PageTexts = {
    NoScript: 'このゲームには\nJavaScript が必要です。',
    LoadFailed: 'ゲームを読み込めませんでした。',
};
