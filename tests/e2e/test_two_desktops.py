#!/usr/bin/python3
"""Two desktops play each other over real sockets, by clicks.

    test_two_desktops.py PATH/TO/zanporu [--keep-shots]

One run of the game hosts on the loopback address (zanporu --host), and a
second joins it by the link the first printed (zanporu --join LINK), at which
the host's window with the link goes; both on
one private X display inside one D-Bus session, side by side. Both place
their fleets, fire in turn until a third ship is sunk, and each screen is
checked after every step, its cells from screenshots and its labels from the
accessibility bus: the host's shot shows once the guest has answered it, the
guest's board shows it at once, and at the end the winner and the loser are
named and the loser sees the winner's unhit ships, as the winner's reveal
opened them. Then each side's window beside its main one asks for another
game: the host clicks its Rematch, the guest's window says the host has
asked, the guest clicks its own, and the second game begins on blank boards
with the guest firing first.

The screenshots of a failing run are left in ./e2e_two_desktops/.
"""

import os
import select
import shutil
import subprocess
import sys
import tempfile
import time
import traceback
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from window_session import (CHOOSE_TARGET, ENEMY_MESSAGE, HIT, LEFT, MISS, OWN_WARNING,  # noqa: E402
                            PLACE_SHIPS, PROGRAM_LANG, RIGHT, SHIP, STEP_LIMIT, TITLE, WINDOW_SIZE,
                            Failure,
                            Pictures, Program, check, counts, die_with_test, expect_boards, main)

# The texts of a game against another device.
WAITING = "相手の端末を待っています"
OTHER_TURN = "相手の攻撃を待っています"
YOU_WIN = "あなたの勝利 ！！"
OTHER_WINS = "相手の勝利 T_T"
GUEST_AT = (1000, 0)  # the guest's window, right of the host's and of its window beside it
LINK_WINDOW = "ほかの端末と対戦"  # the host's window with the link, until the guest joins
# The window beside each main one once a game is over, its texts and buttons.
REMATCH_WINDOW = "もう一度対戦"
REMATCH, LEAVE = "もう一度", "やめる"
REMATCH_PROMPT = "もう一度対戦しますか？"
REMATCH_ASKED = "相手はもう一度対戦したがっています。"
REMATCH_WAITING = "相手の返事を待っています。"


class Device(Program):
    """One run of the game with options, its window moved to where it is wanted."""

    def __init__(self, binary, shots_dir, pictures, name, arguments, at=(0, 0)):
        super().__init__(binary, shots_dir, pictures)
        self.name = name
        self.arguments = arguments
        self.at = at

    def launch(self, env):
        self.shots_dir.mkdir(parents=True, exist_ok=True)
        self.log = open(self.shots_dir / f"{self.name}.log", "wb")
        self.proc = subprocess.Popen([self.binary, *self.arguments], env=env,
                                     stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                     stderr=self.log, preexec_fn=die_with_test)

    def first_line(self):
        """The first line the program printed, as soon as it is printed."""
        deadline = time.monotonic() + 30
        line = b""
        while not line.endswith(b"\n"):
            ready, _, _ = select.select([self.proc.stdout], [], [], 0.5)
            check(self.proc.poll() is None, f"the {self.name} ended with {self.proc.returncode}")
            check(time.monotonic() < deadline, f"the {self.name} printed no line")
            if ready:
                line += os.read(self.proc.stdout.fileno(), 1)
        return line.decode("ascii")

    def __enter__(self):
        self.launch(dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb",
                         LANG=PROGRAM_LANG))
        try:
            self.window = self.wait_for_window(TITLE)
            subprocess.run(["xdotool", "windowmove", "--sync", self.window, *map(str, self.at)],
                           capture_output=True, timeout=10, check=False)
            self.origin, size = self.geometry(self.window)
            check(size == WINDOW_SIZE, f"the window's client area is {size}, not {WINDOW_SIZE}")
            check(self.origin == self.at, f"the {self.name}'s window is at {self.origin}")
            self.app = self.find_accessible_app()
            self.label_r, self.label_l = self.find_labels()
        except BaseException:
            self.__exit__()
            raise
        return self


class Boards:
    """What one screen must show: the two boards and the labels."""

    def __init__(self, device):
        self.device = device
        self.left, self.right = {}, {}
        self.labels = (PLACE_SHIPS, "")

    def expect(self, what, tag):
        expect_boards(self.device, f"{self.device.name}, {what}", self.left, self.right,
                      self.labels, f"{self.device.name}_{tag}")


def message(news, turn):
    return "\n".join(t for t in (news, turn) if t)


def hide_fleets(host, guest, on_host, on_guest, host_fleet, guest_fleet):
    """Both sides hide their ships at once, by clicks on their right boards."""
    for device, boards, fleet in ((host, on_host, host_fleet), (guest, on_guest, guest_fleet)):
        for cell in fleet:
            device.click_cell(RIGHT, cell)
            boards.right[cell] = SHIP


def whole_game(host, guest, after_shot=None):
    """The host hides A1 B2 C3, the guest D4 E5 F6; the host fires first and
    sinks all three while the guest fires twice into the water. after_shot,
    if given, is called with each shot's number once both screens show it."""
    on_host, on_guest = Boards(host), Boards(guest)
    on_host.expect("joined", "joined")
    on_guest.expect("joined", "joined")

    for cell in ("A1", "B2", "C3"):
        host.click_cell(RIGHT, cell)
        on_host.right[cell] = SHIP
        if cell == "C3":
            on_host.labels = (PLACE_SHIPS, WAITING)
        on_host.expect(f"places {cell}", f"place_{cell}")
    # The host's fleet is sealed, and the guest still places its own.
    on_guest.expect("the host sealed its fleet", "host_sealed")
    for cell in ("D4", "E5", "F6"):
        guest.click_cell(RIGHT, cell)
        on_guest.right[cell] = SHIP
        if cell != "F6":  # the third begins the battle
            on_guest.expect(f"places {cell}", f"place_{cell}")
    on_host.labels = (counts(3, 3), CHOOSE_TARGET)
    on_guest.labels = (counts(3, 3), OTHER_TURN)
    on_host.expect("the battle begins", "battle")
    on_guest.expect("the battle begins", "battle")

    # (who fires, at what, whether it hits)
    shots = [(host, "D4", True), (guest, "A6", False), (host, "E5", True), (guest, "B6", False),
             (host, "F6", True)]
    host_ships = guest_ships = 3
    for number, (shooter, cell, hit) in enumerate(shots, 1):
        mine, theirs = (on_host, on_guest) if shooter is host else (on_guest, on_host)
        shooter.click_cell(LEFT, cell)
        mine.left[cell] = HIT if hit else MISS
        theirs.right[cell] = HIT if hit else MISS
        if hit:
            guest_ships -= 1
        if guest_ships == 0:
            on_host.labels = (counts(3, 0), YOU_WIN)
            on_guest.labels = (counts(0, 3), OTHER_WINS)
            # The winner's unhit ships, opened for the loser to see.
            on_guest.left.update({c: SHIP for c in ("A1", "B2", "C3")})
        else:
            on_host.labels = (counts(host_ships, guest_ships),
                              message(ENEMY_MESSAGE.get(guest_ships) if shooter is host and hit
                                      else None,
                                      OTHER_TURN if shooter is host else CHOOSE_TARGET))
            on_guest.labels = (counts(guest_ships, host_ships),
                               message(OWN_WARNING.get(guest_ships) if shooter is host and hit
                                       else None,
                                       CHOOSE_TARGET if shooter is host else OTHER_TURN))
        theirs.expect(f"shot {number} at {cell} arrived", f"shot{number}")
        mine.expect(f"shot {number} at {cell} answered", f"shot{number}")
        if after_shot:
            after_shot(number)


class RematchWindow:
    """The window a device shows beside its main one once a game is over, as
    the accessibility bus tells it: its question and its two buttons."""

    def __init__(self, device, others_window=None):
        self.device = device
        window = device.wait_for_window(REMATCH_WINDOW)
        (x, y), (w, h) = device.geometry(window)
        main_right = device.origin[0] + WINDOW_SIZE[0]
        check(main_right < x and y == device.origin[1],
              f"the {device.name}'s rematch window is at {(x, y)}, not beside its main window")
        if others_window is not None:
            other_x = others_window[0]
            check(x + w <= other_x or x >= other_x + WINDOW_SIZE[0],
                  f"the {device.name}'s rematch window at {(x, y, w, h)} covers the other window")
        deadline = time.monotonic() + STEP_LIMIT
        while True:
            # A window of plain widgets, as the link's window is: a "filler" by its title.
            frames = [obj for obj, name, _ in device.accessibles("filler")
                      if name == REMATCH_WINDOW]
            if frames:
                self.frame = frames[0]
                buttons = {name: rect for _, name, rect in device.accessibles("push button",
                                                                               self.frame)}
                if set(buttons) == {REMATCH, LEAVE}:
                    self.buttons = buttons
                    break
            check(time.monotonic() < deadline,
                  f"the {device.name}'s rematch window is not on the accessibility bus whole")
            time.sleep(0.05)

    def status(self):
        labels = [name for _, name, _ in self.device.accessibles("label", self.frame)]
        return labels[0] if len(labels) == 1 else labels

    def expect_status(self, text):
        deadline = time.monotonic() + STEP_LIMIT
        while (shown := self.status()) != text:
            check(time.monotonic() < deadline,
                  f"the {self.device.name}'s rematch window says {shown!r}, not {text!r}")
            time.sleep(0.05)

    def click(self, button):
        x, y, w, h = self.buttons[button]
        self.device.click_screen(x + w // 2, y + h // 2)


def rematch(host, guest):
    """Both windows ask; the host asks first, the guest then; the second game
    begins on blank boards, and the guest fires first."""
    on_host, on_guest = Boards(host), Boards(guest)
    asked_host = RematchWindow(host, guest.origin)
    asked_guest = RematchWindow(guest, host.origin)
    asked_host.expect_status(REMATCH_PROMPT)
    asked_guest.expect_status(REMATCH_PROMPT)
    asked_host.click(REMATCH)
    asked_host.expect_status(REMATCH_WAITING)
    asked_guest.expect_status(REMATCH_ASKED)
    host.screen("rematch_asked")  # for whoever looks into a failing run
    asked_guest.click(REMATCH)
    host.wait_for_no_window(REMATCH_WINDOW)
    guest.wait_for_no_window(REMATCH_WINDOW)
    on_host.expect("the second game", "rematch")
    on_guest.expect("the second game", "rematch")

    hide_fleets(host, guest, on_host, on_guest, ("A2", "B3", "C4"), ("D1", "E2", "F3"))
    on_host.labels = (counts(3, 3), OTHER_TURN)
    on_guest.labels = (counts(3, 3), CHOOSE_TARGET)
    on_host.expect("the second battle begins", "rematch_battle")
    on_guest.expect("the second battle begins, the guest first", "rematch_battle")
    guest.click_cell(LEFT, "B3")
    on_guest.left["B3"] = HIT
    on_host.right["B3"] = HIT
    on_guest.labels = (counts(3, 2), message(ENEMY_MESSAGE[2], OTHER_TURN))
    on_host.labels = (counts(2, 3), message(OWN_WARNING[2], CHOOSE_TARGET))
    on_host.expect("the guest's first shot arrived", "rematch_shot")
    on_guest.expect("the guest's first shot answered", "rematch_shot")


def play_two(binary, out_dir, keep_shots, groups):
    """Runs inside the D-Bus session; returns (passed, failed)."""
    pictures = Pictures()
    site = tempfile.mkdtemp(prefix="zanporu-site-")
    Path(site, "index.html").write_text("<!doctype html><title>page</title>\n", encoding="utf-8")
    shots = out_dir / "whole_game"
    started = time.monotonic()
    try:
        with Device(binary, shots, pictures, "host",
                    ["--host", "--address", "127.0.0.1", "--site", site]) as host:
            link = host.first_line()
            check(link.startswith("http://127.0.0.1:") and "/#k=" in link,
                  f"the host printed {link!r}, not a link")
            host.wait_for_window(LINK_WINDOW)
            with Device(binary, shots, pictures, "guest", ["--join", link.strip()],
                        GUEST_AT) as guest:
                host.wait_for_no_window(LINK_WINDOW)
                whole_game(host, guest)
                rematch(host, guest)
    except Exception as error:
        detail = str(error) if isinstance(error, Failure) else traceback.format_exc().rstrip()
        print(f"FAIL whole_game: {detail}\n     screenshots: {shots}", flush=True)
        return 0, 1
    finally:
        shutil.rmtree(site, ignore_errors=True)
    print(f"PASS whole_game in {time.monotonic() - started:.1f} s", flush=True)
    if not keep_shots:
        shutil.rmtree(shots, ignore_errors=True)
    return 1, 0


if __name__ == "__main__":
    sys.exit(main([], __file__, "e2e_two_desktops", __doc__, play=play_two,
                  screen="2000x768x24"))
