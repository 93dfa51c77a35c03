#!/usr/bin/python3
"""Makes English the untranslated language of the menu entry and the metainfo.

    english_first.py desktop|xml IN OUT

The two files are written in the game's own Japanese, so that every catalog
translates them from the same texts as the game's; msgfmt --desktop and --xml
then add each catalog's translation (Name[en], xml:lang="en", ...). A desktop
or software centre in a language with no translation shows the untranslated
text, and for them, as for the game, that is English: this puts each English
translation in place of its untranslated text and keeps the Japanese as the
translation into Japanese (Name[ja], xml:lang="ja").

A text with no English translation stays as it is.
"""

import re
import sys
import xml.etree.ElementTree as ET

KEY = re.compile(r"^([A-Za-z0-9-]+)(?:\[([^\]]+)\])?=(.*)$")
LANG = "{http://www.w3.org/XML/1998/namespace}lang"


def desktop(text):
    # Each group ([Desktop Entry], [Desktop Action host], ...) has keys of
    # its own: an action's Name is not the entry's.
    lines = text.splitlines()
    english = {}
    group = None
    for line in lines:
        if line.startswith("["):
            group = line
        found = KEY.match(line)
        if found and found[2] == "en":
            english[(group, found[1])] = found[3]
    out = []
    group = None
    for line in lines:
        if line.startswith("["):
            group = line
        found = KEY.match(line)
        if found and found[2] == "en":
            continue
        if found and found[2] is None and (group, found[1]) in english:
            out += [f"{found[1]}={english[(group, found[1])]}", f"{found[1]}[ja]={found[3]}"]
        else:
            out.append(line)
    return "\n".join(out) + "\n"


def swap(parent):
    untranslated = {}
    for child in parent:
        language = child.get(LANG)
        if language is None:
            untranslated[child.tag] = child
            swap(child)
        elif language == "en" and child.tag in untranslated:
            original = untranslated.pop(child.tag)
            original.text, child.text = child.text, original.text
            original_children, english_children = list(original), list(child)
            for element in original_children:
                original.remove(element)
            for element in english_children:
                child.remove(element)
            original.extend(english_children)
            child.extend(original_children)
            child.set(LANG, "ja")


def xml(text):
    root = ET.fromstring(text)
    swap(root)
    return '<?xml version="1.0" encoding="UTF-8"?>\n' + ET.tostring(root, encoding="unicode") + "\n"


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in ("desktop", "xml"):
        sys.exit(__doc__)
    kind, source, out = sys.argv[1:]
    with open(source, encoding="utf-8") as f:
        text = f.read()
    with open(out, "w", encoding="utf-8") as f:
        f.write(desktop(text) if kind == "desktop" else xml(text))


if __name__ == "__main__":
    main()
