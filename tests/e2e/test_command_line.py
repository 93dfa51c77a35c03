#!/usr/bin/python3
"""The built game's command line.

    test_command_line.py PATH/TO/zanporu VERSION

--help and --version answer without a display (none is set for them): the
usage or "zanporu VERSION" on stdout, status 0. Any other argument that is not
one of Qt's own options is refused: one sentence naming it, then the same
usage, on stderr, status 2. Qt's own options still reach Qt: with DISPLAY
unset, -display alone must bring the window up on a private X display, and
-name must set the window's class as Qt does.
"""

import os
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from window_session import start_xvfb, stop_group  # noqa: E402

TITLE = "ザンポル"

# (arguments, exit status, what the program prints: "usage", "version" or the
# argument that the refusal must name)
ANSWERED = [
    (["--version"], 0, "version"),
    (["--help"], 0, "usage"),
    (["-h"], 0, "usage"),
    (["-platform", "xcb", "--help"], 0, "usage"),  # a Qt option before it
    (["--verbose"], 2, "--verbose"),
    (["-help"], 2, "-help"),  # no single-dash long form
    (["saved-game.txt"], 2, "saved-game.txt"),
    (["-display", ":0", "--"], 2, "--"),
    (["-style"], 2, "-style"),  # a Qt option without its value
]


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
    usage = None
    for arguments, status, expected in ANSWERED:
        what = "zanporu " + " ".join(arguments)
        done = subprocess.run([binary, *arguments], env=bare_env(home), cwd=home,
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=20)
        out, err = done.stdout.decode("utf-8"), done.stderr.decode("utf-8")
        check(done.returncode == status,
              f"{what}: status {done.returncode}, not {status}; stderr: {err!r}")
        if expected == "version":
            check(out == f"zanporu {version}\n" and not err, f"{what} printed {out!r} {err!r}")
        elif expected == "usage":
            check(not err, f"{what} wrote {err!r} on stderr")
            check("--help" in out and "--version" in out and out.endswith("\n"),
                  f"{what} printed no usage naming both options: {out!r}")
            check(usage in (None, out), f"{what} printed another usage:\n{out}")
            usage = out
        else:
            sentence, _, rest = err.partition("\n")
            check(not out, f"{what} wrote {out!r} on stdout")
            check(sentence.startswith("zanporu: ") and sentence.endswith("。")
                  and f"「{expected}」" in sentence,
                  f"{what}: the first line is not one sentence naming {expected!r}: {sentence!r}")
            check(rest == usage, f"{what}: the sentence is not followed by the usage:\n{rest}")
        print(f"ok  {what} -> {status}", flush=True)


def window_class(display, pid):
    env = dict(os.environ, DISPLAY=display)
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid),
                            "--name", f"^{TITLE}$"], env=env, capture_output=True, text=True,
                           timeout=5).stdout.split()
    if not found:
        return None
    return subprocess.run(["xprop", "-id", found[0], "WM_CLASS"], env=env, capture_output=True,
                          text=True, timeout=5).stdout


def qt_options(binary, home):
    with tempfile.TemporaryFile() as log:
        xvfb, display = start_xvfb(log)
        try:
            for arguments, instance in (
                    (["-display", display], "zanporu"),
                    (["--platform", "xcb", "--display", display, "-name", "zanporu-by-name",
                      "-style=fusion", "-reverse"], "zanporu-by-name")):
                what = "zanporu " + " ".join(arguments)
                proc = subprocess.Popen([binary, *arguments], env=bare_env(home), cwd=home,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.PIPE, start_new_session=True)
                try:
                    deadline = time.monotonic() + 20
                    while (found := window_class(display, proc.pid)) is None:
                        if proc.poll() is not None:
                            raise Failure(f"{what} ended with {proc.returncode}: "
                                          f"{proc.stderr.read().decode(errors='replace')}")
                        check(time.monotonic() < deadline, f"{what} showed no window")
                        time.sleep(0.1)
                    check(f'"{instance}"' in found, f"{what}: the window's class is {found!r}")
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
