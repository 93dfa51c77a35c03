#pragma once

#include <string_view>

// Every text the game writes into the two labels. The full-width characters,
// the ideographic spaces (U+3000) and the ASCII blanks are deliberate: each
// text is shown exactly as it stands here.
namespace Texts {

inline constexpr std::string_view PlaceShips = "戦艦を配置してください";
inline constexpr std::string_view Player1Places = "プレイヤー１は\n戦艦を配置してください";
inline constexpr std::string_view Player2Places = "プレイヤー２は\n戦艦を配置してください";
inline constexpr std::string_view ChooseTarget = "攻撃場所を指定してください";

// Count lines in Label_R: the own (or player 1's) fleet first.
inline constexpr std::string_view OwnCount = "自戦艦数：";
inline constexpr std::string_view EnemyCount = "敵戦艦数：";
inline constexpr std::string_view Player1Count = "プレイヤー１戦艦数：";
inline constexpr std::string_view Player2Count = "プレイヤー２戦艦数：";

inline constexpr std::string_view PlayerWins = "プレイヤーの勝利 ！！";
inline constexpr std::string_view ComputerWins = "コンピュータの勝利 T_T";
inline constexpr std::string_view Player1Wins = "プレイヤー１の勝利 ！！";
inline constexpr std::string_view Player2Wins = "プレイヤー２の勝利 ！！";
inline constexpr std::string_view Draw = "相打ちです！　＾＾；";

inline constexpr std::string_view EnemyOneLeft = "敵は後１隻です！";
inline constexpr std::string_view EnemyOneSunk = "１隻撃破しました！！";
inline constexpr std::string_view OwnOneLeft = "後１隻やられると負けです！";
inline constexpr std::string_view OwnOneLost = "船長！　１隻やられました！！";

} // namespace Texts
