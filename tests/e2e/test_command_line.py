#!/usr/bin/python3
"""The built game's command line.

    test_command_line.py PATH/TO/zanporu VERSION

--help and --version answer without a display (none is set for them): the
usage or "zanporu VERSION" on stdout, status 0. Any other argument that is not
one of Qt's own options is refused: one sentence naming it, then the same
usage, on stderr, status 2. "--" ends the options; the game takes no other
argument, so anything after it is refused too. An accepted command line starts
the game, which without a display says so in one sentence, status 1. Each of
these in the game's own Japanese (under C.UTF-8) and in English.

Every option Qt itself takes must start the game: with each, the window comes
up on a private X display; where the option shows (-name, -title), Qt must
have taken it.
"""

import os
import re
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from window_session import start_xvfb, stop_group  # noqa: E402

TITLE = "ザンポル"
# A link of the form a host prints; nothing listens there.
LINK = "http://127.0.0.1:9/#k=" + "0123456789abcdef" * 2
JAPANESE, ENGLISH = "C.UTF-8", "en_US.UTF-8"

# What the program says, by language; "{}" is the argument refused.
SAYS = {
    JAPANESE: {
        "usage": "使用法: zanporu ",
        "unknown": "zanporu: 「{}」というオプションはありません。",
        "value": "zanporu: オプション「{}」には値が必要です。",
        "stray": "zanporu: 余分な引数「{}」があります。",
        "no display": ("zanporu: ディスプレイがないため、起動できません"
                       "（DISPLAY が設定されていません）。"),
        "only with host": "zanporu: オプション「{}」は --host と共にしか使えません。",
        "host or join": "zanporu: --host と --join は同時に使えません。",
        "address": "zanporu: 「{}」は IP アドレスではありません。",
        "link": "zanporu: 「{}」は対戦に参加するためのリンクではありません。",
        "no site": "zanporu: ページのファイルが {} にないため、対戦を開けません。",
        "no single address": "zanporu: {} は一つのアドレスではないため、対戦を開けません。",
        "cannot listen": "zanporu: {} で待ち受けられないため、対戦を開けません（{}）。",
    },
    ENGLISH: {
        "usage": "Usage: zanporu ",
        "unknown": "zanporu: unknown option '{}'",
        "value": "zanporu: option '{}' requires a value",
        "stray": "zanporu: unexpected argument '{}'",
        "no display": "zanporu: no display to start on (DISPLAY is not set).",
        "only with host": "zanporu: option '{}' works only with --host",
        "host or join": "zanporu: --host and --join cannot be used together",
        "address": "zanporu: '{}' is not an IP address",
        "link": "zanporu: '{}' is not a link to join a game by",
        "no site": "zanporu: cannot host a game: the page's files are not in {}.",
        "no single address": "zanporu: cannot host a game: {} is no single address.",
        "cannot listen": "zanporu: cannot host a game: cannot listen on {} ({}).",
    },
}

# (arguments, exit status, what the program prints: "usage", "version", "no
# display" for a game started without one, or a refusal and the argument it
# names; a refusal of SENTENCE_ALONE comes without the usage)
ANSWERED = [
    (["--version"], 0, "version"),
    (["--help"], 0, "usage"),
    (["-h"], 0, "usage"),
    (["-platform", "xcb", "--help"], 0, "usage"),  # a Qt option before it
    (["--help", "--"], 0, "usage"),
    (["--verbose"], 2, ("unknown", "--verbose")),
    (["-help"], 2, ("unknown", "-help")),  # no single-dash long form
    (["saved-game.txt"], 2, ("stray", "saved-game.txt")),
    (["-style"], 2, ("value", "-style")),  # a Qt option without its value
    (["--", "saved-game.txt"], 2, ("stray", "saved-game.txt")),
    (["--", "--help"], 2, ("stray", "--help")),  # after "--", no option
    (["--", "--"], 2, ("stray", "--")),
    (["-display", ":0", "--", "-style", "fusion"], 2, ("stray", "-style")),
    ([], 1, "no display"),
    (["--"], 1, "no display"),
    (["-reverse", "--"], 1, "no display"),
    (["-display", "--"], 1, "no display"),  # "--" as the value of an option
    # A game against another device: the host's options go with --host alone,
    # and what they name is checked before any display is asked for.
    (["--address", "127.0.0.1"], 2, ("only with host", "--address")),
    (["--site", ".", "--address", "127.0.0.1"], 2, ("only with host", "--site")),
    (["--join", LINK, "--site", "."], 2, ("only with host", "--site")),
    (["--host", "--join", LINK], 2, ("host or join", "")),
    (["--join", LINK, "--host"], 2, ("host or join", "")),
    (["--host", "--address", "the-kitchen"], 2, ("address", "the-kitchen")),
    # Only an address written out whole: Qt alone reads "1.2.3" as 1.2.0.3.
    *((["--host", "--address", text], 2, ("address", text))
      for text in ("1.2.3", "1", "1.2.3.4.5", "256.1.1.1", "0x7f.0.0.1", "127.0.0.01",
                   "127.0.0.1 ", "1.2.3.4/24", "127.0.0.1%lo", "fe80::1::2", "::ffff:1.2.3",
                   "fe80::1%", "")),
    # A whole address passes, and the host goes on to look for the page's files.
    *((["--host", "--address", text, "--site", "/nonexistent/site"], 1,
       ("no site", "/nonexistent/site"))
      for text in ("192.168.1.20", "127.0.0.1", "::1", "fd00::2", "fe80::1%lo",
                   "::ffff:192.168.1.20")),
    (["--host", "--address"], 2, ("value", "--address")),
    (["--join"], 2, ("value", "--join")),
    (["--join", "https://127.0.0.1:8080/#k=" + "0" * 32], 2,
     ("link", "https://127.0.0.1:8080/#k=" + "0" * 32)),
    (["--join", LINK[:-1]], 2, ("link", LINK[:-1])),  # a token one digit short
    (["--join", "127.0.0.1:8080"], 2, ("link", "127.0.0.1:8080")),
    (["--host", "--site", "/nonexistent/site"], 1, ("no site", "/nonexistent/site")),
    (["--join", LINK], 1, "no display"),
    (["--", "--host"], 2, ("stray", "--host")),
]
SENTENCE_ALONE = {"no site"}

class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def bare_env(home):
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE",
                        "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS")}
    env.update(HOME=home, LANG="C.UTF-8")
    return env


def answered(binary, version, home):
    for language in (JAPANESE, ENGLISH):
        says = SAYS[language]
        usage = None
        for arguments, status, expected in ANSWERED:
            what = f"LANG={language} zanporu " + " ".join(arguments)
            env = bare_env(home)
            env["LANG"] = language
            done = subprocess.run([binary, *arguments], env=env, cwd=home,
                                  stdin=subprocess.DEVNULL, capture_output=True, timeout=20)
            out, err = done.stdout.decode("utf-8"), done.stderr.decode("utf-8")
            check(done.returncode == status,
                  f"{what}: status {done.returncode}, not {status}; stderr: {err!r}")
            if expected == "version":
                check(out == f"zanporu {version}\n" and not err, f"{what} printed {out!r} {err!r}")
            elif expected == "usage":
                check(not err, f"{what} wrote {err!r} on stderr")
                check(out.startswith(says["usage"]) and "--help" in out and "--version" in out
                      and out.endswith("\n"),
                      f"{what} printed no usage naming both options: {out!r}")
                check(usage in (None, out), f"{what} printed another usage:\n{out}")
                usage = out
            elif expected == "no display":
                check(not out, f"{what} wrote {out!r} on stdout")
                check(err == says["no display"] + "\n", f"{what} said {err!r}")
            elif expected[0] in SENTENCE_ALONE:
                refusal, argument = expected
                check(not out, f"{what} wrote {out!r} on stdout")
                check(err == says[refusal].format(argument) + "\n", f"{what} said {err!r}")
            else:
                refusal, argument = expected
                sentence, _, rest = err.partition("\n")
                check(not out, f"{what} wrote {out!r} on stdout")
                check(sentence == says[refusal].format(argument),
                      f"{what}: the first line is not the refusal of {argument!r}: {sentence!r}")
                check(rest == usage, f"{what}: the sentence is not followed by the usage:\n{rest}")
            print(f"ok  {what} -> {status}", flush=True)


ICON = Path(__file__).resolve().parents[2] / "assets" / "fish-48.png"

# Every option Qt 6 takes on X11, as its documentation and its sources list
# them, in each form it takes, with what must show of it: the window's class
# instance ("class") or its title ("title"), or nothing beyond the window.
# "{display}" is the private display, "{home}" a folder with a style sheet.
# Without "-display" the display is in DISPLAY.
QT_OPTIONS = [
    (["-display", "{display}"], ("class", "zanporu")),
    (["--display", "{display}", "-name", "zanporu-by-name"], ("class", "zanporu-by-name")),
    (["-name", "zanporu-by-name"], ("class", "zanporu-by-name")),
    (["-platform", "xcb"], None),
    (["--platform", "xcb"], None),
    (["-platformpluginpath", "{home}"], None),
    (["-platformtheme", "qt6ct"], None),
    (["-plugin", "tuiotouch"], None),
    (["-qwindowgeometry", "+40+30"], None),
    (["-geometry", "+40+30"], None),
    (["-qwindowtitle", "Battle at sea"], ("title", "Battle at sea")),
    (["-title", "Battle at sea"], ("title", "Battle at sea")),
    (["-qwindowicon", str(ICON)], None),
    (["-icon", str(ICON)], None),
    (["-session", "zanporu-session-1"], None),
    (["-style", "fusion"], None),
    (["-style=fusion"], None),
    (["-stylesheet", "{home}/plain.qss"], None),
    (["-stylesheet={home}/plain.qss"], None),
    (["-visual", "TrueColor"], None),
    (["-qmljsdebugger=port:0"], None),
    (["-qmljsdebugger", "port:0"], None),
    (["-reverse"], None),
    (["-testability"], None),
    (["-widgetcount"], None),
    (["-nograb"], None),
    (["-dograb"], None),
    (["-sync"], None),
    (["-dialogs=none"], None),  # read on Windows, let through elsewhere
    (["-fontengine=freetype"], None),
    (["-reverse", "--"], None),  # "--" ends them
    (["--platform", "xcb", "--display", "{display}", "-name", "zanporu-by-name", "-style=fusion",
      "-reverse", "-nograb", "--"], ("class", "zanporu-by-name")),
]


# Addresses the host cannot open a port on, found once the window is up: one
# that is every interface rather than one, and one of no interface here
# (TEST-NET-1; binding to it fails, nothing is sent). The reason in the
# parentheses is the system's, in English in either language.
HOST_REFUSED = [
    ("0.0.0.0", "no single address"),
    ("::", "no single address"),
    ("192.0.2.1", "cannot listen"),
]


def host_refused(binary, home, display):
    site = Path(home, "site")
    site.mkdir(exist_ok=True)
    (site / "index.html").write_text("<!doctype html><title>page</title>\n", encoding="utf-8")
    for language in (JAPANESE, ENGLISH):
        for address, refusal in HOST_REFUSED:
            arguments = ["--host", "--address", address, "--site", str(site)]
            what = f"LANG={language} zanporu " + " ".join(arguments)
            env = dict(bare_env(home), LANG=language, DISPLAY=display)
            done = subprocess.run([binary, *arguments], env=env, cwd=home,
                                  stdin=subprocess.DEVNULL, capture_output=True, timeout=30)
            out, err = done.stdout.decode("utf-8"), done.stderr.decode("utf-8")
            check(done.returncode == 1,
                  f"{what}: status {done.returncode}, not 1; stderr: {err!r}")
            check(not out, f"{what} wrote {out!r} on stdout")
            pattern = re.escape(SAYS[language][refusal]).replace(r"\{\}", "(.+?)", 2)
            said = re.fullmatch(pattern + "\n", err)
            check(said is not None and said.group(1) == address,
                  f"{what} said {err!r}, not {SAYS[language][refusal]!r} of {address}")
            if refusal == "cannot listen":
                check(said.group(2).isascii(), f"{what}: the system's reason is {said.group(2)!r}")
            print(f"ok  {what} -> 1", flush=True)


def shown_window(display, pid, title):
    """The id of the program's visible window with this title, or None."""
    env = dict(os.environ, DISPLAY=display)
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid),
                            "--name", f"^{title}$"], env=env, capture_output=True, text=True,
                           timeout=5).stdout.split()
    return found[0] if found else None


def qt_options(binary, home):
    Path(home, "plain.qss").write_text("QPushButton { }\n", encoding="utf-8")
    with tempfile.TemporaryFile() as log:
        xvfb, display = start_xvfb(log)
        try:
            host_refused(binary, home, display)
            for arguments, shows in QT_OPTIONS:
                arguments = [a.format(display=display, home=home) for a in arguments]
                what = "zanporu " + " ".join(arguments)
                env = bare_env(home)
                if not any(a.lstrip("-") == "display" for a in arguments):
                    env["DISPLAY"] = display
                title = shows[1] if shows and shows[0] == "title" else TITLE
                proc = subprocess.Popen([binary, *arguments], env=env, cwd=home,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.PIPE, start_new_session=True)
                try:
                    deadline = time.monotonic() + 20
                    while (window := shown_window(display, proc.pid, title)) is None:
                        if proc.poll() is not None:
                            raise Failure(f"{what} ended with {proc.returncode}: "
                                          f"{proc.stderr.read().decode(errors='replace')}")
                        check(time.monotonic() < deadline, f"{what} showed no window "
                                                           f"titled {title!r}")
                        time.sleep(0.1)
                    if shows and shows[0] == "class":
                        found = subprocess.run(["xprop", "-id", window, "WM_CLASS"],
                                               env=dict(os.environ, DISPLAY=display),
                                               capture_output=True, text=True, timeout=5).stdout
                        check(f'"{shows[1]}"' in found, f"{what}: the window's class is {found!r}")
                finally:
                    stop_group(proc)
                    proc.stderr.close()
                print(f"ok  {what} -> the window", flush=True)
        finally:
            stop_group(xvfb)


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    binary, version = os.path.abspath(sys.argv[1]), sys.argv[2]
    with tempfile.TemporaryDirectory() as home:
        try:
            answered(binary, version, home)
            qt_options(binary, home)
        except (Failure, subprocess.TimeoutExpired) as error:
            print(f"FAIL: {error}", flush=True)
            return 1
    print("PASS: the command line")
    return 0


if __name__ == "__main__":
    sys.exit(main())
