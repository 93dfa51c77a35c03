#!/usr/bin/python3
"""Starts the built game where something it needs is missing.

    test_faults.py plugins|display|bus|runtime PATH/TO/zanporu IMAGE_PLUGIN_DIR

- Qt's image plugins hidden (an empty folder bind-mounted over IMAGE_PLUGIN_DIR
  in a private mount namespace; needs root, skipped otherwise): the game must
  say which picture it cannot decode and end with status 1.
- No display, DISPLAY unset or naming a display nobody serves: one sentence
  and status 1, no abort and no core file.
- No session bus: the window opens, and the game starts no other program
  (no bus daemon launched for it) and writes nothing under its home or runtime
  folders.
- No runtime folder, XDG_RUNTIME_DIR unset or empty: the window opens with
  nothing on stderr, and the program leaves nothing in the temporary folder
  (no runtime-$USER), neither when it runs nor when it cannot find a display.

Exits 77 (skipped) when the case cannot be tried here.
"""

import os
import resource
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from window_session import die_with_test, display_served, end_group_with_test, start_xvfb, \
    stop_group  # noqa: E402

TITLE = "ザンポル"
SKIPPED = 77
# The sentences are read in English (the command line's test reads them in
# Japanese too).
ENGLISH = "en_US.UTF-8"


class Failure(Exception):
    pass


class Skip(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def clean_env(display, home, runtime):
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS",
                        "AT_SPI_BUS_ADDRESS", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE")}
    env.update(HOME=str(home), XDG_RUNTIME_DIR=str(runtime), LANG="C.UTF-8")
    if display is not None:
        env["DISPLAY"] = display
    return env


def private_dirs(root):
    home, runtime = Path(root, "home"), Path(root, "runtime")
    home.mkdir()
    runtime.mkdir(mode=0o700)
    return home, runtime


def one_sentence(stderr, *words):
    lines = stderr.splitlines()
    check(len(lines) == 1, f"stderr holds {len(lines)} lines, not one sentence: {stderr!r}")
    line = lines[0]
    check(line.startswith("zanporu: ") and line.endswith("."), f"not a plain sentence: {line!r}")
    for word in words:
        check(word in line, f"the sentence does not name {word!r}: {line!r}")
    return line


def allow_core_files():
    resource.setrlimit(resource.RLIMIT_CORE, (resource.RLIM_INFINITY, resource.RLIM_INFINITY))


def exits_cleanly(result, what):
    check(result.returncode >= 0,
          f"{what}: the program was killed by signal {-result.returncode}")
    check(result.returncode == 1, f"{what}: exit status {result.returncode}, not 1")


def window_shown(display):
    # The display is private: any window with the title is the game's.
    found = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--name", f"^{TITLE}$"],
                           env=dict(os.environ, DISPLAY=display),
                           capture_output=True, text=True, timeout=5, check=False)
    return bool(found.stdout.split())


# ---------------------------------------------------------------------------


def missing_image_plugins(binary, display, plugin_dir):
    if os.geteuid() != 0:
        raise Skip("hiding the image plugins needs root")
    probe = subprocess.run(["unshare", "-m", "true"], capture_output=True, text=True, check=False)
    if probe.returncode != 0:
        raise Skip(f"unshare -m is not permitted here ({probe.stderr.strip()})")
    check(Path(plugin_dir, "libqgif.so").exists(), f"no GIF plugin in {plugin_dir}")
    with tempfile.TemporaryDirectory() as root:
        home, runtime = private_dirs(root)
        empty = Path(root, "empty")
        empty.mkdir()
        script = 'mount --bind "$1" "$2" || exit 99; exec "$3"'
        result = subprocess.run(["unshare", "-m", "sh", "-c", script, "sh", str(empty),
                                 plugin_dir, binary],
                                env=dict(clean_env(display, home, runtime), LANG=ENGLISH),
                                cwd=root, capture_output=True, text=True, timeout=30, check=False)
        if result.returncode == 99:
            raise Skip(f"the bind mount failed ({result.stderr.strip()})")
        exits_cleanly(result, "without image plugins")
        line = one_sentence(result.stderr, "cannot be decoded")
        check(".gif" in line or ".ico" in line, f"the sentence names no picture: {line!r}")


def no_display(binary, display):
    # A display number that nobody serves.
    unused = next(n for n in range(200, 300) if not display_served(n))
    for name, value in (("DISPLAY unset", None), (f"DISPLAY=:{unused}", f":{unused}")):
        with tempfile.TemporaryDirectory() as root:
            home, runtime = private_dirs(root)
            env = dict(clean_env(value, home, runtime), LANG=ENGLISH)
            result = subprocess.run([binary], env=env, cwd=root, stdin=subprocess.DEVNULL,
                                    capture_output=True, text=True, timeout=30,
                                    preexec_fn=allow_core_files, check=False)
            exits_cleanly(result, name)
            one_sentence(result.stderr, "display")
            left = sorted(p.name for p in Path(root).iterdir() if p.name not in ("home", "runtime"))
            check(not left, f"{name}: the program left {left} in its working folder")


def no_session_bus(binary, display):
    with tempfile.TemporaryDirectory() as root:
        home, runtime = private_dirs(root)
        trace = Path(root, "trace")
        env = clean_env(display, home, runtime)
        # The accessibility bridge is what reaches for the session bus.
        env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        proc = subprocess.Popen(["strace", "-f", "-qq", "-e", "trace=execve", "-o", str(trace),
                                 binary], env=env, cwd=root, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                start_new_session=True, preexec_fn=die_with_test)
        end_group_with_test(proc)
        try:
            deadline = time.monotonic() + 20
            while not window_shown(display):
                if proc.poll() is not None:
                    output = proc.stderr.read().decode(errors="replace")
                    raise Failure(f"the program ended with {proc.returncode}: {output}")
                check(time.monotonic() < deadline, "no window appeared")
                time.sleep(0.1)
            time.sleep(1.0)  # the accessibility bridge starts with the first window
        finally:
            stop_group(proc)
            proc.stderr.close()
        started = [line for line in trace.read_text().splitlines()
                   if "execve(" in line and binary not in line]
        check(not started, "the program started other programs:\n  " + "\n  ".join(started[:5]))
        for folder in (home, runtime):
            written = sorted(str(p.relative_to(folder)) for p in folder.rglob("*"))
            check(not written, f"the program wrote {written} under {folder.name}")


def no_runtime_folder(binary, display):
    cases = [(f"XDG_RUNTIME_DIR {runtime_name} and {display_name}", runtime, shown)
             for runtime_name, runtime in (("unset", None), ("empty", ""))
             for display_name, shown in (("a display", display), ("no display", None))]
    for name, runtime, value in cases:
        with tempfile.TemporaryDirectory() as root:
            home, _ = private_dirs(root)
            temporary = Path(root, "tmp")
            temporary.mkdir()
            env = clean_env(value, home, root)
            del env["XDG_RUNTIME_DIR"]
            if runtime is not None:
                env["XDG_RUNTIME_DIR"] = runtime
            env.update(TMPDIR=str(temporary), DBUS_SESSION_BUS_ADDRESS="disabled:")
            proc = subprocess.Popen([binary], env=env, cwd=root, stdin=subprocess.DEVNULL,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                    start_new_session=True)
            try:
                if value is None:
                    proc.wait(timeout=30)
                else:
                    deadline = time.monotonic() + 20
                    while not window_shown(display):
                        check(proc.poll() is None,
                              f"with {name}, the program ended with {proc.returncode}")
                        check(time.monotonic() < deadline, f"with {name}, no window appeared")
                        time.sleep(0.1)
                    time.sleep(1.0)
            finally:
                stop_group(proc)
                output = proc.stderr.read().decode(errors="replace")
                proc.stderr.close()
            if value is not None:
                check(not output, f"with {name}, stderr holds {output!r}")
            left = sorted(str(p.relative_to(temporary)) for p in temporary.rglob("*"))
            check(not left, f"with {name}, the program left {left} in the temporary folder")


# ---------------------------------------------------------------------------


SCENARIOS = {
    "plugins": missing_image_plugins,
    "display": no_display,
    "bus": no_session_bus,
    "runtime": no_runtime_folder,
}


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in SCENARIOS:
        print(__doc__)
        return 2
    scenario = SCENARIOS[sys.argv[1]]
    binary, plugin_dir = os.path.abspath(sys.argv[2]), sys.argv[3]
    with tempfile.TemporaryFile() as log:
        xvfb, display = start_xvfb(log)
        try:
            if scenario is missing_image_plugins:
                scenario(binary, display, plugin_dir)
            else:
                scenario(binary, display)
        except Skip as reason:
            print(f"SKIP {scenario.__name__}: {reason}", flush=True)
            return SKIPPED
        except (Failure, subprocess.TimeoutExpired) as error:
            print(f"FAIL {scenario.__name__}: {error}", flush=True)
            return 1
        finally:
            stop_group(xvfb)
    print(f"PASS {scenario.__name__}", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
