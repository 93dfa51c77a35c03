#!/usr/bin/python3
"""A new language, added the way a translator adds one, on a copy of the tree.

    new_language.py recipe    # msginit, a few translations, update_pot.py, build, tests
    new_language.py update    # update_pot.py guesses at nothing and cuts the font anew
    new_language.py page      # the same catalog in the page's script, rebuilt after an edit

recipe follows the steps for a new catalog (German here) with most of it left
untranslated: the new catalog's header is the translator's, the build says
how complete it is, the language tests stay green, the program shows English
for what the catalog lacks, the page's tables do the same, the catalog brings
its manual page and its menu entry, and after an edit of the catalog an
incremental build carries the new translation.

update changes a text of the game and a paragraph of the manual page, and
gives a catalog a character no text has yet: tools/update_pot.py then leaves
no fuzzy guess in any catalog and the font gets the character's glyph.

page makes the page's script alone in a build for the browser (Emscripten),
with the catalog and after an edit of it.

Each builds only what it looks at, in a scratch folder, and takes a minute or
less.
"""

import gzip
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

import polib

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PYTHON = "/usr/bin/python3"
JOBS = "4"

# The few messages the throw-away catalog translates, by their Japanese.
GERMAN = {
    "設定": "Einstellungen",
    "閉じる": "Schließen",
    "海戦ゲーム": "Seeschlachtspiel",
}
# Left untranslated: the program must show it in English.
UNTRANSLATED = "戦艦を配置してください"
# Translated only after the first build, for the incremental one.
LATER = ("リスタート", "Neustart")
# Of the manual page.
GERMAN_MANUAL = {"NAME": "BEZEICHNUNG"}
# German in the environment of the program.
IN_GERMAN = {"LANG": "de_DE.UTF-8", "LANGUAGE": "de"}


class Failure(AssertionError):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def run(command, cwd, env=None, **kwargs):
    done = subprocess.run(command, cwd=cwd, env=env, capture_output=True, text=True, **kwargs)
    check(done.returncode == 0,
          f"{' '.join(command)} ended with {done.returncode}:\n{done.stdout[-3000:]}{done.stderr[-3000:]}")
    return done


def copy_tree(scratch):
    source = os.path.join(scratch, "zanporu")
    shutil.copytree(ROOT, source, symlinks=True,
                    ignore=shutil.ignore_patterns(".git", "build", "node_modules"))
    # The page's build takes its hashing library from npm's folder: the
    # copy's is a link to the repository's, which npm ci filled.
    modules = os.path.join(ROOT, "node_modules")
    if os.path.isdir(modules):
        os.symlink(modules, os.path.join(source, "node_modules"))
    return source


def translate(catalog, translations):
    po = polib.pofile(catalog)
    for entry in po:
        if entry.msgid in translations:
            entry.msgstr = translations[entry.msgid]
    po.save()


def probe(build, *texts):
    environment = {k: v for k, v in os.environ.items() if not k.startswith("LC_")}
    environment.update(IN_GERMAN)
    program = os.path.join(build, "tests", "widgets", "language_probe")
    return run([program, *texts], cwd=build, env=environment).stdout.splitlines()


def english(source, text):
    return {e.msgid: e.msgstr for e in polib.pofile(os.path.join(source, "po", "en.po"))}[text]


def manual_page(build, language):
    page = os.path.join(build, "assets", "man", language, "zanporu.6.gz")
    check(os.path.exists(page), f"the build made no manual page in {language}")
    with gzip.open(page, "rt", encoding="utf-8") as f:
        return f.read()


def build_targets(source, build):
    return run(["cmake", "--build", build, "--parallel", JOBS, "--target", "language_probe",
                "tst_language", "tst_desktop_language", "compressed_docs",
                "translated_desktop_files"], cwd=source).stdout


def new_catalog(scratch):
    """A copy of the tree with a German catalog by the recipe; its path."""
    source = copy_tree(scratch)
    catalog = os.path.join(source, "po", "de.po")
    # The template as the tools make it today, which a translator takes.
    run([PYTHON, "tools/update_pot.py"], cwd=source)
    run(["msginit", "--no-translator", "-l", "de", "-i", "po/zanporu.pot", "-o", "po/de.po"],
        cwd=source)
    with open(catalog, encoding="utf-8") as f:
        header = f.read().split("\nmsgid", 1)[0]
    check(not re.search(r"do not edit|by hand", header, re.IGNORECASE),
          f"the new catalog's header tells its translator not to edit it:\n{header}")
    translate(catalog, GERMAN)
    run([PYTHON, "tools/update_pot.py"], cwd=source)
    warnings = run(["msgfmt", "--check", "-o", os.devnull, catalog], cwd=source).stderr
    check(not warnings.strip(), f"msgfmt --check on the new catalog says:\n{warnings}")
    return source, catalog


def page_tables(script):
    with open(script, encoding="utf-8") as f:
        return json.loads(re.search(r"const PageCatalogs = (\{.*?\n\});", f.read(), re.S)[1])


def page():
    with tempfile.TemporaryDirectory(prefix="zanporu-new-language-page-") as scratch:
        source, catalog = new_catalog(scratch)
        build = os.path.join(source, "build", "web")
        run(["cmake", "--preset", "web"], cwd=source)
        target = ["cmake", "--build", build, "--target", "zanporu_page_script"]
        run(target, cwd=source)
        script = os.path.join(build, "site", "page.js")
        tables = page_tables(script)
        check(tables["de"].get("設定") == "Einstellungen"
              and tables["de"].get(LATER[0]) == tables["en"][LATER[0]],
              f"the page's German table: {tables['de']}")
        # An edit of the catalog, and an incremental build.
        translate(catalog, dict([LATER]))
        run(target, cwd=source)
        check(page_tables(script)["de"].get(LATER[0]) == LATER[1],
              "after the catalog changed, the rebuilt page's script has the old German table")
    print("PASS: the page's script has a new catalog, English for what it lacks, and an edit after "
          "an incremental build")


def recipe():
    with tempfile.TemporaryDirectory(prefix="zanporu-new-language-") as scratch:
        source, catalog = new_catalog(scratch)
        manual_catalog = os.path.join(source, "po", "man", "de.po")
        check(os.path.exists(manual_catalog), "tools/update_pot.py made no po/man/de.po")
        translate(manual_catalog, GERMAN_MANUAL)

        build = os.path.join(source, "build", "ci")
        run(["cmake", "--preset", "ci"], cwd=source)
        said = build_targets(source, build)
        total = len(polib.pofile(os.path.join(source, "po", "zanporu.pot")))
        line = f"po/de.po: {len(GERMAN)} of {total} messages translated, {total - len(GERMAN)} shown in English"
        check(line in said, f"the build does not say {line!r}:\n{said}")
        check("po/en.po: " in said, f"the build says nothing of po/en.po:\n{said}")

        tests = run(["ctest", "--test-dir", build, "--output-on-failure", "-R",
                     "^(tst_language|tst_desktop_language|catalogs_template|catalogs_complete)$"],
                    cwd=source)
        check("100% tests passed" in tests.stdout and "out of 4" in tests.stdout,
              f"the language tests with the new catalog:\n{tests.stdout}")

        # The program in German, and in English for what German lacks.
        shown = probe(build, "設定", UNTRANSLATED, LATER[0])
        expected = ["de", "Einstellungen", english(source, UNTRANSLATED), english(source, LATER[0])]
        check(shown == expected, f"the program under {IN_GERMAN} shows {shown}, not {expected}")
        # The page's tables likewise.
        page = os.path.join(scratch, "page.js")
        run([PYTHON, "tools/catalog_tables.py", "js", page, "po/zanporu.pot", "po/de.po", "po/en.po",
             "--"], cwd=source)
        tables = page_tables(page)
        page_texts = {e.msgid for e in polib.pofile(os.path.join(source, "po", "zanporu.pot"))
                      if any(w.startswith("web/") for w, _ in e.occurrences)}
        check(set(tables["de"]) == page_texts and tables["de"]["設定"] == "Einstellungen"
              and all(tables["de"][t] == tables["en"][t] for t in page_texts - GERMAN.keys()),
              f"the page's German table: {tables['de']}")

        # Its manual page, German where translated and English elsewhere, and
        # its menu entry, which stays valid, as the metainfo does.
        page_de = manual_page(build, "de")
        check(".SH BEZEICHNUNG" in page_de and ".SH DESCRIPTION" in page_de,
              f"the German manual page's sections: {re.findall(r'^[.]SH .*', page_de, re.M)}")
        check("manual page in de: 1 of " in said, f"the build says nothing of the German manual page:\n{said}")
        entry = os.path.join(build, "assets", "org.zanporu.Zanporu.desktop")
        with open(entry, encoding="utf-8") as f:
            keys = f.read().splitlines()
        check("GenericName[de]=Seeschlachtspiel" in keys and "Name=Zanporu" in keys,
              f"the menu entry with the German catalog: {keys}")
        run(["desktop-file-validate", entry], cwd=source)
        run(["appstreamcli", "validate", "--no-net",
             os.path.join(build, "assets", "org.zanporu.Zanporu.metainfo.xml")], cwd=source)

        # The translator goes on: an incremental build carries the new text.
        translate(catalog, dict([LATER]))
        translate(manual_catalog, {"DESCRIPTION": "BESCHREIBUNG"})
        build_targets(source, build)
        shown = probe(build, LATER[0])
        check(shown == ["de", LATER[1]], f"after the catalog changed, the rebuilt program shows {shown}")
        check(".SH BESCHREIBUNG" in manual_page(build, "de"),
              "after the manual page's catalog changed, the rebuilt page is the old one")
    print("PASS: a new catalog by the recipe builds, passes the language tests, shows English for what "
          "it lacks and brings its manual page and menu entry")


def fuzzy_entries(source):
    found = []
    for folder in ("po", os.path.join("po", "man")):
        for name in sorted(os.listdir(os.path.join(source, folder))):
            if name.endswith(".po"):
                found += [f"{folder}/{name}: {e.msgid!r}" for e in polib.pofile(os.path.join(source, folder, name))
                          if "fuzzy" in e.flags and not e.obsolete]
    return found


def update():
    from fontTools.ttLib import TTFont

    with tempfile.TemporaryDirectory(prefix="zanporu-update-pot-") as scratch:
        source = copy_tree(scratch)
        font = os.path.join(source, "assets", "fonts", "NotoSansJP-Zanporu.otf")
        new_character = "ß"
        check(ord(new_character) not in TTFont(font).getBestCmap(),
              f"the font has {new_character} already; the test needs a character it lacks")

        # A text of the game and a paragraph of the manual page changed by a
        # character, the kind of change msgmerge would guess an old
        # translation for; and a catalog that uses a new character.
        texts = os.path.join(source, "game", "Texts.h")
        with open(texts, encoding="utf-8") as f:
            code = f.read()
        check(f'"{UNTRANSLATED}"' in code, f"game/Texts.h has no {UNTRANSLATED!r}")
        with open(texts, "w", encoding="utf-8") as f:
            f.write(code.replace(f'"{UNTRANSLATED}"', f'"{UNTRANSLATED}！"', 1))
        page = os.path.join(source, "assets", "package", "zanporu.6")
        with open(page, encoding="utf-8") as f:
            manual = f.read()
        with open(page, "w", encoding="utf-8") as f:
            f.write(manual.replace("Print the name and version of the game and exit.",
                                   "Print the name and the version of the game and exit.", 1))
        translate(os.path.join(source, "po", "en.po"), {"閉じる": f"Clo{new_character}e"})

        run([PYTHON, "tools/update_pot.py"], cwd=source)
        fuzzy = fuzzy_entries(source)
        check(not fuzzy, "tools/update_pot.py guessed translations, marked fuzzy:\n  " + "\n  ".join(fuzzy))
        en = {e.msgid: e for e in polib.pofile(os.path.join(source, "po", "en.po")) if not e.obsolete}
        check(en[f"{UNTRANSLATED}！"].msgstr == "", "the changed text kept a translation in po/en.po")
        ja = {e.msgid: e for e in polib.pofile(os.path.join(source, "po", "man", "ja.po")) if not e.obsolete}
        check(ja["Print the name and the version of the game and exit."].msgstr == "",
              "the changed paragraph kept a translation in po/man/ja.po")
        check(ord(new_character) in TTFont(font).getBestCmap(),
              f"tools/update_pot.py did not cut the font anew for the {new_character} of a catalog")
    print("PASS: tools/update_pot.py guesses at nothing and cuts the font for every catalog's characters")


def main():
    checks = {"recipe": recipe, "update": update, "page": page}
    if len(sys.argv) != 2 or sys.argv[1] not in checks:
        sys.exit(__doc__)
    try:
        checks[sys.argv[1]]()
    except Failure as failure:
        print(f"FAIL: {failure}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
