#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

// The language the game speaks. Japanese is its own, the language its texts
// are written in; every other language is a catalog translated from them
// (Catalog.h). The language is chosen once at start from the user's
// languages and stays for the whole run.
namespace Language {

inline constexpr std::string_view Japanese = "ja";
// For a user none of whose languages the game speaks.
inline constexpr std::string_view Fallback = "en";

// Japanese, then the language of each catalog.
std::vector<std::string_view> Available();

// The first of the user's languages, most wanted first, that the game
// speaks. Each is a tag as desktops and browsers write them ("en-US",
// "en_GB.UTF-8", "pt-BR", "ja"); a tag matches a catalog of the same name
// or, failing that, of its language alone ("en" for "en-GB"). "C" and
// "POSIX", the locale of no language, mean Japanese. With no match, English.
std::string_view Choose(std::span<const std::string> wanted);

// One of Available(); any other name leaves the game in Japanese.
void Use(std::string_view language);
std::string_view Current();

// A text of the game in the language in use. A text the catalog lacks is
// shown in English (the tables carry it so); one English lacks too, as it
// is written, in Japanese.
std::string_view Tr(std::string_view japanese);
// The same with its placeholder %1 replaced by the argument.
std::string Tr(std::string_view japanese, std::string_view argument);

} // namespace Language
