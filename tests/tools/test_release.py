#!/usr/bin/python3
"""What the source tree says about the game's licence and releases.

    test_release.py SOURCE_DIR VERSION

- The licence: LICENSE is the MIT licence of the Zanporu developers. The
  Debian copyright file, in DEP-5 form, is also the REUSE description of the
  tree (.reuse/dep5): MIT for every file but the font's, with the same text as
  LICENSE, and OFL-1.1 for the font, whose copyright line names its Reserved
  Font Names as the font's own licence file does; the font built into the game
  goes by none of them. The metainfo says "MIT AND OFL-1.1", the README's last
  section names both, and `reuse lint` finds every file covered.
- The releases: the newest in NEWS.md is VERSION, and the metainfo lists the
  same releases in the same order, with the same dates and the same notes.
"""

import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
from pathlib import Path

from debian.copyright import Copyright

APP_ID = "org.zanporu.Zanporu"
HOLDER = "2026 Zanporu developers"
FONT = "assets/fonts/NotoSansJP-Zanporu.otf"
# What .gitignore keeps out of the tree, for a tree that is no git checkout.
NOT_SOURCE = {"build", "out", "node_modules", "__pycache__"}


class Failure(AssertionError):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def words(text):
    return " ".join(text.split())


def paragraphs(text):
    return [words(p) for p in re.split(r"\n\s*\n", text.strip()) if p.strip()]


def check_licence(root):
    licence = (root / "LICENSE").read_text("utf-8")
    title, holder, *body = paragraphs(licence)
    check(title == "MIT License" and holder == f"Copyright (c) {HOLDER}",
          f"LICENSE starts with {title!r}, {holder!r}")
    check(body[0].startswith("Permission is hereby granted, free of charge")
          and body[-1].startswith('THE SOFTWARE IS PROVIDED "AS IS"'),
          "LICENSE is not the text of the MIT licence")

    dep5 = root / "assets" / "package" / "copyright"
    check((root / ".reuse" / "dep5").read_bytes() == dep5.read_bytes(),
          ".reuse/dep5 is not the Debian copyright file")
    with open(dep5, encoding="utf-8") as f:
        copyright = Copyright(f, strict=True)
    for path, expected in (("app/main.cpp", "MIT"), ("NEWS.md", "MIT"), (FONT, "OFL-1.1"),
                           ("assets/fonts/OFL.txt", "OFL-1.1")):
        found = copyright.find_files_paragraph(path)
        check(found is not None and found.license.synopsis == expected,
              f"the copyright file gives {path} "
              f"{found.license.synopsis if found else 'no licence'}, not {expected}")
    check(copyright.find_files_paragraph("app/main.cpp").copyright == HOLDER,
          "the copyright file does not name the Zanporu developers")
    mit = [p.license.text for p in copyright.all_license_paragraphs()
           if p.license.synopsis == "MIT"]
    check(mit and paragraphs(mit[0]) == body,
          "the copyright file's MIT text is not the text of LICENSE")

    font = copyright.find_files_paragraph(FONT)
    stated = (root / "assets" / "fonts" / "OFL.txt").read_text("utf-8").partition("\n")[0]
    check(words(stated).rstrip(".") == f"Copyright © {words(font.copyright)}".rstrip("."),
          f"the copyright file gives the font {font.copyright!r}, its licence file {stated!r}")
    reserved = re.findall(r"'([^']+)'", font.copyright.partition("Reserved Font Name")[2])
    check(reserved, f"the font's copyright {font.copyright!r} names no Reserved Font Name")
    from fontTools.ttLib import TTFont

    names = {record.toUnicode() for record in TTFont(root / FONT)["name"].names
             if record.nameID in (1, 3, 4, 6, 16, 17)}
    taken = sorted(n for n in names for r in reserved if r.lower() in n.lower())
    check(not taken, f"the built-in font is named {taken}, with a Reserved Font Name")

    metainfo = ET.parse(root / "assets" / f"{APP_ID}.metainfo.xml").getroot()
    check(metainfo.findtext("project_license") == "MIT AND OFL-1.1",
          f"the metainfo's licence is {metainfo.findtext('project_license')!r}")
    readme = (root / "README.md").read_text("utf-8")
    heading, _, last = readme.rpartition("\n## ")[2].partition("\n")
    check("Licen" in heading and "MIT" in last and "OFL-1.1" in last,
          f"the README's last section, {heading!r}, does not give the licences")


def reuse_lint(root):
    if (root / ".git").exists():
        tree = root  # reuse leaves out what git ignores
    else:
        tree = Path(tempfile.mkdtemp(prefix="zanporu-reuse-")) / "tree"
        shutil.copytree(root, tree, symlinks=True,
                        ignore=lambda folder, names: [n for n in names if n in NOT_SOURCE])
    try:
        done = subprocess.run(["reuse", "--root", str(tree), "lint"], capture_output=True,
                              text=True, timeout=120)
    finally:
        if tree != root:
            shutil.rmtree(tree.parent, ignore_errors=True)
    check(done.returncode == 0, f"reuse lint says:\n{done.stdout[-4000:]}{done.stderr}")


def news_releases(root):
    releases = []
    for block in re.split(r"^## ", (root / "NEWS.md").read_text("utf-8"), flags=re.M)[1:]:
        heading, _, body = block.partition("\n")
        found = re.fullmatch(r"(\d+\.\d+\.\d+) \((\d{4}-\d{2}-\d{2})\)", heading.strip())
        check(found, f"NEWS.md: {heading!r} is not a heading of the form 'VERSION (YYYY-MM-DD)'")
        notes = [("li", words(line[2:])) if line.startswith("- ") else ("p", words(line))
                 for line in body.splitlines() if line.strip()]
        releases.append((found[1], found[2], notes))
    return releases


def metainfo_releases(root):
    metainfo = ET.parse(root / "assets" / f"{APP_ID}.metainfo.xml").getroot()
    releases = []
    for release in metainfo.findall("releases/release"):
        notes = []
        description = release.find("description")
        for part in description if description is not None else []:
            if part.get("{http://www.w3.org/XML/1998/namespace}lang"):
                continue  # a translation
            if part.tag == "p":
                notes.append(("p", words(part.text or "")))
            else:
                notes += [("li", words(item.text or "")) for item in part
                          if not item.get("{http://www.w3.org/XML/1998/namespace}lang")]
        releases.append((release.get("version"), release.get("date"), notes))
    return releases


def check_releases(root, version):
    news = news_releases(root)
    check(news, "NEWS.md lists no release")
    check(news[0][0] == version, f"the newest release in NEWS.md is {news[0][0]}, not {version}")
    dates = [date for _, date, _ in news]
    check(dates == sorted(dates, reverse=True), f"NEWS.md is not newest first: {dates}")
    listed = metainfo_releases(root)
    check([r[:2] for r in listed] == [r[:2] for r in news],
          f"the metainfo's releases {[r[:2] for r in listed]} are not NEWS.md's "
          f"{[r[:2] for r in news]}")
    for (number, _, told), (_, _, noted) in zip(listed, news):
        check(told == noted, f"the metainfo's notes of {number} are not NEWS.md's:\n"
                             f"  metainfo: {told}\n  NEWS.md:  {noted}")


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    root, version = Path(sys.argv[1]).resolve(), sys.argv[2]
    try:
        check_licence(root)
        check_releases(root, version)
        reuse_lint(root)
    except Failure as failure:
        print(f"FAIL: {failure}")
        return 1
    print(f"PASS: MIT and OFL-1.1 throughout, release {version} the same in NEWS.md and the "
          "metainfo")
    return 0


if __name__ == "__main__":
    sys.exit(main())
