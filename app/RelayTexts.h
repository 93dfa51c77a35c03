#pragma once

// What the program says on the terminal when the relay of a game turns it
// away: one sentence for each of the relay's close codes, the code at its end
// for whoever runs the relay. Each is a message of po/zanporu.pot, printed in
// the language in use; the window says the same in fewer words (game/Texts.h).
namespace RelayTexts {

inline constexpr char BadRoom[] =
    "zanporu: 中継サーバーが部屋の番号を受け付けないため、対戦できません（4000）。\n";
inline constexpr char Origin[] =
    "zanporu: 中継サーバーがこのサイトからの接続を受け付けないため、対戦できません（4001）。\n";
inline constexpr char TooMany[] =
    "zanporu: "
    "このアドレスからの接続が多すぎると中継サーバーが断ったため、対戦できません（4002）。\n";
inline constexpr char NoJoin[] =
    "zanporu: 参加の行が間に合わなかったと中継サーバーが断ったため、対戦できません（4003）。\n";
inline constexpr char BadJoin[] =
    "zanporu: 参加の行が正しくないと中継サーバーが断ったため、対戦できません（4004）。\n";
inline constexpr char WrongSecret[] =
    "zanporu: 部屋がほかのリンクのものであるため、対戦できません（4005）。\n";
inline constexpr char Full[] =
    "zanporu: 部屋にはもう二台の端末がいるため、対戦できません（4006）。\n";
inline constexpr char TooFast[] =
    "zanporu: 行を送るのが速すぎると中継サーバーが断ったため、対戦できません（4007）。\n";
inline constexpr char Idle[] =
    "zanporu: 部屋が二時間使われず閉じられたため、対戦できません（4008）。\n";
inline constexpr char Replaced[] =
    "zanporu: 同じリンクのほかの接続が席を取ったため、対戦できません（4009）。\n";
inline constexpr char NoRoomLeft[] =
    "zanporu: 中継サーバーに新しい部屋の空きがないため、対戦できません（4010）。\n";

} // namespace RelayTexts
