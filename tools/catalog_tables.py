#!/usr/bin/python3
"""Compiles the catalogs po/LANG.po into the program and the page, at build time.

    catalog_tables.py cpp OUT.cpp TEMPLATE CATALOG...
    catalog_tables.py js OUT.js TEMPLATE CATALOG... -- SCRIPT...

cpp writes the table of game/Catalog.h: for every catalog, the translations
of the texts the program and the game library show (those the template finds
in C++ sources). js writes the page's script: a table of the translations of
the page's own texts (those found in web/), then the given scripts, joined
into one file so that the page makes no request for it.

A message a catalog leaves untranslated, or marks fuzzy, is taken from the
English catalog: a reader who chose German reads English far more likely
than Japanese. Only what English lacks too is shown as it is written, in
Japanese, and the catalog test names it. cpp says, one line a catalog, how
much of the template each catalog translates.

Needs python3-polib.
"""

import json
import os
import sys

import polib


def language_of(path):
    return os.path.splitext(os.path.basename(path))[0]


def shown_by(template, wanted):
    """The texts of the template found in files that wanted() accepts."""
    return {entry.msgid for entry in polib.pofile(template)
            if any(wanted(where) for where, _ in entry.occurrences)}


# The catalog that stands in for what another one lacks.
ENGLISH = "en"


def own_translations(catalog, texts):
    po = polib.pofile(catalog)
    return {entry.msgid: entry.msgstr for entry in po.translated_entries()
            if entry.msgid in texts and not entry.obsolete}


def translations(catalog, texts, catalogs):
    """The catalog's translations, with English for what it lacks."""
    own = own_translations(catalog, texts)
    english = [c for c in catalogs if language_of(c) == ENGLISH]
    if language_of(catalog) == ENGLISH or not english:
        return own
    return {**own_translations(english[0], texts), **own}


def report(template, catalogs):
    texts = {entry.msgid for entry in polib.pofile(template)}
    root = os.path.dirname(os.path.dirname(os.path.abspath(template)))
    for catalog in sorted(catalogs, key=language_of):
        count = len(own_translations(catalog, texts))
        lacking = len(texts) - count
        instead = "Japanese" if language_of(catalog) == ENGLISH else "English"
        print(f"{os.path.relpath(catalog, root)}: {count} of {len(texts)} messages translated"
              + (f", {lacking} shown in {instead}" if lacking else ""))


def cpp_literal(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n") + '"'


def write_cpp(out, template, catalogs):
    texts = shown_by(template, lambda where: where.endswith((".h", ".cpp")))
    lines = ["// Made by tools/catalog_tables.py from po/*.po; do not edit.",
             '#include "Catalog.h"', "", "namespace {", ""]
    names = []
    for number, catalog in enumerate(sorted(catalogs, key=language_of)):
        messages = sorted(translations(catalog, texts, catalogs).items(),
                          key=lambda m: m[0].encode("utf-8"))
        lines.append(f"// {language_of(catalog)}")
        lines.append(f"constexpr CatalogMessage Messages{number}[] = {{")
        lines += [f"    {{{cpp_literal(source)}, {cpp_literal(text)}}}," for source, text in messages]
        if not messages:
            lines.append('    {"", ""},')
        lines += ["};", ""]
        names.append((language_of(catalog), f"Messages{number}", len(messages)))
    lines.append("constexpr Catalog All[] = {")
    lines += [f'    {{"{name}", {{{table}, {count}}}}},' for name, table, count in names]
    if not names:
        lines.append('    {"", {}},')
    lines += ["};", "", "} // namespace", "",
              f"const std::span<const Catalog> Catalogs{{All, {len(names)}}};", ""]
    write(out, "\n".join(lines))


def write_js(out, template, catalogs, scripts):
    texts = shown_by(template, lambda where: where.startswith("web/"))
    tables = {language_of(c): dict(sorted(translations(c, texts, catalogs).items()))
              for c in sorted(catalogs, key=language_of)}
    # The comment first tells Chromium that every function here runs as the
    # page opens, so that it compiles them all as the file arrives.
    parts = ["//# allFunctionsCalledOnLoad",
             "'use strict';",
             "// The page's texts in every language but Japanese, made by tools/catalog_tables.py.",
             f"const PageCatalogs = {json.dumps(tables, ensure_ascii=False, indent=1)};", ""]
    for script in scripts:
        with open(script, encoding="utf-8") as f:
            parts.append(f.read())
    write(out, "\n".join(parts))


def write(out, text):
    # Unchanged output keeps its time stamp, so nothing downstream rebuilds.
    try:
        with open(out, encoding="utf-8") as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    with open(out, "w", encoding="utf-8") as f:
        f.write(text)


def main():
    if len(sys.argv) < 4 or sys.argv[1] not in ("cpp", "js"):
        sys.exit(__doc__)
    kind, out, template, rest = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
    if kind == "cpp":
        write_cpp(out, template, rest)
        report(template, rest)
    else:
        split = rest.index("--") if "--" in rest else len(rest)
        write_js(out, template, rest[:split], rest[split + 1:])


if __name__ == "__main__":
    main()
