#!/usr/bin/python3
"""Cuts the game's own Japanese font out of Noto Sans CJK JP.

    /usr/bin/python3 tools/subset_font.py [FILE]

FILE defaults to assets/fonts/NotoSansJP-Zanporu.otf; the tests write into a
scratch folder and compare the result with the committed file.

The program carries this font so that its texts can be read on a desktop
without any Japanese font; Qt falls back to it only for the characters the
desktop's own fonts cannot draw.  It holds the characters of every text of
both windows, read from game/Texts.h and ui/UiTexts.h (so a new text is never
left out), their translations in every catalog po/LANG.po, and the digits of
the ship counts.

Needs fontTools (python3-fonttools), polib (python3-polib) and Noto Sans CJK
(fonts-noto-cjk).  The
output is deterministic: a second run writes the same bytes.
"""

import ast
import glob
import os
import re
import sys
import unicodedata

import polib
from fontTools import subset
from fontTools.ttLib import TTFont

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
    ROOT, "assets", "fonts", "NotoSansJP-Zanporu.otf")
SOURCE = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"
SOURCE_INDEX = 0  # Noto Sans CJK JP in the collection
TEXT_HEADERS = ["game/Texts.h", "ui/UiTexts.h"]
# The counts go into the labels as plain ASCII digits.
COUNT_DIGITS = "0123456789"
# A family name of its own, so that asking for the full font by name never
# finds this cut-down copy instead.
FAMILY = "Zanporu Noto Sans JP"
POSTSCRIPT = "ZanporuNotoSansJP-Regular"

STRING_LITERAL = re.compile(r'"(?:[^"\\\n]|\\.)*"')


def text_characters():
    """Every character of every string literal in the text headers and of
    their translations."""
    chars = set(COUNT_DIGITS)
    for header in TEXT_HEADERS:
        path = os.path.join(ROOT, header)
        with open(path, encoding="utf-8") as f:
            source = f.read()
        # Comments may quote texts too; only the code counts.
        source = re.sub(r"//[^\n]*", "", source)
        literals = STRING_LITERAL.findall(source)
        if not literals:
            sys.exit(f"subset_font: no texts found in {header}")
        for literal in literals:
            chars.update(ast.literal_eval(literal))
    for catalog in sorted(glob.glob(os.path.join(ROOT, "po", "*.po"))):
        for entry in polib.pofile(catalog):
            if any(where in TEXT_HEADERS for where, _ in entry.occurrences):
                chars.update(entry.msgstr)
    # Line feeds and other controls are not drawn.
    return {c for c in chars if unicodedata.category(c) != "Cc"}


def main():
    if not os.path.isfile(SOURCE):
        sys.exit(f"subset_font: missing {SOURCE} (install fonts-noto-cjk)")
    chars = text_characters()
    font = TTFont(SOURCE, fontNumber=SOURCE_INDEX, recalcTimestamp=False)
    options = subset.Options()
    # Keep the copyright and the licence notices with the glyphs.
    options.name_IDs = [0, 1, 2, 3, 4, 5, 6, 13, 14]
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=[ord(c) for c in chars])
    subsetter.subset(font)

    cmap = font.getBestCmap()
    missing = sorted(c for c in chars if ord(c) not in cmap)
    if missing:
        sys.exit(f"subset_font: the source font lacks {''.join(missing)!r}")

    names = font["name"]
    names.setName(FAMILY, 1, 3, 1, 0x409)
    names.setName(f"{FAMILY} Regular", 4, 3, 1, 0x409)
    names.setName(f"{font['head'].fontRevision:.3f};{POSTSCRIPT}", 3, 3, 1, 0x409)
    names.setName(POSTSCRIPT, 6, 3, 1, 0x409)
    # Only the Windows English names are kept by the subsetter; drop any
    # other platform's copy so that the renamed family is the only one.
    names.names = [n for n in names.names if n.platformID == 3]
    if "CFF " in font:
        cff = font["CFF "].cff
        cff.fontNames = [POSTSCRIPT]
        top = cff.topDictIndex[0]
        top.FullName = f"{FAMILY} Regular"
        top.FamilyName = FAMILY

    os.makedirs(os.path.dirname(os.path.abspath(OUT)), exist_ok=True)
    font.save(OUT)
    print(f"{OUT}: {len(cmap)} characters, {len(font.getGlyphOrder())} glyphs, "
          f"{os.path.getsize(OUT)} bytes")


if __name__ == "__main__":
    main()
