#pragma once

#include <array>
#include <string_view>

// Qt's own options as Qt 6 reads them on X11 and Wayland, each with one dash
// or two: those followed by a value, those that stand alone, and those that
// carry their value after "=" (the last two only on Windows, where Qt reads
// them; elsewhere they are let through to be ignored, as by any Qt program).
namespace CommandLine {

inline constexpr auto QtOptionsWithValue = std::to_array<std::string_view>(
    {"platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "geometry",
     "qwindowtitle", "title", "qwindowicon", "icon", "session", "style", "stylesheet", "display",
     "name", "visual", "qmljsdebugger"});
inline constexpr auto QtOptionsAlone = std::to_array<std::string_view>(
    {"reverse", "testability", "widgetcount", "nograb", "dograb", "sync"});
inline constexpr auto QtOptionsWithEquals = std::to_array<std::string_view>(
    {"style", "stylesheet", "qmljsdebugger", "dialogs", "fontengine"});

// Whether every argument is one of Qt's own options, with its value where it
// takes one: then the command line asks for a plain game and nothing else,
// and the program starts without reading it further. No argument at all is
// such a command line too. Anything else (the program's own options, "--",
// an argument refused) is for Answer to read.
bool OnlyQtOptions(int argc, char* argv[]);

} // namespace CommandLine
