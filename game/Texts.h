#pragma once

#include <string_view>

// Every text the game writes into the two labels, and the words a screen
// reader says for a cell. The full-width characters, the ideographic spaces
// (U+3000) and the ASCII blanks are deliberate: each text is shown exactly as
// it stands here. In another language each is shown through Language::Tr,
// and each is a message of po/zanporu.pot (tools/update_pot.py takes every
// text of this file).
namespace Texts {

inline constexpr std::string_view PlaceShips = "戦艦を配置してください";
inline constexpr std::string_view Player1Places = "プレイヤー１は\n戦艦を配置してください";
inline constexpr std::string_view Player2Places = "プレイヤー２は\n戦艦を配置してください";
inline constexpr std::string_view ChooseTarget = "攻撃場所を指定してください";

// Count lines in Label_R: the own (or player 1's) fleet first; %1 is the
// number of ships, in ASCII digits.
inline constexpr std::string_view OwnCount = "自戦艦数：%1";
inline constexpr std::string_view EnemyCount = "敵戦艦数：%1";
inline constexpr std::string_view Player1Count = "プレイヤー１戦艦数：%1";
inline constexpr std::string_view Player2Count = "プレイヤー２戦艦数：%1";

inline constexpr std::string_view PlayerWins = "プレイヤーの勝利 ！！";
inline constexpr std::string_view ComputerWins = "コンピュータの勝利 T_T";
inline constexpr std::string_view Player1Wins = "プレイヤー１の勝利 ！！";
inline constexpr std::string_view Player2Wins = "プレイヤー２の勝利 ！！";
inline constexpr std::string_view Draw = "相打ちです！　＾＾；";

// A game against another device: what is awaited, and how it ended.
inline constexpr std::string_view WaitingForOther = "相手の端末を待っています";
inline constexpr std::string_view OtherSidesTurn = "相手の攻撃を待っています";
inline constexpr std::string_view OtherSideAway = "相手の端末から応答がありません";
inline constexpr std::string_view AnswerDidNotMatch = "相手の答えが\n封印した配置と合いません";
inline constexpr std::string_view OtherSideLeft = "相手が対戦を抜けました";
// The other side found an answer or the reveal of this one not to open its
// sealed fleet, and ended the game.
inline constexpr std::string_view OwnAnswerRefused =
    "相手の判定：こちらの答えが\n封印した配置と合いません";
// The two sides no longer agree on the game: lines refused, on either side.
inline constexpr std::string_view DevicesDisagreed = "相手の端末と\nやり取りが食い違いました";
// The host turned this guest away: a wrong link, or another guest plays.
inline constexpr std::string_view TurnedAway = "相手の端末に\n参加を断られました";
inline constexpr std::string_view YouWin = "あなたの勝利 ！！";
inline constexpr std::string_view OtherSideWins = "相手の勝利 T_T";

inline constexpr std::string_view EnemyOneLeft = "敵は後１隻です！";
inline constexpr std::string_view EnemyOneSunk = "１隻撃破しました！！";
inline constexpr std::string_view OwnOneLeft = "後１隻やられると負けです！";
inline constexpr std::string_view OwnOneLost = "船長！　１隻やられました！！";

// A board, and a cell by its board and square (%1, the column letter and the
// row digit printed on the grid: "左 A1" .. "右 F6").
inline constexpr std::string_view LeftBoard = "左";
inline constexpr std::string_view RightBoard = "右";
inline constexpr std::string_view LeftCell = "左 %1";
inline constexpr std::string_view RightCell = "右 %1";
// What a cell shows: nothing, a ship, a hit ship, a shot into the water.
inline constexpr std::string_view ShowsNothing = "なし";
inline constexpr std::string_view ShowsShip = "戦艦";
inline constexpr std::string_view ShowsHit = "撃沈";
inline constexpr std::string_view ShowsMiss = "外れ";
// Between the cells one press changed, as a screen reader hears them after
// the press: "左 B2 外れ、右 C3 外れ".
inline constexpr std::string_view CellsJoined = "、";

} // namespace Texts
