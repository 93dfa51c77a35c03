#pragma once

// What the program says on its command line: the usage that --help prints,
// and the sentences that refuse an argument (each followed by the usage). The
// "%1" of a sentence is the argument refused. Each is a message of
// po/zanporu.pot, printed in the language in use. They go to the terminal and are
// never drawn, so the program's own glyphs need not cover them.
namespace CommandLineTexts {

inline constexpr char Usage[] =
    "使用法: zanporu [オプション]\n"
    "６×６の盤に隠した戦艦を撃ち合う海戦ゲームです。\n"
    "\n"
    "  -h, --help          この使い方を表示して終了する\n"
    "      --version       バージョン情報を表示して終了する\n"
    "      --host          ほかの端末との対戦を開き、参加用のリンクを表示する\n"
    "      --address ADDR  その対戦を ADDR で待ち受ける\n"
    "      --site DIR      ページのファイルを DIR から配る\n"
    "      --relay URL     その対戦を URL のサイトの中継サーバーに開く\n"
    "      --join LINK     リンク LINK の対戦に参加する\n"
    "\n"
    "Qt のオプション（-platform、-display、-style など）も使えます。\n";

inline constexpr char UnknownOption[] = "zanporu: 「%1」というオプションはありません。\n";
inline constexpr char MissingValue[] = "zanporu: オプション「%1」には値が必要です。\n";
// --address, --site or --relay (%1) without --host.
inline constexpr char OnlyWithHost[] =
    "zanporu: オプション「%1」は --host と共にしか使えません。\n";
// --address or --site (%1) with --relay: they are for a host that listens itself.
inline constexpr char NotWithRelay[] =
    "zanporu: オプション「%1」は --relay と共には使えません。\n";
inline constexpr char HostOrJoin[] = "zanporu: --host と --join は同時に使えません。\n";
// The value of --address, or of --join, that is none.
inline constexpr char BadAddress[] = "zanporu: 「%1」は IP アドレスではありません。\n";
inline constexpr char BadLink[] = "zanporu: 「%1」は対戦に参加するためのリンクではありません。\n";
// The value of --relay (%1) that is no site, such as https://play.example.org.
inline constexpr char BadRelay[] =
    "zanporu: 「%1」は中継サーバーのあるサイトの URL ではありません。\n";
inline constexpr char StrayArgument[] = "zanporu: 余分な引数「%1」があります。\n";

} // namespace CommandLineTexts
