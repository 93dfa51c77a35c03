#!/usr/bin/python3
"""Takes every text of the game into the translators' template, po/zanporu.pot,
brings each catalog po/LANG.po up to date with it, and cuts the program's
font anew (tools/subset_font.py) so that it has the glyphs of every catalog.

    /usr/bin/python3 tools/update_pot.py          # after a text or a catalog changed
    /usr/bin/python3 tools/update_pot.py FILE     # the templates alone, into FILE and FILE.man

The texts are the game's own Japanese, read from:
  - game/Texts.h, ui/UiTexts.h, app/CommandLineTexts.h and ui/TerminalTexts.h: every
    string constant (the comment above a constant goes to the translator with it);
  - web/index.html: the text of every element and the attributes a person
    reads or hears (alt, title, aria-label, placeholder, and the content of
    <meta name="description">);
  - web/language.js, web/page.js and web/friend.js: the argument of every tr('...') call;
  - the desktop entry and the metainfo, as xgettext reads them, so that
    msgfmt --desktop and --xml find the same texts when they translate them.

A text that carries a number or a name carries it as %1, which a translation
must keep. The output is deterministic, with no dates in it, so that a test
can compare a fresh template with the committed one.

The manual page, written in English (assets/package/zanporu.6), has a
template of its own, po/man/zanporu.6.pot, as po4a reads the page; its
catalogs po/man/LANG.po translate it from English, Japanese among them. A
language that has a catalog of the game's texts and none of the manual page
gets one, untranslated, so that it has a manual page from the start.

A catalog fresh from msginit gets a revision date, which msginit leaves out
with --no-translator. Messages whose text changed are never guessed at (no
fuzzy matching): their old translation goes, and the message waits for its
translator.

Needs python3-polib, gettext (xgettext, msgmerge, msginit) and po4a; the
font, as tools/subset_font.py says.
"""

import ast
import datetime
import html.parser
import os
import re
import subprocess
import sys
import tempfile

import polib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TEMPLATE = os.path.join(ROOT, "po", "zanporu.pot")
MANUAL = "assets/package/zanporu.6"
MANUAL_TEMPLATE = os.path.join(ROOT, "po", "man", "zanporu.6.pot")
# The manual page's own language, which needs no catalog of it.
MANUAL_LANGUAGE = "en"
# gettext's mark of a date not yet filled in.
NO_DATE = "YEAR-MO-DA HO:MI+ZONE"
TEXT_HEADERS = ["game/Texts.h", "ui/UiTexts.h", "app/CommandLineTexts.h", "ui/TerminalTexts.h"]
PAGE_MARKUP = "web/index.html"
PAGE_SCRIPTS = ["web/language.js", "web/page.js", "web/friend.js"]
DESKTOP_FILES = ["assets/org.zanporu.Zanporu.desktop.in", "assets/org.zanporu.Zanporu.metainfo.xml"]

STRING_LITERAL = r'"(?:[^"\\\n]|\\.)*"'
CONSTANT = re.compile(r"((?:[ \t]*//[^\n]*\n)*)[ \t]*inline constexpr [\w:]+ (\w+)(?:\[\])? ="
                      r"((?:\s*" + STRING_LITERAL + r")+);")
TR_CALL = re.compile(r"\btr\(\s*('(?:[^'\\\n]|\\.)*'|\"(?:[^\"\\\n]|\\.)*\")\s*\)")
PLACEHOLDER = re.compile(r"%[1-9]")
READ_ATTRIBUTES = {"alt", "title", "aria-label", "placeholder"}


class Template:
    """The messages in the order they are first found, each with where."""

    def __init__(self):
        self.entries = {}

    def add(self, text, where, comment=""):
        entry = self.entries.get(text)
        if entry is None:
            entry = self.entries[text] = polib.POEntry(msgid=text, msgstr="")
            if PLACEHOLDER.search(text):
                entry.flags.append("qt-format")
        if (where, "") not in entry.occurrences:
            entry.occurrences.append((where, ""))
        if comment and comment not in (entry.comment or "").split("\n"):
            entry.comment = f"{entry.comment}\n{comment}" if entry.comment else comment


def read(path):
    with open(os.path.join(ROOT, path), encoding="utf-8") as f:
        return f.read()


def header_texts(template):
    for header in TEXT_HEADERS:
        found = 0
        for comment, name, literals in CONSTANT.findall(read(header)):
            text = "".join(ast.literal_eval(literal) for literal in re.findall(STRING_LITERAL, literals))
            lines = [line.strip()[2:].strip() for line in comment.strip().splitlines()]
            template.add(text, header, " ".join([name + ":", *lines]) if lines else name)
            found += 1
        if not found:
            sys.exit(f"update_pot: no texts found in {header}")


class PageTexts(html.parser.HTMLParser):
    """What a person reads or hears of the page's markup."""

    def __init__(self, template):
        super().__init__(convert_charrefs=True)
        self.template = template
        self.open = []

    def handle_starttag(self, tag, attrs):
        attributes = dict(attrs)
        for name, value in attrs:
            if name in READ_ATTRIBUTES and value and value.strip():
                self.add(value)
        if tag == "meta" and attributes.get("name") == "description" and attributes.get("content"):
            self.add(attributes["content"])
        if tag not in ("meta", "link", "img", "input", "br", "source"):
            self.open.append(tag)

    def handle_endtag(self, tag):
        if tag in self.open:
            while self.open.pop() != tag:
                pass

    def handle_data(self, data):
        if self.open and self.open[-1] in ("script", "style"):
            return
        if data.strip():
            self.add(data)

    def add(self, text):
        # As the page shows it: runs of white space are one blank.
        self.template.add(" ".join(text.split()), PAGE_MARKUP)


def script_texts(template):
    for script in PAGE_SCRIPTS:
        for literal in TR_CALL.findall(read(script)):
            template.add(ast.literal_eval(literal), script)


def desktop_texts(template):
    with tempfile.TemporaryDirectory() as scratch:
        out = os.path.join(scratch, "desktop.pot")
        subprocess.run(["xgettext", "--from-code=UTF-8", "--add-location=file",
                        "--force-po", "-o", out, *DESKTOP_FILES], cwd=ROOT, check=True)
        for entry in polib.pofile(out):
            for where, _ in entry.occurrences:
                template.add(entry.msgid, where, entry.comment)


def write_template(path):
    template = Template()
    header_texts(template)
    PageTexts(template).feed(read(PAGE_MARKUP))
    script_texts(template)
    desktop_texts(template)

    save_template(path, template.entries.values())
    return len(template.entries)


def save_template(path, entries):
    pot = polib.POFile(wrapwidth=79)
    # msginit copies this header into a new catalog, putting its language in
    # place of the first line: it is the translator's to edit there.
    pot.header = ("SOME DESCRIPTIVE TITLE.\n"
                  "This file is distributed under the same license as the zanporu package.")
    pot.metadata = {
        "Project-Id-Version": "zanporu",
        "PO-Revision-Date": NO_DATE,
        "Last-Translator": "FULL NAME <EMAIL@ADDRESS>",
        "Language-Team": "LANGUAGE <LL@li.org>",
        "Language": "",
        "MIME-Version": "1.0",
        "Content-Type": "text/plain; charset=UTF-8",
        "Content-Transfer-Encoding": "8bit",
    }
    pot.extend(entries)
    pot.save(path)


def write_manual_template(path):
    """The paragraphs of the manual page, as po4a finds them."""
    with tempfile.TemporaryDirectory() as scratch:
        out = os.path.join(scratch, "manual.pot")
        subprocess.run(["po4a-updatepo", "-f", "man", "-M", "UTF-8", "-m", MANUAL,
                        "-p", out], cwd=ROOT, check=True, stdout=subprocess.DEVNULL)
        entries = [entry for entry in polib.pofile(out) if entry.msgid]
    for entry in entries:
        # Where in the page, not on which line: a new line above a paragraph
        # changes nothing for its translators.
        entry.occurrences = [(where, "") for where, _ in entry.occurrences][:1]
    save_template(path, entries)
    return len(entries)


def date_new_catalog(catalog):
    """Gives a catalog fresh from msginit --no-translator its revision date."""
    with open(catalog, encoding="utf-8") as f:
        text = f.read()
    now = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M+0000")
    dated = text.replace(f'"PO-Revision-Date: {NO_DATE}\\n"', f'"PO-Revision-Date: {now}\\n"', 1)
    if "PO-Revision-Date:" not in dated.split("\n\n", 1)[0]:
        dated = dated.replace('"Project-Id-Version: zanporu\\n"\n',
                              f'"Project-Id-Version: zanporu\\n"\n"PO-Revision-Date: {now}\\n"\n', 1)
    if dated != text:
        with open(catalog, "w", encoding="utf-8") as f:
            f.write(dated)


def merge(catalog, template):
    """Brings a catalog up to date with its template, guessing at nothing."""
    date_new_catalog(catalog)
    subprocess.run(["msgmerge", "--quiet", "--update", "--backup=none", "--no-fuzzy-matching",
                    "--add-location=file", catalog, template], check=True)
    po = polib.pofile(catalog)
    print(f"{os.path.relpath(catalog, ROOT)}: {po.percent_translated()}% translated"
          + (f", {len(po.untranslated_entries())} to translate" if po.untranslated_entries() else ""))


def main():
    if len(sys.argv) > 1:
        write_template(sys.argv[1])
        write_manual_template(sys.argv[1] + ".man")
        return
    count = write_template(TEMPLATE)
    print(f"{os.path.relpath(TEMPLATE, ROOT)}: {count} messages")
    languages = []
    for catalog in catalogs(os.path.dirname(TEMPLATE)):
        merge(catalog, TEMPLATE)
        languages.append(os.path.splitext(os.path.basename(catalog))[0])

    count = write_manual_template(MANUAL_TEMPLATE)
    print(f"{os.path.relpath(MANUAL_TEMPLATE, ROOT)}: {count} messages")
    folder = os.path.dirname(MANUAL_TEMPLATE)
    for language in languages:
        catalog = os.path.join(folder, f"{language}.po")
        if language != MANUAL_LANGUAGE and not os.path.exists(catalog):
            subprocess.run(["msginit", "--no-translator", "-l", language, "-i", MANUAL_TEMPLATE,
                            "-o", catalog], check=True, stderr=subprocess.DEVNULL)
    for catalog in catalogs(folder):
        merge(catalog, MANUAL_TEMPLATE)
    subprocess.run(["/usr/bin/python3", os.path.join(ROOT, "tools", "subset_font.py")], check=True)


def catalogs(folder):
    return [os.path.join(folder, name) for name in sorted(os.listdir(folder)) if name.endswith(".po")]


if __name__ == "__main__":
    main()
