#!/usr/bin/python3
"""The translators' files: the template and every catalog.

    catalogs.py template   # po/zanporu.pot is what tools/update_pot.py makes today
    catalogs.py complete   # every catalog translates every message, placeholders kept

The first fails after a text of the game changes until the template is made
anew, as the font test does for the glyphs; the second until every catalog
has the new text translated.
"""

import os
import re
import subprocess
import sys
import tempfile

import polib

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TEMPLATE = os.path.join(ROOT, "po", "zanporu.pot")
PLACEHOLDER = re.compile(r"%[1-9]")


def catalogs():
    folder = os.path.dirname(TEMPLATE)
    return [os.path.join(folder, n) for n in sorted(os.listdir(folder)) if n.endswith(".po")]


def template_is_current():
    with tempfile.TemporaryDirectory() as scratch:
        made = os.path.join(scratch, "zanporu.pot")
        subprocess.run(["/usr/bin/python3", os.path.join(ROOT, "tools", "update_pot.py"), made],
                       check=True)
        with open(made, encoding="utf-8") as f:
            fresh = f.read()
    with open(TEMPLATE, encoding="utf-8") as f:
        committed = f.read()
    if fresh == committed:
        print("po/zanporu.pot holds every text of the game")
        return []
    fresh_ids = {e.msgid for e in polib.pofile(fresh)}
    committed_ids = {e.msgid for e in polib.pofile(committed)}
    return ["po/zanporu.pot differs from what tools/update_pot.py makes:",
            *(f"  new text: {t!r}" for t in sorted(fresh_ids - committed_ids)),
            *(f"  gone: {t!r}" for t in sorted(committed_ids - fresh_ids)),
            "run tools/update_pot.py and commit po/"]


def catalogs_complete():
    wanted = {e.msgid: e for e in polib.pofile(TEMPLATE)}
    found = catalogs()
    problems = [] if found else ["no catalog in po/"]
    for path in found:
        name = os.path.relpath(path, ROOT)
        language = os.path.splitext(os.path.basename(path))[0]
        # gettext's own checks: the header, and the placeholders of every
        # message flagged as carrying some.
        check = subprocess.run(["msgfmt", "--check", "-o", os.devnull, path],
                               capture_output=True, text=True)
        if check.returncode != 0:
            problems.append(f"{name}: msgfmt --check says:\n{check.stderr.strip()}")
        po = polib.pofile(path)
        if po.metadata.get("Language") != language:
            problems.append(f"{name}: its header says Language: {po.metadata.get('Language')!r}")
        entries = {e.msgid: e for e in po if not e.obsolete}
        for text in wanted:
            entry = entries.get(text)
            if entry is None:
                problems.append(f"{name}: lacks {text!r} (run tools/update_pot.py)")
            elif not entry.msgstr.strip() or "fuzzy" in entry.flags:
                problems.append(f"{name}: {text!r} is not translated")
            elif sorted(PLACEHOLDER.findall(entry.msgstr)) != sorted(PLACEHOLDER.findall(text)):
                problems.append(f"{name}: {text!r} has the placeholders "
                                f"{PLACEHOLDER.findall(entry.msgstr)} in {entry.msgstr!r}")
        for text in entries.keys() - wanted.keys() - {""}:
            problems.append(f"{name}: translates {text!r}, which the game no longer has")
        if not any(p.startswith(name) for p in problems):
            print(f"{name}: all {len(wanted)} messages translated")
    return problems


def main():
    checks = {"template": template_is_current, "complete": catalogs_complete}
    if len(sys.argv) != 2 or sys.argv[1] not in checks:
        sys.exit(__doc__)
    problems = checks[sys.argv[1]]()
    for problem in problems:
        print(problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
