#!/usr/bin/python3
"""Plays one game against the computer with the keyboard while the Orca
screen reader listens, and prints everything Orca said.

    tools/orca_game.py PATH/TO/zanporu [ORCA_DEBUG_FILE]

Everything runs on a private X display (Xvfb) inside a private D-Bus session
with its own accessibility bus; Orca's speech goes to a PulseAudio null sink,
and what it would have said is read back from its debug file (the lines
"SPEECH OUTPUT"). Needs Debian's orca, pulseaudio, speech-dispatcher, xvfb,
xdotool, dbus and at-spi2-core. This is a tool for a person checking the
game by ear, not a test: Orca's wording and timing are its own.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "tests" / "e2e"))

from window_session import start_xvfb, stop_group  # noqa: E402

ENDS = ("プレイヤーの勝利 ！！", "コンピュータの勝利 T_T", "相打ちです！　＾＾；")
KEY_PAUSE = 2.0  # seconds for Orca to speak after a key
SHOT_PAUSE = 2.5


def inside_session(binary, debug_file):
    """Runs in the D-Bus session: sound, the accessibility bus, Orca, the game."""
    import pyatspi

    home = Path(tempfile.mkdtemp(prefix="orca-home-"))
    env = dict(os.environ, HOME=str(home), XDG_RUNTIME_DIR=str(home))
    helpers = []

    def start(args):
        proc = subprocess.Popen(args, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, start_new_session=True)
        helpers.append(proc)
        return proc

    game = None
    try:
        start(["pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "-n",
               "--load=module-null-sink", "--load=module-native-protocol-unix"])
        start(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
        time.sleep(1)
        start(["orca", "--debug-file", str(debug_file), "-u", str(home / "orca")])
        time.sleep(4)

        game = subprocess.Popen([binary], env=dict(env, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                                                   QT_QPA_PLATFORM="xcb"),
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        window = None
        for _ in range(100):
            found = subprocess.run(["xdotool", "search", "--pid", str(game.pid), "--name",
                                    "^ザンポル$"], capture_output=True, text=True).stdout.split()
            if found:
                window = found[0]
                break
            time.sleep(0.1)
        if window is None:
            raise RuntimeError("the game's window did not appear")
        time.sleep(1)
        app = next(a for a in pyatspi.Registry.getDesktop(0)
                   if a is not None and a.get_process_id() == game.pid)
        messages = [c for c in app[0] if c.getRoleName() == "notification"]

        # No window manager: give the window the keyboard as a click on its title would.
        subprocess.run(["xdotool", "windowfocus", "--sync", window], check=False)
        time.sleep(4)

        keys = open(f"{debug_file}.keys", "w", encoding="utf-8")

        def key(name, pause=KEY_PAUSE):
            now = time.time()
            stamp = time.strftime("%H:%M:%S", time.localtime(now)) + f".{int(now % 1 * 1e6):06d}"
            keys.write(f"{stamp} {name}\n")
            keys.flush()
            subprocess.run(["xdotool", "key", name], check=False)
            time.sleep(pause)

        # Three ships on the right board: A1, B2, C3.
        key("Tab")
        key("space", SHOT_PAUSE)
        for _ in range(2):
            key("Down")
            key("Right")
            key("space", SHOT_PAUSE)
        # Back to the left board; fire along the rows until the game ends.
        key("shift+Tab")
        for row in range(6):
            for col in range(6):
                key("space", SHOT_PAUSE)
                if any(m.name in ENDS for m in messages):
                    time.sleep(2)
                    return 0
                if col < 5:
                    key("Right" if row % 2 == 0 else "Left")
            key("Down")
        return 1
    finally:
        if game is not None:
            game.terminate()
            game.wait()
        for proc in reversed(helpers):
            stop_group(proc)
        shutil.rmtree(home, ignore_errors=True)


def transcript(debug_file):
    """The keys pressed and every SPEECH OUTPUT of Orca's debug file, in time order."""
    text = Path(debug_file).read_text(encoding="utf-8", errors="replace")
    said = [(when, "said", re.sub(r"\n\s+", "\n", words)) for when, words in
            re.findall(r"^(\d\d:\d\d:\d\d\.\d+) - SPEECH OUTPUT: '(.*?)' ?\{", text, re.M | re.S)]
    keys_file = Path(f"{debug_file}.keys")
    keys = [tuple(line.split(" ", 1)) for line in keys_file.read_text().splitlines()] \
        if keys_file.exists() else []
    return sorted(said + [(when, "key", name) for when, name in keys])


def cut_short(events):
    """The notifications Orca stopped for another one before the next key.

    Orca speaks every notification at once, stopping whatever it is saying,
    so of two notifications after one key only the last is heard whole.
    What came before the first key (the window coming up) is left out.
    """
    cut, pending, started = [], None, False
    for _, kind, what in events:
        if kind == "key":
            pending, started = None, True
        elif started and what.startswith("notification "):
            if pending is not None:
                cut.append(pending)
            pending = what
    return cut


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    if len(args) not in (1, 2):
        print(__doc__)
        return 2
    binary = os.path.abspath(args[0])
    debug_file = Path(args[1] if len(args) == 2 else tempfile.mktemp(suffix=".orca.log")).resolve()

    if os.environ.get("ZANPORU_ORCA_SESSION") == "1":
        return inside_session(binary, debug_file)

    log = open(os.devnull, "wb")
    xvfb, display = start_xvfb(log)
    try:
        env = {k: v for k, v in os.environ.items()
               if k not in ("DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "WAYLAND_DISPLAY")}
        env.update(DISPLAY=display, ZANPORU_ORCA_SESSION="1", LANG="C.UTF-8", PYTHONUNBUFFERED="1")
        code = subprocess.run(["dbus-run-session", "--", sys.executable, __file__, binary,
                               str(debug_file)], env=env, stdin=subprocess.DEVNULL,
                              check=False).returncode
    finally:
        stop_group(xvfb)
        log.close()
    events = transcript(debug_file)
    for when, kind, what in events:
        print(f"{when[:12]} {kind:4} {what!r}")
    spoken = sum(kind == "said" and what.startswith("notification ") for _, kind, what in events)
    cut = cut_short(events)
    print(f"{spoken} notifications, {len(cut)} cut short by the next one before any key")
    for what in cut:
        print(f"  cut short: {what!r}")
    return code


if __name__ == "__main__":
    sys.exit(main())
