#pragma once

#include "Language.h"

#include <QString>

#include <string_view>

// The window's own captions, shown through UiTexts::Tr in the language in
// use. Each is a message of po/zanporu.pot (tools/update_pot.py takes every
// text of this file).
namespace UiTexts {

inline constexpr char MainCaption[] = "ザンポル";
inline constexpr char Restart[] = "リスタート";
inline constexpr char Settings[] = "設定";

inline constexpr char DialogCaption[] = "設定";
inline constexpr char Opponent[] = "相手";
inline constexpr char Computer[] = "コンピュータ";
inline constexpr char Player[] = "プレイヤー";
inline constexpr char Close[] = "閉じる";

// The window beside the main one while a game is offered to another device.
inline constexpr char HostCaption[] = "ほかの端末と対戦";
inline constexpr char HostPrompt[] =
    "ほかの端末のブラウザーでこのリンクを開くか、QR コードを読み取ってください。";
inline constexpr char Address[] = "アドレス";
inline constexpr char Cancel[] = "キャンセル";

inline QString Tr(std::string_view japanese)
{
    const std::string_view shown = Language::Tr(japanese);
    return QString::fromUtf8(shown.data(), qsizetype(shown.size()));
}

} // namespace UiTexts
