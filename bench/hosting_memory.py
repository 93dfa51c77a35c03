#!/usr/bin/python3
"""Peak memory of the game while it hosts a whole game against another
device, against the game playing one against the computer, on a private X
display and a private session bus, as on a desktop.

    bench/hosting_memory.py BUILD_DIR [ROUNDS] [--shot DIR]

Each round launches, in turn: the plain game, which places its fleet and
fires at the computer until the game is over; and the game as host on the
loopback address (zanporu --host --address 127.0.0.1 with a one-file site)
with a second run of it joining by the link the host printed (zanporu --join
LINK), both placing their fleets and firing in turn until the host has sunk
the guest's third ship and both fleets are revealed. Presses are real
clicks on the windows (xdotool). Once the game is over, each program's peak
and current resident memory are read from the kernel before it is ended.
Prints the medians over the rounds (3 unless given) and the load average of
the machine before and after. --shot DIR leaves a screenshot of the display
at the end of each game there, to see that it was played to its end.
"""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "tests" / "e2e"))
from test_instrumented import session_bus  # noqa: E402
from window_session import (LEFT, RIGHT, TITLE, cell_centre, die_with_test, end_process,  # noqa: E402
                            start_xvfb, stop_group)

SCREEN = "1400x768x24"
GUEST_AT = (700, 0)
PAUSE = 0.4  # seconds after each press, far above a shot's round trip on one machine


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True, timeout=10,
                          check=False).stdout


class Run:
    """One run of the game on the display, pressed by clicks."""

    def __init__(self, binary, arguments, env, at=(0, 0)):
        self.proc = subprocess.Popen([binary, *arguments], env=env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                     preexec_fn=die_with_test)
        self.window = self.wait_for_window()
        if at != (0, 0):
            xdotool("windowmove", "--sync", self.window, *map(str, at))
        values = dict(line.split("=", 1) for line in
                      xdotool("getwindowgeometry", "--shell", self.window).split())
        self.origin = (int(values["X"]), int(values["Y"]))

    def wait_for_window(self):
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            if self.proc.poll() is not None:
                raise RuntimeError(f"the game ended with {self.proc.returncode}")
            found = xdotool("search", "--all", "--onlyvisible", "--pid", str(self.proc.pid),
                            "--name", f"^{TITLE}$").split()
            if found:
                return found[0]
            time.sleep(0.05)
        raise RuntimeError("the game's window never appeared")

    def first_line(self):
        return self.proc.stdout.readline().decode("ascii").strip()

    def click_cell(self, side, name):
        x, y = cell_centre(side, name)
        xdotool("mousemove", "--sync", str(self.origin[0] + x), str(self.origin[1] + y),
                "click", "1")
        time.sleep(PAUSE)

    def memory(self):
        """(peak, now) resident memory in MiB."""
        fields = {}
        for line in Path(f"/proc/{self.proc.pid}/status").read_text().splitlines():
            key, _, value = line.partition(":")
            fields[key] = value.split()
        return int(fields["VmHWM"][0]) / 1024, int(fields["VmRSS"][0]) / 1024

    def end(self):
        end_process(self.proc)
        self.proc.stdout.close()


def screenshot(display, path):
    from PIL import ImageGrab
    ImageGrab.grab(xdisplay=display).save(path)


def plain_game(binary, env, display, shot):
    game = Run(binary, [], env)
    try:
        for cell in ("A1", "B2", "C3"):
            game.click_cell(RIGHT, cell)
        # Column by column until one side has lost its fleet; the presses after
        # the end change nothing.
        for cell in [f"{c}{r}" for c in "ABCDEF" for r in range(1, 7)]:
            game.click_cell(LEFT, cell)
        if shot is not None:
            screenshot(display, shot)
        return game.memory()
    finally:
        game.end()


def hosted_game(binary, env, display, site, shot):
    host = Run(binary, ["--host", "--address", "127.0.0.1", "--site", str(site)], env)
    guest = None
    try:
        link = host.first_line()
        if not link.startswith("http://127.0.0.1:"):
            raise RuntimeError(f"the host printed {link!r}, not a link")
        guest = Run(binary, ["--join", link], env, GUEST_AT)
        time.sleep(PAUSE)
        for cell in ("A1", "B2", "C3"):
            host.click_cell(RIGHT, cell)
        for cell in ("D4", "E5", "F6"):
            guest.click_cell(RIGHT, cell)
        # The host fires first and sinks the guest's fleet; the guest misses.
        for shooter, cell in ((host, "D4"), (guest, "A6"), (host, "E5"), (guest, "B6"),
                              (host, "F6")):
            shooter.click_cell(LEFT, cell)
        time.sleep(PAUSE)
        if shot is not None:
            screenshot(display, shot)
        return host.memory(), guest.memory()
    finally:
        if guest is not None:
            guest.end()
        host.end()


def main():
    args = sys.argv[1:]
    shots = None
    if "--shot" in args:
        at = args.index("--shot")
        shots = Path(args[at + 1])
        shots.mkdir(parents=True, exist_ok=True)
        del args[at:at + 2]
    if len(args) not in (1, 2) or any(a.startswith("--") for a in args):
        print(__doc__)
        return 2
    binary = str(Path(args[0]).resolve() / "ui" / "zanporu")
    rounds = int(args[1]) if len(args) == 2 else 3
    print(f"load average before {' '.join(f'{x:.1f}' for x in os.getloadavg())}")
    site = Path(tempfile.mkdtemp(prefix="zanporu-site-"))
    (site / "index.html").write_text("<!doctype html>\n", encoding="utf-8")
    plain, host, guest = [], [], []
    with open(os.devnull, "wb") as log:
        xvfb, display = start_xvfb(log, SCREEN)
        bus, address = session_bus()
        try:
            env = {k: v for k, v in os.environ.items()
                   if k not in ("WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "LD_PRELOAD")}
            env.update(DISPLAY=display, LANG="C.UTF-8", DBUS_SESSION_BUS_ADDRESS=address)
            os.environ["DISPLAY"] = display  # for xdotool
            for number in range(rounds):
                tag = (lambda what: shots / f"{what}{number + 1}.png") if shots else (lambda _: None)
                plain.append(plain_game(binary, env, display, tag("plain")))
                on_host, on_guest = hosted_game(binary, env, display, site, tag("hosted"))
                host.append(on_host)
                guest.append(on_guest)
        finally:
            stop_group(bus)
            stop_group(xvfb)
            shutil.rmtree(site, ignore_errors=True)
    print(f"{rounds} rounds, {time.strftime('%Y-%m-%d')}; peak and current resident memory "
          f"once the game is over, medians")
    for name, values in (("plain game", plain), ("host", host), ("guest", guest)):
        print(f"{name}: peak {statistics.median(v[0] for v in values):.1f} MiB, now "
              f"{statistics.median(v[1] for v in values):.1f} MiB")
    extra = statistics.median(h[0] - p[0] for h, p in zip(host, plain))
    print(f"hosting: peak {extra:+.1f} MiB against the plain game (round by round)")
    print(f"load average after {' '.join(f'{x:.1f}' for x in os.getloadavg())}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
