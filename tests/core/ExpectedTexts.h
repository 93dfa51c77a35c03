#pragma once

#include <string>
#include <string_view>

// The texts the player must see, written out independently of game/Texts.h.
// Every character that has an easily confused twin is spelt as an escape:
// \x20 the ASCII blank, \u3000 the ideographic space, \uFF01 the full-width
// exclamation mark, \uFF11 and \uFF12 the full-width digits, \uFF1A the
// full-width colon, \uFF3E and \uFF1B the full-width caret and semicolon.
// A line break is a single LF.
namespace Expected {

inline constexpr std::string_view PlaceShips = "戦艦を配置してください";
inline constexpr std::string_view Player1Places = "プレイヤー\uFF11は\n戦艦を配置してください";
inline constexpr std::string_view Player2Places = "プレイヤー\uFF12は\n戦艦を配置してください";
inline constexpr std::string_view ChooseTarget = "攻撃場所を指定してください";

inline constexpr std::string_view OwnCount = "自戦艦数\uFF1A";
inline constexpr std::string_view EnemyCount = "敵戦艦数\uFF1A";
inline constexpr std::string_view Player1Count = "プレイヤー\uFF11戦艦数\uFF1A";
inline constexpr std::string_view Player2Count = "プレイヤー\uFF12戦艦数\uFF1A";

inline constexpr std::string_view PlayerWins = "プレイヤーの勝利\x20\uFF01\uFF01";
inline constexpr std::string_view ComputerWins = "コンピュータの勝利\x20"
                                                 "T_T";
inline constexpr std::string_view Player1Wins = "プレイヤー\uFF11の勝利\x20\uFF01\uFF01";
inline constexpr std::string_view Player2Wins = "プレイヤー\uFF12の勝利\x20\uFF01\uFF01";
inline constexpr std::string_view Draw = "相打ちです\uFF01\u3000\uFF3E\uFF3E\uFF1B";

inline constexpr std::string_view EnemyOneLeft = "敵は後\uFF11隻です\uFF01";
inline constexpr std::string_view EnemyOneSunk = "\uFF11隻撃破しました\uFF01\uFF01";
inline constexpr std::string_view OwnOneLeft = "後\uFF11隻やられると負けです\uFF01";
inline constexpr std::string_view OwnOneLost = "船長\uFF01\u3000\uFF11隻やられました\uFF01\uFF01";

// How a game against another device may end on this side's screen.
inline constexpr std::string_view OwnAnswerRefused =
    "相手の判定\uFF1Aこちらの答えが\n封印した配置と合いません";
inline constexpr std::string_view DevicesDisagreed = "相手の端末と\nやり取りが食い違いました";
inline constexpr std::string_view TurnedAway = "相手の端末に\n参加を断られました";

// Two lines of a label: the first, one LF, the second.
inline std::string TwoLines(std::string_view first, std::string_view second)
{
    std::string text(first);
    text += '\n';
    text += second;
    return text;
}

// Label_R during a battle: the right board's fleet on the first line, the
// left board's on the second, each count in ASCII digits.
inline std::string Counts(bool twoPlayers, int rightShips, int leftShips)
{
    std::string first(twoPlayers ? Player1Count : OwnCount);
    first += std::to_string(rightShips);
    std::string second(twoPlayers ? Player2Count : EnemyCount);
    second += std::to_string(leftShips);
    return TwoLines(first, second);
}

} // namespace Expected
