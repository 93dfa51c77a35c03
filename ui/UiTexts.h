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

// The window beside the main one once a game against another device is over:
// its question, the other side's wish for another game, this side's waiting
// for the other's, and its two buttons.
inline constexpr char RematchCaption[] = "もう一度対戦";
inline constexpr char RematchPrompt[] = "もう一度対戦しますか？";
inline constexpr char RematchAsked[] = "相手はもう一度対戦したがっています。";
inline constexpr char RematchWaiting[] = "相手の返事を待っています。";
inline constexpr char Rematch[] = "もう一度";
inline constexpr char Leave[] = "やめる";

inline QString Tr(std::string_view japanese)
{
    const std::string_view shown = Language::Tr(japanese);
    return QString::fromUtf8(shown.data(), qsizetype(shown.size()));
}

} // namespace UiTexts
