#pragma once

// What the program writes to the terminal when it cannot start as it should:
// one sentence each, printed in the language in use (Language::Tr). Each is a
// message of po/zanporu.pot. They go to the terminal and are never drawn, so
// the program's own glyphs need not cover them.
namespace TerminalTexts {

// No display to show the window on, as DISPLAY is not set.
inline constexpr char NoDisplay[] =
    "zanporu: ディスプレイがないため、起動できません（DISPLAY が設定されていません）。\n";
// The display that DISPLAY names (%1) cannot be opened.
inline constexpr char DisplayNotOpened[] =
    "zanporu: ディスプレイ「%1」を開けないため、起動できません。\n";

// A bus that does not answer in time; the game starts without it.
inline constexpr char SessionBusSilent[] =
    "zanporu: セッションバスが応答しないため、セッションバスなしで起動します。\n";
inline constexpr char AccessibilityBusSilent[] =
    "zanporu: アクセシビリティバスが応答しないため、アクセシビリティバスなしで起動します。\n";

// The pictures built into the program are missing: %1 is where they should be.
inline constexpr char NoPictures[] = "zanporu: %1 に内蔵の画像がないため、起動できません。\n";
// A picture built into the program is damaged: %1 is its file name, %2 the
// reason Qt gives (in English).
inline constexpr char PictureUndecodable[] =
    "zanporu: 内蔵の画像 %1 を読み込めないため、起動できません（%2）。\n";

// The module of games against another device, %1 its file, cannot be
// loaded for the reason %2 gives (in English).
inline constexpr char NoNetworkModule[] =
    "zanporu: 対戦用のモジュール %1 を読み込めないため、起動できません（%2）。\n";

// Hosting a game for another device: the page's files are not in the folder
// %1, or the address %1 cannot be listened on.
inline constexpr char NoSite[] =
    "zanporu: ページのファイルが %1 にないため、対戦を開けません。\n";
// The address %1 stands for every interface (0.0.0.0, ::), not for one.
inline constexpr char NoSingleAddress[] =
    "zanporu: %1 は一つのアドレスではないため、対戦を開けません。\n";
// The system refuses to listen on the address %1, for the reason %2 (in
// English, as the system gives it).
inline constexpr char CannotListen[] =
    "zanporu: %1 で待ち受けられないため、対戦を開けません（%2）。\n";

} // namespace TerminalTexts
