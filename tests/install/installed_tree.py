"""What an installation of the game must hold, checked on its folder tree.

Shared by test_install.py (cmake --install) and test_deb.py (the unpacked
Debian package). check() looks at an installation prefix (the folder that
holds bin/ or games/, and share/) and returns what it found; every fault
raises Failure with a sentence that says what is wrong.
"""

import configparser
import gzip
import os
import re
import subprocess
import xml.etree.ElementTree as ET
from pathlib import Path

APP_ID = "org.zanporu.Zanporu"
PROGRAM = "zanporu"
ICON_SIZES = [16, 22, 24, 32, 48, 64, 128, 256]
# The tree the installation was built from: its catalogs say which languages
# an installation speaks.
SOURCE = Path(__file__).resolve().parents[2]


class Failure(AssertionError):
    pass


def check_that(condition, message):
    if not condition:
        raise Failure(message)


def validate(tool, path):
    """Runs a validator; its warnings count as failures, its hints do not."""
    done = subprocess.run([*tool, str(path)], capture_output=True, text=True, timeout=60)
    output = (done.stdout + done.stderr).strip()
    complaints = [line for line in output.splitlines()
                  if re.match(r"^(E|W):|error|warning", line, re.IGNORECASE)]
    check_that(done.returncode == 0 and not complaints,
               f"{' '.join(tool)} {path.name} says:\n{output}")


def desktop_entry(path):
    parser = configparser.ConfigParser(interpolation=None, strict=True)
    parser.optionxform = str  # keys are case-sensitive
    parser.read(path, encoding="utf-8")
    check_that(parser.has_section("Desktop Entry"), f"{path.name} has no [Desktop Entry]")
    return parser["Desktop Entry"]


def check(prefix, bindirs, version, installed_at, site=None):
    """Checks the installation under prefix; bindirs are where the program may
    be (relative to prefix), version the game's version ("0.1.0"), and
    installed_at the prefix the build was configured for ("/usr"), which the
    tree under prefix stands for. site is the built page (build/web/site)
    whose files the installation carries for hosting, or None where it
    carries none.

    Returns the path of the program.
    """
    prefix = Path(prefix)
    share = prefix / "share"

    # The menu entry: valid, and saying what the game is.
    desktop = share / "applications" / f"{APP_ID}.desktop"
    check_that(desktop.is_file(), f"no menu entry at {desktop.relative_to(prefix)}")
    validate(["desktop-file-validate"], desktop)
    entry = desktop_entry(desktop)
    check_that(entry.get("Type") == "Application", f"Type={entry.get('Type')}")
    # In English where the desktop's language is none the game speaks, as the
    # game itself is; in Japanese from the game's own texts; in the language
    # of each other catalog where it translates them.
    check_that(entry.get("Name") == "Zanporu", f"Name={entry.get('Name')}")
    check_that(entry.get("Name[ja]") == "ザンポル", f"Name[ja]={entry.get('Name[ja]')}")
    for key in ("GenericName", "Comment", "Keywords"):
        check_that(re.fullmatch(r"[ -~×]+", entry.get(key, "")), f"{key}={entry.get(key)!r} is not English")
        check_that(re.search(r"[\u3040-\u30ff\u4e00-\u9fff]", entry.get(f"{key}[ja]", "")),
                   f"{key}[ja]={entry.get(f'{key}[ja]')!r} is not Japanese")
    check_that(not [k for k in entry if k.endswith("[en]")],
               f"the menu entry has keys in English besides its untranslated ones: {list(entry)}")
    categories = entry.get("Categories", "").split(";")
    check_that({"Game", "BoardGame"} <= set(categories), f"Categories={entry.get('Categories')}")
    check_that(entry.get("Keywords", "").strip(";"), "the menu entry has no Keywords")
    check_that(entry.get("Icon") == APP_ID, f"Icon={entry.get('Icon')}, expected {APP_ID}")

    # The program the entry starts, by the full path it is installed at: a
    # desktop's PATH need not hold the folder.
    exec_path = Path(entry.get("Exec", "").split()[0])
    installed_at = Path(installed_at)
    check_that(exec_path.is_absolute() and installed_at in exec_path.parents,
               f"Exec={entry.get('Exec')}: not the full path of a program under {installed_at}")
    command = exec_path.name
    found = [prefix / d / command for d in bindirs if (prefix / d / command).is_file()]
    check_that(len(found) == 1, f"Exec={exec_path}: found {found} in {bindirs}")
    program = found[0]
    check_that(program == prefix / exec_path.relative_to(installed_at),
               f"Exec={exec_path}, but the program is installed as {program.relative_to(prefix)}")
    check_that(os.access(program, os.X_OK), f"{program.relative_to(prefix)} is not executable")

    # The entry's one action offers a game to another device: the same
    # program with --host, named in English and in Japanese as the entry is.
    check_that(entry.get("Actions") == "host;", f"Actions={entry.get('Actions')!r}, expected 'host;'")
    parser = configparser.ConfigParser(interpolation=None, strict=True)
    parser.optionxform = str
    parser.read(desktop, encoding="utf-8")
    check_that(parser.has_section("Desktop Action host"), "the menu entry has no [Desktop Action host]")
    action = parser["Desktop Action host"]
    check_that(action.get("Exec") == f"{exec_path} --host",
               f"the action's Exec={action.get('Exec')!r}, expected '{exec_path} --host'")
    check_that(action.get("Name") == "Play with another device",
               f"the action's Name={action.get('Name')!r} is not its English")
    check_that(re.search(r"[\u3040-\u30ff\u4e00-\u9fff]", action.get("Name[ja]", "")),
               f"the action's Name[ja]={action.get('Name[ja]')!r} is not Japanese")

    # The icon the entry names, at every size of the theme, each as large as
    # its folder says.
    from PIL import Image

    for size in ICON_SIZES:
        icon = share / "icons" / "hicolor" / f"{size}x{size}" / "apps" / f"{APP_ID}.png"
        check_that(icon.is_file(), f"no icon at {icon.relative_to(prefix)}")
        with Image.open(icon) as image:
            check_that(image.format == "PNG" and image.size == (size, size),
                       f"{icon.relative_to(prefix)} is a {image.format} of {image.size}")
            check_that(image.mode == "RGBA", f"{icon.relative_to(prefix)} has no alpha channel")

    # The software-centre description: valid, naming the same entry, program
    # and release.
    metainfo = share / "metainfo" / f"{APP_ID}.metainfo.xml"
    check_that(metainfo.is_file(), f"no description at {metainfo.relative_to(prefix)}")
    validate(["appstreamcli", "validate", "--no-net"], metainfo)
    component = ET.parse(metainfo).getroot()
    check_that(component.findtext("id") == APP_ID, f"metainfo id {component.findtext('id')}")
    launchable = component.find("launchable[@type='desktop-id']")
    check_that(launchable is not None and (share / "applications" / launchable.text).is_file(),
               "the metainfo's launchable is not the installed menu entry")
    binaries = [b.text for b in component.findall("provides/binary")]
    check_that(binaries == [command], f"the metainfo provides {binaries}, the entry runs {command}")
    check_that(component.find("content_rating[@type='oars-1.1']") is not None,
               "the metainfo has no content rating")
    check_that(component.findtext("project_license"), "the metainfo has no licence")
    # Every text in English, untranslated, and in Japanese as a translation.
    lang = "{http://www.w3.org/XML/1998/namespace}lang"
    for path in ("name", "summary", "description/p", "releases/release/description/p"):
        texts = component.findall(path)
        english = [t.text for t in texts if t.get(lang) is None]
        japanese = [t.text.strip() for t in texts if t.get(lang) == "ja"]
        check_that(len(english) == len(japanese) > 0 and all(re.fullmatch(r"[ -~×]+", t) for t in english)
                   and all(re.search(r"[\u3040-\u30ff\u4e00-\u9fff]", t) for t in japanese),
                   f"the metainfo's {path} in English: {english}, in Japanese: {japanese}")
        check_that(not [t for t in texts if t.get(lang) == "en"],
                   f"the metainfo's {path} has an English translation besides its untranslated English")
    check_that(component.findtext("name") == "Zanporu", "the metainfo's untranslated name")
    releases = component.findall("releases/release")
    check_that(releases and releases[0].get("version") == version
               and all(r.get("date") for r in releases),
               f"the metainfo's releases are {[(r.get('version'), r.get('date')) for r in releases]}"
               f", the newest is not {version}")

    # Copyright, the licence of the built-in glyphs, and the changelog.
    doc = share / "doc" / PROGRAM
    check_that((doc / "copyright").is_file(), "no copyright file")
    check_that("SIL OPEN FONT LICENSE Version 1.1" in (doc / "OFL.txt").read_text("utf-8"),
               "OFL.txt is not the font's licence")
    check_that("OFL-1.1" in (doc / "copyright").read_text("utf-8"),
               "the copyright file does not cover the font")
    with gzip.open(doc / "changelog.Debian.gz", "rt", encoding="utf-8") as f:
        first = f.readline()
    check_that(re.match(rf"^{PROGRAM} \({re.escape(version)}-\d+\) ", first),
               f"the changelog starts with {first!r}")

    # The manual page of the program the menu entry starts, in English, and
    # in every other language the game speaks where man looks for a reader of
    # it: Japanese, and the language of each catalog.
    manual = share / "man" / "man6" / f"{command}.6.gz"
    languages = sorted(({"ja"} | {p.stem for p in (SOURCE / "po").glob("*.po")}) - {"en"})
    translated = {language: share / "man" / language / "man6" / f"{command}.6.gz"
                  for language in languages}
    sections = {}
    for page_file in (manual, *translated.values()):
        check_that(page_file.is_file(), f"no manual page at {page_file.relative_to(prefix)}")
        with gzip.open(page_file, "rt", encoding="utf-8") as f:
            text = f.read()
        title = re.search(r"^\.TH .*$", text, re.MULTILINE)
        check_that(title and re.match(rf'^\.TH {command.upper()} 6 \S+ "{command} {re.escape(version)}" ',
                                      title.group(0)),
                   f"{page_file.relative_to(prefix)} has the title {title and title.group(0)!r}, "
                   f"not the title of version {version}")
        sections[page_file] = re.findall(r"^\.SH (.*)$", text, re.MULTILINE)
    check_that(sections[manual][:1] == ["NAME"], f"the English manual page's sections: {sections[manual]}")
    japanese = sections[translated["ja"]]
    check_that(japanese and re.match(r"[\u3040-\u30ff\u4e00-\u9fff]", japanese[0]),
               f"the Japanese manual page starts with the section {japanese[:1]}")
    for page_file, found in sections.items():
        check_that(len(found) == len(sections[manual]),
                   f"{page_file.relative_to(prefix)} has the sections {found}, the English one {sections[manual]}")
    with gzip.open(manual, "rt", encoding="utf-8") as f:
        page = f.read()

    # The program names its version and lists its options without a display,
    # and the manual page lists the same options.
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    answer = subprocess.run([program, "--version"], env=env, capture_output=True, text=True,
                            timeout=30)
    check_that(answer.returncode == 0 and answer.stdout == f"{command} {version}\n",
               f"{command} --version ended with {answer.returncode}: {answer.stdout!r}")
    usage = subprocess.run([program, "--help"], env=env, capture_output=True, text=True,
                           timeout=30)
    check_that(usage.returncode == 0, f"{command} --help ended with {usage.returncode}")
    options = re.findall(r"(?<![\w-])--?[a-z][\w-]*", "\n".join(
        line for line in usage.stdout.splitlines() if line.startswith(" ")))
    check_that(options, f"{command} --help lists no options:\n{usage.stdout}")
    listed = page.split("\n.SH OPTIONS", 1)[-1].split("\n.SH ", 1)[0].replace("\\-", "-")
    missing = [o for o in options if not re.search(rf"(?<![\w-]){o}(?![\w-])", listed)]
    check_that(not missing, f"the manual page's OPTIONS do not list {missing}")

    # The network module, in a private folder of the library folder (lib/ or
    # lib/<multiarch>/), where the program finds it from its own folder:
    # --host loads it and goes on to look for the page's files.
    modules = sorted(prefix.glob("lib/**/network.so"))
    check_that(len(modules) == 1 and modules[0].parent.name == PROGRAM,
               f"the network module should be one lib/.../{PROGRAM}/network.so, found "
               f"{[str(m.relative_to(prefix)) for m in modules]}")
    module = modules[0]
    nowhere = prefix / "no-site"
    english = dict(env, LANG="en_US.UTF-8", LC_ALL="", LC_MESSAGES="", LANGUAGE="")
    hosting = subprocess.run([program, "--host", "--site", str(nowhere)], env=english,
                             capture_output=True, text=True, timeout=30)
    said = f"{command}: cannot host a game: the page's files are not in {nowhere}.\n"
    check_that(hosting.returncode == 1 and hosting.stderr == said,
               f"{command} --host ended with {hosting.returncode} and said {hosting.stderr!r}, "
               f"not in English that the page's files are missing: its network module did not load, "
               f"or does not speak the program's language")

    # The page's files, every one of them as built, where the program looks
    # for them by default.
    served = share / PROGRAM / "site"
    carried = set()
    if site is not None:
        site = Path(site)
        built = sorted(p.relative_to(site) for p in site.rglob("*") if p.is_file())
        for name in ("index.html", "page.js", "zanporu.js", "service-worker.js"):
            check_that(Path(name) in built, f"the built page in {site} has no {name}")
        for name in built:
            installed = served / name
            check_that(installed.is_file(), f"the page's {name} is not installed at {installed.relative_to(prefix)}")
            check_that(installed.read_bytes() == (site / name).read_bytes(),
                       f"the installed {installed.relative_to(prefix)} is not the built one")
            carried.add(installed)

    # And nothing else.
    expected = {desktop, metainfo, program, module, doc / "copyright", doc / "OFL.txt",
                doc / "changelog.Debian.gz", manual, *translated.values(), *carried}
    expected |= {share / "icons" / "hicolor" / f"{s}x{s}" / "apps" / f"{APP_ID}.png"
                 for s in ICON_SIZES}
    installed = {p for p in prefix.rglob("*") if not p.is_dir()}
    extra = sorted(str(p.relative_to(prefix)) for p in installed - expected)
    check_that(not extra, f"installed besides the game: {extra}")
    return program
