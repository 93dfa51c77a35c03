#!/usr/bin/python3
"""Makes the manual page in one language from its catalog, at build time.

    manual_page.py PAGE VERSION CATALOG OUT.gz

PAGE is the English manual page (assets/package/zanporu.6), CATALOG its
translation po/man/LANG.po (or the template po/man/zanporu.6.pot, for a
language with no catalog of the page yet). po4a puts each translated
paragraph in place of the English one and keeps the English of every
paragraph the catalog lacks, so a half-done translation still gives a whole
page. An addendum beside the catalog (po/man/LANG.add, po4a's own format)
adds what only that language needs: Japanese, which has no blanks to stretch,
is set left-aligned. @PROJECT_VERSION@ becomes VERSION, and the page is compressed the way
Debian's tools expect (gzip -9, no name or time stamp).

Says in one line how much of the page the catalog translates.

Needs po4a and python3-polib.
"""

import os
import subprocess
import sys
import tempfile

import polib


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    page, version, catalog, out = sys.argv[1:]
    po = polib.pofile(catalog)
    messages = [entry for entry in po if entry.msgid and not entry.obsolete]
    translated = [entry for entry in po.translated_entries() if not entry.obsolete]
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(catalog))))
    language = po.metadata.get("Language") or os.path.splitext(os.path.basename(catalog))[0]
    with tempfile.TemporaryDirectory() as scratch:
        made = os.path.join(scratch, "page")
        # Keep the page whatever share is translated (-k 0): what is not is
        # English, as in the game.
        addendum = os.path.splitext(catalog)[0] + ".add"
        added = ["-a", addendum] if os.path.exists(addendum) else []
        subprocess.run(["po4a-translate", "-f", "man", "-M", "UTF-8", "-L", "UTF-8", "-k", "0",
                        "-m", page, "-p", catalog, *added, "-l", made],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(made, encoding="utf-8") as f:
            text = f.read().replace("@PROJECT_VERSION@", version)
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    with open(out, "wb") as f:
        subprocess.run(["gzip", "-9", "-n", "-c"], input=text.encode("utf-8"), stdout=f, check=True)
    missing = len(messages) - len(translated)
    print(f"manual page in {language}: {len(translated)} of {len(messages)} paragraphs translated"
          + (f" ({os.path.relpath(catalog, root)}), {missing} in English" if missing else
             f" ({os.path.relpath(catalog, root)})"))


if __name__ == "__main__":
    main()
