#pragma once

#include <span>
#include <string_view>

// The catalogs of the languages other than Japanese, as tools/catalog_tables.py
// writes them at build time from po/LANG.po: each message's Japanese text and
// its translation, sorted by the Japanese text (its UTF-8 bytes).
struct CatalogMessage
{
    std::string_view japanese;
    std::string_view translation;
};

struct Catalog
{
    std::string_view language; // the catalog's name, as "en" or "pt_BR"
    std::span<const CatalogMessage> messages;
};

// In the order of their names.
extern const std::span<const Catalog> Catalogs;
