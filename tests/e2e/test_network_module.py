#!/usr/bin/python3
"""The network code is a module the program loads only for a network game.

    test_network_module.py PATH/TO/zanporu PATH/TO/network.so NO_ENTRY.so UNBOUND.so

Each case runs a copy of the program in a scratch tree that holds the module
where the program looks for it (the same place relative to the program as in
the build tree), or something else there, on a private X display:

- a plain game, also with Qt's own options and with no module at all, shows
  its window with none of Qt Network, Qt WebSockets, libqrencode or the
  module in its memory map;
- a host (--host on loopback) and a guest (--join, a link where nothing
  listens) show theirs with all of them mapped, the host's link printed;
- where a network game is asked for and the module is missing, is no shared
  object, lacks the entry the program looks up or needs a function nothing
  defines, the program says so in one sentence naming the module, and ends
  with status 1 before any window.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from window_session import end_process, start_xvfb, stop_group  # noqa: E402

TITLE = "ザンポル"
NETWORK_LIBRARIES = ("libQt6Network.so", "libQt6WebSockets.so", "libqrencode.so")
# A guest's link to a port where nothing listens on loopback.
LINK = "http://127.0.0.1:9/#k=" + "0123456789abcdef" * 2
SAYS = {
    "C.UTF-8": "zanporu: 対戦用のモジュール {} を読み込めないため、起動できません（.+）。\n",
    "en_US.UTF-8": "zanporu: cannot start: the network module {} cannot be loaded (.+).\n",
}


def host_args(site):
    return ["--host", "--address", "127.0.0.1", "--site", str(site)]


# name, arguments (site -> list), what sits where the module belongs, language
WINDOW_CASES = [
    ("plain game", lambda site: [], "module", False),
    ("plain game, Qt's options", lambda site: ["-style", "Fusion", "--name", "z", "-sync"],
     "module", False),
    ("plain game, no module", lambda site: [], None, False),
    ("host", host_args, "module", True),
    ("guest", lambda site: ["--join", LINK], "module", True),
]
REFUSED_CASES = [
    ("host, no module", host_args, None, "C.UTF-8"),
    ("guest, no module", lambda site: ["--join", LINK], None, "en_US.UTF-8"),
    ("host, module no shared object", host_args, "garbage", "C.UTF-8"),
    ("host, module of another interface", host_args, "no entry", "C.UTF-8"),
    ("host, module needing a missing function", host_args, "unbound", "C.UTF-8"),
]


def fail(message):
    raise AssertionError(message)


def scratch_tree(root, program, relative, module, stand_ins):
    """A copy of the program in root/ui/, and at its module's place what
    the case puts there."""
    copy = root / "ui" / program.name
    copy.parent.mkdir(parents=True)
    shutil.copy2(program, copy)
    place = (copy.parent / relative).resolve()
    place.parent.mkdir(parents=True, exist_ok=True)
    if module == "garbage":
        place.write_bytes(b"not a shared object\n" * 64)
    elif module is not None:
        shutil.copy2(stand_ins[module], place)
    return copy, place


def mapped(pid):
    names = set()
    for line in Path(f"/proc/{pid}/maps").read_text().splitlines():
        fields = line.split(maxsplit=5)
        if len(fields) == 6:
            names.add(fields[5])
    return names


def window_case(name, args, module, network, program, relative, stand_ins, site, display):
    with tempfile.TemporaryDirectory(prefix="zanporu-module-") as scratch:
        copy, place = scratch_tree(Path(scratch), program, relative, module, stand_ins)
        env = {k: v for k, v in os.environ.items()
               if k not in ("WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS")}
        env.update(DISPLAY=display, QT_QPA_PLATFORM="xcb", LANG="C.UTF-8")
        out = open(Path(scratch) / "out", "w+b")
        proc = subprocess.Popen([str(copy), *args(site)], env=env, stdin=subprocess.DEVNULL,
                                stdout=out, stderr=subprocess.STDOUT)
        try:
            deadline = time.monotonic() + 20
            while True:
                if proc.poll() is not None:
                    out.seek(0)
                    fail(f"{name}: the program ended with {proc.returncode}:\n"
                         f"{out.read().decode(errors='replace')}")
                shown = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid",
                                        str(proc.pid), "--name", f"^{TITLE}$"], env=env,
                                       capture_output=True, text=True, timeout=5).stdout.split()
                if shown:
                    break
                if time.monotonic() > deadline:
                    fail(f"{name}: no window within 20 s")
                time.sleep(0.1)
            files = mapped(proc.pid)
            for library in (*NETWORK_LIBRARIES, str(place)):
                found = [f for f in files if Path(f).name.startswith(library)
                         or f == library]
                if network and not found:
                    fail(f"{name}: {library} is not mapped")
                if not network and found:
                    fail(f"{name}: a plain game maps {found}")
            if network and "--host" in args(site):
                out.seek(0)
                printed = out.read().decode(errors="replace")
                if not re.search(r"^http://127\.0\.0\.1:\d+/#k=[0-9a-f]{32}$", printed, re.M):
                    fail(f"{name}: no link printed:\n{printed}")
        finally:
            end_process(proc, timeout=5)
            out.close()


def refused_case(name, args, module, language, program, relative, stand_ins, site, display):
    with tempfile.TemporaryDirectory(prefix="zanporu-module-") as scratch:
        copy, place = scratch_tree(Path(scratch), program, relative, module, stand_ins)
        env = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY",)}
        env.update(DISPLAY=display, QT_QPA_PLATFORM="xcb", LANG=language, LC_ALL="",
                   LC_MESSAGES="", LANGUAGE="")
        try:
            done = subprocess.run([str(copy), *args(site)], env=env, stdin=subprocess.DEVNULL,
                                  capture_output=True, text=True, timeout=10)
        except subprocess.TimeoutExpired:
            fail(f"{name}: the program was still running after 10 s instead of refusing")
        expected = SAYS[language].format(re.escape(str(place)))
        if done.returncode != 1 or done.stdout or not re.fullmatch(expected, done.stderr):
            fail(f"{name}: status {done.returncode}, stdout {done.stdout!r}, stderr "
                 f"{done.stderr!r}; expected status 1 and one sentence matching {expected!r}")


def main():
    if len(sys.argv) != 5:
        print(__doc__)
        return 2
    program, module, no_entry, unbound = (Path(a).resolve() for a in sys.argv[1:])
    relative = os.path.relpath(module, program.parent)
    stand_ins = {"module": module, "no entry": no_entry, "unbound": unbound}
    failures = []
    with tempfile.TemporaryDirectory(prefix="zanporu-site-") as site, \
            open(os.devnull, "wb") as log:
        (Path(site) / "index.html").write_text("<!doctype html><title>z</title>\n")
        xvfb, display = start_xvfb(log)
        try:
            for name, args, placed, network in WINDOW_CASES:
                try:
                    window_case(name, args, placed, network, program, relative, stand_ins,
                                site, display)
                    print(f"ok: {name}", flush=True)
                except AssertionError as failure:
                    failures.append(str(failure))
                    print(f"FAIL: {failure}", flush=True)
            for name, args, placed, language in REFUSED_CASES:
                try:
                    refused_case(name, args, placed, language, program, relative, stand_ins,
                                 site, display)
                    print(f"ok: {name}", flush=True)
                except AssertionError as failure:
                    failures.append(str(failure))
                    print(f"FAIL: {failure}", flush=True)
        finally:
            stop_group(xvfb)
    if failures:
        print(f"FAIL: {len(failures)} of {len(WINDOW_CASES) + len(REFUSED_CASES)} cases")
        return 1
    print(f"PASS: {len(WINDOW_CASES) + len(REFUSED_CASES)} cases")
    return 0


if __name__ == "__main__":
    sys.exit(main())
