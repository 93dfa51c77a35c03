/*
 * Translates the game's Japanese texts through one chosen catalog. Choose turns the user's
 * language tags into the name of a language, Use looks up its catalog and keeps it in inUse, and
 * Current and Tr read it from there. While inUse is null, texts come back unchanged.
 */
#include "Language.h"

#include "Catalog.h"

#include <algorithm>

namespace {

// Null while the game speaks Japanese.
const Catalog* inUse = nullptr;

const Catalog* CatalogNamed(std::string_view name)
{
    for (const Catalog& catalog : Catalogs) {
        if (catalog.language == name) {
            return &catalog;
        }
    }
    return nullptr;
}

// "en-US", "en_US.UTF-8" and "en_US@euro" alike become "en_US", the way
// catalogs are named.
std::string CatalogName(std::string_view tag)
{
    // With neither mark present, find_first_of gives npos and substr keeps the whole tag.
    tag = tag.substr(0, tag.find_first_of(".@"));
    std::string name(tag);
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

} // namespace

namespace Language {

std::vector<std::string_view> Available()
{
    std::vector<std::string_view> languages{Japanese};
    for (const Catalog& catalog : Catalogs) {
        languages.push_back(catalog.language);
    }
    return languages;
}

std::string_view Choose(std::span<const std::string> wanted)
{
    // Each tag is shortened fully before the next is tried, so with an "en" catalog "en-GB" before
    // "ja" picks English.
    for (const std::string& tag : wanted) {
        const std::string name = CatalogName(tag);
        if (name == "C" || name == "POSIX") {
            return Japanese;
        }
        // Qt and browsers add the script to a tag ("zh-Hant-TW"); a catalog
        // is named by language and, at most, country.
        for (std::string candidate = name; !candidate.empty();) {
            if (candidate == Japanese) {
                return Japanese;
            }
            if (const Catalog* catalog = CatalogNamed(candidate)) {
                // The catalog's own view is returned, because candidate is destroyed on leaving
                // the loop.
                return catalog->language;
            }
            // "zh_Hant_TW" becomes "zh_Hant", then "zh", then empty, which ends the loop.
            const auto cut = candidate.rfind('_');
            candidate.resize(cut == std::string::npos ? 0 : cut);
        }
    }
    return Fallback;
}

void Use(std::string_view language)
{
    inUse = CatalogNamed(language);
}

std::string_view Current()
{
    return inUse != nullptr ? inUse->language : Japanese;
}

std::string_view Tr(std::string_view japanese)
{
    if (inUse == nullptr) {
        return japanese;
    }
    const auto messages = inUse->messages;
    // The binary search finds the first text not less than the key, which may be another text,
    // hence the equality test after it.
    const auto found = std::lower_bound(messages.begin(), messages.end(), japanese,
                                        [](const CatalogMessage& message, std::string_view text) {
                                            return message.japanese < text;
                                        });
    if (found == messages.end() || found->japanese != japanese) {
        return japanese;
    }
    return found->translation;
}

std::string Tr(std::string_view japanese, std::string_view argument)
{
    std::string text(Tr(japanese));
    // Only the first %1 is replaced. A text without one is returned as it is and the argument is
    // dropped.
    if (const auto at = text.find("%1"); at != std::string::npos) {
        text.replace(at, 2, argument);
    }
    return text;
}

} // namespace Language
