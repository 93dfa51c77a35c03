#pragma once

#include <string>
#include <vector>

// The desktop's languages, most wanted first, as the program chooses its own
// from them (Language::Choose).
namespace DesktopLanguage {

// QLocale::system().uiLanguages(), which follows LANGUAGE, LC_ALL,
// LC_MESSAGES and LANG; under a C or POSIX locale just "C", as gettext
// ignores LANGUAGE there too.
std::vector<std::string> Wanted();

// Chooses the game's language from them, once, before any window is made.
void Use();

} // namespace DesktopLanguage
