#pragma once

// The window's own captions.
namespace UiTexts {

inline constexpr char MainCaption[] = "ザンポル";
inline constexpr char Restart[] = "リスタート";
inline constexpr char Settings[] = "設定";

inline constexpr char DialogCaption[] = "設定";
inline constexpr char Opponent[] = "相手";
inline constexpr char Computer[] = "コンピュータ";
inline constexpr char Player[] = "プレイヤー";
inline constexpr char Close[] = "閉じる";

} // namespace UiTexts
