#pragma once

// What the program says on its command line: the usage that --help prints,
// and the sentences that refuse an argument (each followed by the usage). The
// "%1" of a sentence is the argument refused. Each is a message of
// po/zanporu.pot, printed in the language in use. They go to the terminal and are
// never drawn, so the program's own glyphs need not cover them.
namespace CommandLineTexts {

inline constexpr char Usage[] = "使用法: zanporu [オプション]\n"
                                "６×６の盤に隠した戦艦を撃ち合う海戦ゲームです。\n"
                                "\n"
                                "  -h, --help     この使い方を表示して終了する\n"
                                "      --version  バージョン情報を表示して終了する\n"
                                "\n"
                                "Qt のオプション（-platform、-display、-style など）も使えます。\n";

inline constexpr char UnknownOption[] = "zanporu: 「%1」というオプションはありません。\n";
inline constexpr char MissingValue[] = "zanporu: オプション「%1」には値が必要です。\n";
inline constexpr char StrayArgument[] = "zanporu: 余分な引数「%1」があります。\n";

} // namespace CommandLineTexts
