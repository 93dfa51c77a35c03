#!/usr/bin/python3
"""The translators' files: the templates and every catalog.

    catalogs.py template   # po/zanporu.pot and po/man/zanporu.6.pot are what
                           # tools/update_pot.py makes today
    catalogs.py complete   # every catalog sound, and the ones others fall back on whole

The first fails after a text of the game or of the manual page changes until
the templates are made anew, as the font test does for the glyphs. The second
checks every catalog as gettext does (msgfmt --check, its warnings too), its
Language, the placeholders of every translation and that it translates no
text the game no longer has; every language has a catalog of the manual
page. A catalog may leave messages untranslated (the game shows them in
English), except the two that stand in for the others: English for the
game's texts, Japanese, the game's own language, for the manual page.
"""

import os
import re
import subprocess
import sys
import tempfile

import polib

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TEMPLATE = os.path.join(ROOT, "po", "zanporu.pot")
MANUAL_TEMPLATE = os.path.join(ROOT, "po", "man", "zanporu.6.pot")
# The languages whose catalog must translate everything: English, shown for
# what another catalog lacks; Japanese, whose players get the manual page
# from it. The manual page's own language is English.
WHOLE = {TEMPLATE: "en", MANUAL_TEMPLATE: "ja"}
MANUAL_LANGUAGE = "en"
PLACEHOLDER = re.compile(r"%[1-9]")


def catalogs(template=TEMPLATE):
    folder = os.path.dirname(template)
    return [os.path.join(folder, n) for n in sorted(os.listdir(folder)) if n.endswith(".po")]


def language_of(path):
    return os.path.splitext(os.path.basename(path))[0]


def template_is_current():
    with tempfile.TemporaryDirectory() as scratch:
        made = os.path.join(scratch, "zanporu.pot")
        subprocess.run(["/usr/bin/python3", os.path.join(ROOT, "tools", "update_pot.py"), made],
                       check=True)
        problems = []
        for name, fresh_path, committed_path in (
                ("po/zanporu.pot", made, TEMPLATE),
                ("po/man/zanporu.6.pot", made + ".man", MANUAL_TEMPLATE)):
            with open(fresh_path, encoding="utf-8") as f:
                fresh = f.read()
            with open(committed_path, encoding="utf-8") as f:
                committed = f.read()
            if fresh == committed:
                print(f"{name} holds every text")
                continue
            fresh_ids = {e.msgid for e in polib.pofile(fresh)}
            committed_ids = {e.msgid for e in polib.pofile(committed)}
            problems += [f"{name} differs from what tools/update_pot.py makes:",
                         *(f"  new text: {t!r}" for t in sorted(fresh_ids - committed_ids)),
                         *(f"  gone: {t!r}" for t in sorted(committed_ids - fresh_ids))]
    return problems + ["run tools/update_pot.py and commit po/"] if problems else []


def catalog_problems(path, template):
    wanted = {e.msgid: e for e in polib.pofile(template)}
    name = os.path.relpath(path, ROOT)
    language = language_of(path)
    problems = []
    # gettext's own checks: the header, and the placeholders of every message
    # flagged as carrying some; a warning counts, as a translator's tools
    # show it.
    check = subprocess.run(["msgfmt", "--check", "-o", os.devnull, path],
                           capture_output=True, text=True)
    if check.returncode != 0 or check.stderr.strip():
        problems.append(f"{name}: msgfmt --check says:\n{check.stderr.strip()}")
    po = polib.pofile(path)
    if po.metadata.get("Language") != language:
        problems.append(f"{name}: its header says Language: {po.metadata.get('Language')!r}")
    entries = {e.msgid: e for e in po if not e.obsolete}
    untranslated = []
    for text in wanted:
        entry = entries.get(text)
        if entry is None:
            problems.append(f"{name}: lacks {text!r} (run tools/update_pot.py)")
        elif not entry.msgstr.strip() or "fuzzy" in entry.flags:
            untranslated.append(text)
        elif sorted(PLACEHOLDER.findall(entry.msgstr)) != sorted(PLACEHOLDER.findall(text)):
            problems.append(f"{name}: {text!r} has the placeholders "
                            f"{PLACEHOLDER.findall(entry.msgstr)} in {entry.msgstr!r}")
    for text in entries.keys() - wanted.keys() - {""}:
        problems.append(f"{name}: translates {text!r}, which the game no longer has")
    if WHOLE[template] == language:
        problems += [f"{name}: {text!r} is not translated" for text in untranslated]
    if not problems:
        print(f"{name}: {len(wanted) - len(untranslated)} of {len(wanted)} messages translated"
              + (f", {len(untranslated)} shown in English" if untranslated else ""))
    return problems


def catalogs_complete():
    found = catalogs()
    problems = [] if found else ["no catalog in po/"]
    manual_languages = {language_of(path) for path in catalogs(MANUAL_TEMPLATE)}
    for path in found:
        problems += catalog_problems(path, TEMPLATE)
        language = language_of(path)
        if language != MANUAL_LANGUAGE and language not in manual_languages:
            problems.append(f"{os.path.relpath(path, ROOT)}: no po/man/{language}.po for the "
                            "manual page (run tools/update_pot.py)")
    for path in catalogs(MANUAL_TEMPLATE):
        problems += catalog_problems(path, MANUAL_TEMPLATE)
    for template, language in WHOLE.items():
        if language not in {language_of(p) for p in catalogs(template)}:
            problems.append(f"no catalog {language} beside {os.path.relpath(template, ROOT)}")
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
