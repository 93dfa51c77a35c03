#!/usr/bin/python3
"""The real window on a private X display, as the end-to-end tests play it.

Every script that drives the built program imports this module: a private
Xvfb and D-Bus session (main), the program started and found on the
accessibility bus (Program), screenshots judged cell by cell against the
pictures in assets/ (Screen), the texts the labels must show, and the steps
of a game told to the window and checked (play, expect_boards).

A script passes main() its own groups of scenarios and its own file, which is
started again inside the session; the screenshots of a failing scenario (and
the program's output) are left in ./OUT_NAME/<scenario>/ of the working
directory, and --keep-shots keeps those of passing scenarios too.
"""

import os
import select
import shutil
import signal
import subprocess
import sys
import threading
import time
import traceback
from pathlib import Path

HERE = Path(__file__).resolve().parent
ASSETS = HERE.parent.parent / "assets"

WHOLE_RUN_LIMIT = 280  # seconds, for everything including Xvfb and D-Bus
PLAY_LIMIT = 260  # seconds, for the scenarios inside the D-Bus session
# Limits are for a machine loaded with other work (two processors shared with
# a second run of the suite); a passing step takes a fraction of them.
STEP_LIMIT = 15.0  # seconds for the window to show the outcome of one action
SETTLE = 0.35  # seconds to wait before deciding that an action changed nothing

# ---------------------------------------------------------------------------
# The window, in pixels of its client area.

WINDOW_SIZE = (657, 443)
LEFT, RIGHT = "L", "R"
BOARD_ORIGIN = {LEFT: (24, 16), RIGHT: (344, 144)}
BOARD_SIZE = {LEFT: 289, RIGHT: 281}
LABEL_R_RECT = (424, 72, 209, 49)
LABEL_L_RECT = (104, 360, 209, 49)
BUTTON_RECTS = {"リスタート": (560, 48, 81, 33), "設定": (560, 88, 81, 33)}
RESTART_AT = (600, 64)
SETTINGS_AT = (600, 104)

# The settings dialog, in pixels of the screen and of its client area.
DIALOG_RECT = (184, 250, 295, 110)
DIALOG_CONTROLS = {
    "コンピュータ": (16, 32, 161, 33),
    "プレイヤー": (16, 64, 161, 33),
    "閉じる": (208, 16, 81, 25),
}

COLUMNS = "ABCDEF"
ALL_CELLS = [f"{c}{r}" for c in COLUMNS for r in range(1, 7)]  # column by column


def cell_xy(name):
    """'C2' -> (column 2, row 1)."""
    return COLUMNS.index(name[0]), int(name[1:]) - 1


def cell_box(side, name):
    """The 41 x 41 square of a cell, in client pixels."""
    col, row = cell_xy(name)
    ox, oy = BOARD_ORIGIN[side]
    x, y = ox + 24 + 40 * col, oy + 24 + 40 * row
    return (x, y, x + 41, y + 41)


def cell_centre(side, name):
    x, y, _, _ = cell_box(side, name)
    return x + 20, y + 20


# ---------------------------------------------------------------------------
# What the labels say.

PLACE_SHIPS = "戦艦を配置してください"
PLAYER1_PLACES = "プレイヤー１は\n戦艦を配置してください"
PLAYER2_PLACES = "プレイヤー２は\n戦艦を配置してください"
CHOOSE_TARGET = "攻撃場所を指定してください"
PLAYER_WINS = "プレイヤーの勝利 ！！"
COMPUTER_WINS = "コンピュータの勝利 T_T"
DRAW = "相打ちです！　＾＾；"
PLAYER1_WINS = "プレイヤー１の勝利 ！！"
PLAYER2_WINS = "プレイヤー２の勝利 ！！"
ENEMY_MESSAGE = {1: "敵は後１隻です！", 2: "１隻撃破しました！！"}
OWN_WARNING = {1: "後１隻やられると負けです！", 2: "船長！　１隻やられました！！"}
COUNT_PREFIXES = ("自戦艦数：", "敵戦艦数：")
PLAYERS_COUNT_PREFIXES = ("プレイヤー１戦艦数：", "プレイヤー２戦艦数：")
TITLE = "ザンポル"

# The program's locale: C.UTF-8, in which it speaks Japanese, unless
# ZANPORU_E2E_LANG names another. Under an English one the texts above are
# these, spelt out here as the English catalog must give them.
PROGRAM_LANG = os.environ.get("ZANPORU_E2E_LANG", "C.UTF-8")
if PROGRAM_LANG.startswith("en"):
    PLACE_SHIPS = "Place your ships"
    PLAYER1_PLACES = "Player 1,\nplace your ships"
    PLAYER2_PLACES = "Player 2,\nplace your ships"
    CHOOSE_TARGET = "Choose where to fire"
    PLAYER_WINS = "You win!!"
    COMPUTER_WINS = "The computer wins :("
    DRAW = "A draw! Oh well."
    PLAYER1_WINS = "Player 1 wins!!"
    PLAYER2_WINS = "Player 2 wins!!"
    ENEMY_MESSAGE = {1: "One enemy ship left!", 2: "Enemy ship sunk!!"}
    OWN_WARNING = {1: "One more hit and we're done for!", 2: "Captain! We lost a ship!!"}
    COUNT_PREFIXES = ("Your ships: ", "Enemy ships: ")
    PLAYERS_COUNT_PREFIXES = ("Player 1 ships: ", "Player 2 ships: ")
    TITLE = "Zanporu"


def counts(own, enemy, prefixes=None):
    prefixes = prefixes or COUNT_PREFIXES
    return f"{prefixes[0]}{own}\n{prefixes[1]}{enemy}"


def players_counts(player1, player2):
    return counts(player1, player2, PLAYERS_COUNT_PREFIXES)


def computer_game_message(enemy, own):
    """Label_L against the computer once a ship has been hit."""
    if own == 0:
        return DRAW if enemy == 0 else COMPUTER_WINS
    if enemy == 0:
        return PLAYER_WINS
    return "\n".join(t for t in (ENEMY_MESSAGE.get(enemy), OWN_WARNING.get(own)) if t)


# ---------------------------------------------------------------------------
# Looking at the screen.

EMPTY, SHIP, HIT, MISS = "empty", "ship", "hit", "miss"


class Pictures:
    """The cell pictures and the blank boards, as the screen must show them."""

    def __init__(self):
        from PIL import Image

        self.Image = Image
        self.cells = {}
        for state, file in ((SHIP, "ship.gif"), (HIT, "hit.gif"), (MISS, "miss.gif")):
            rgba = Image.open(ASSETS / file).convert("RGBA")
            self.cells[state] = (rgba.convert("RGB"), rgba.getchannel("A"))
        self.grid = Image.open(ASSETS / "board.gif").convert("RGBA")

    def blank_board(self, side, background):
        """The board with no cell picture: the grid over the window colour."""
        size = BOARD_SIZE[side]
        board = self.Image.new("RGB", (size, size), background)
        board.paste(self.grid.convert("RGB"), (0, 0), self.grid.getchannel("A"))
        return board


class Screen:
    """One screenshot, read as the window's client area."""

    def __init__(self, image, origin, pictures):
        self.image = image
        self.origin = origin
        self.pictures = pictures
        ox, oy = origin
        # The strip right of the left board's grid shows only the window colour.
        lx, ly = BOARD_ORIGIN[LEFT]
        self.background = image.getpixel((ox + lx + 280, oy + ly + 150))
        self._blank = {s: pictures.blank_board(s, self.background) for s in (LEFT, RIGHT)}

    def crop(self, box):
        ox, oy = self.origin
        x0, y0, x1, y1 = box
        return self.image.crop((ox + x0, oy + y0, ox + x1, oy + y1))

    def cell(self, side, name):
        """EMPTY, SHIP, HIT, MISS, or a description of whatever else is there."""
        shown = self.crop(cell_box(side, name))
        bx, by = BOARD_ORIGIN[side]
        x0, y0, x1, y1 = cell_box(side, name)
        blank = self._blank[side].crop((x0 - bx, y0 - by, x1 - bx, y1 - by))
        if shown.tobytes() == blank.tobytes():
            return EMPTY
        matches = []
        for state, (rgb, alpha) in self.pictures.cells.items():
            # Every opaque pixel of the picture must be on the screen as it is.
            if self.pictures.Image.composite(rgb, shown, alpha).tobytes() == shown.tobytes():
                matches.append(state)
        if len(matches) == 1:
            return matches[0]
        return f"unrecognised({'/'.join(matches) or 'no picture'})"

    def board(self, side):
        return {name: self.cell(side, name) for name in ALL_CELLS}

    def board_is_blank(self, side):
        ox, oy = BOARD_ORIGIN[side]
        size = BOARD_SIZE[side]
        return self.crop((ox, oy, ox + size, oy + size)).tobytes() == self._blank[side].tobytes()


def describe(board):
    """The non-empty cells of a board, for messages."""
    shown = {name: state for name, state in board.items() if state != EMPTY}
    return ", ".join(f"{n}={s}" for n, s in sorted(shown.items())) or "all empty"


# ---------------------------------------------------------------------------
# Driving the program.


class Failure(AssertionError):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def run(args, timeout=5.0):
    return subprocess.run(args, capture_output=True, text=True, timeout=timeout, check=False)


def visible_windows(pid, title):
    """The visible windows of process `pid` titled `title`, as xdotool's search finds them."""
    return run(["xdotool", "search", "--onlyvisible", "--pid", str(pid),
                "--name", f"^{title}$"]).stdout.split()


def read(what):
    """What what() reads from the accessibility bus, or None when the object
    it reads has left the bus (a window closing, a program ending) between
    being listed and being read."""
    from gi.repository import GLib
    try:
        return what()
    except (GLib.Error, IndexError, LookupError):
        return None


def children(node):
    """The children of an accessible object that are still there as they are
    read; the list may shrink while it is read."""
    count = read(lambda: node.childCount) or 0
    found = []
    for i in range(count):
        child = read(lambda: node.getChildAtIndex(i))
        if child is not None:
            found.append(child)
    return found


class GameProcess:
    """The built game running on the private display, and its windows."""

    def launch(self, env):
        self.shots_dir.mkdir(parents=True, exist_ok=True)
        self.log = open(self.shots_dir / "program.log", "wb")
        self.proc = subprocess.Popen([self.binary], env=env, stdin=subprocess.DEVNULL,
                                     stdout=self.log, stderr=subprocess.STDOUT,
                                     preexec_fn=die_with_test)

    def __exit__(self, *exc):
        end_process(self.proc)
        self.log.close()
        return False

    def windows_named(self, title):
        found = run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(self.proc.pid),
                     "--name", f"^{title}$"])
        return found.stdout.split()

    def wait_for_window(self, title):
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            check(self.proc.poll() is None, f"the program ended with {self.proc.returncode}")
            found = self.windows_named(title)
            if found:
                return found[0]
            time.sleep(0.05)
        raise Failure(f"no window titled {title!r} appeared")

    def wait_for_no_window(self, title):
        deadline = time.monotonic() + STEP_LIMIT
        while self.windows_named(title):
            check(time.monotonic() < deadline, f"the window {title!r} did not go away")
            time.sleep(0.05)

    @staticmethod
    def geometry(window):
        values = dict(line.split("=", 1) for line in
                      run(["xdotool", "getwindowgeometry", "--shell", window]).stdout.split())
        return (int(values["X"]), int(values["Y"])), (int(values["WIDTH"]), int(values["HEIGHT"]))


class Program(GameProcess):
    """One run of the game, with the means to press it and to look at it."""

    def __init__(self, binary, shots_dir, pictures):
        self.binary = binary
        self.shots_dir = shots_dir
        self.pictures = pictures
        self.proc = None
        self.shot_count = 0
        self.pointer = None

    def __enter__(self):
        self.launch(dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb",
                         LANG=PROGRAM_LANG))
        try:
            self.window = self.wait_for_window(TITLE)
            self.origin, size = self.geometry(self.window)
            check(size == WINDOW_SIZE, f"the window's client area is {size}, not {WINDOW_SIZE}")
            self.app = self.find_accessible_app()
            self.label_r, self.label_l = self.find_labels()
        except BaseException:
            self.__exit__()
            raise
        return self

    # -- accessibility -------------------------------------------------------

    def find_accessible_app(self):
        import pyatspi

        self.atspi = pyatspi
        desktop = pyatspi.Registry.getDesktop(0)
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            for app in children(desktop):
                # An earlier run of the program may be leaving the bus.
                if read(lambda: app.get_process_id()) == self.proc.pid:
                    return app
            time.sleep(0.05)
        raise Failure("the program did not appear on the accessibility bus")

    def accessibles(self, role, root=None):
        """(object, name, screen extents) of every object of a role under root."""
        found = []

        def walk(node):
            for child in children(node):
                # An object that left the bus since it was listed is passed over.
                if read(lambda: child.getRoleName()) == role:
                    e = read(lambda: child.queryComponent().getExtents(self.atspi.DESKTOP_COORDS))
                    name = read(lambda: child.name)
                    if e is None or name is None:
                        continue
                    found.append((child, name, (e.x, e.y, e.width, e.height)))
                walk(child)

        walk(root if root is not None else self.app)
        return found

    def client_rect(self, rect):
        x, y, w, h = rect
        return (x + self.origin[0], y + self.origin[1], w, h)

    def find_labels(self):
        # The two labels have no names of their own; their places tell them apart.
        labels = self.accessibles("notification")
        by_place = {rect: obj for obj, _, rect in labels}
        missing = [name for name, rect in (("Label_R", LABEL_R_RECT), ("Label_L", LABEL_L_RECT))
                   if self.client_rect(rect) not in by_place]
        check(not missing, f"no label where {missing} belongs; labels at "
                           f"{[rect for _, _, rect in labels]}")
        return by_place[self.client_rect(LABEL_R_RECT)], by_place[self.client_rect(LABEL_L_RECT)]

    def labels(self):
        return self.label_r.name, self.label_l.name

    # -- input and screenshots ---------------------------------------------

    def move_screen(self, x, y, then=()):
        if self.pointer is None:
            where = dict(line.split("=", 1) for line in
                         run(["xdotool", "getmouselocation", "--shell"]).stdout.split())
            self.pointer = (int(where["X"]), int(where["Y"]))
        # mousemove --sync waits for a motion, and there is none onto the spot
        # the pointer is already on.
        move = [] if self.pointer == (x, y) else ["mousemove", "--sync", str(x), str(y)]
        if move or then:
            run(["xdotool", *move, *then])
        self.pointer = (x, y)

    def click_screen(self, x, y, button=1):
        self.move_screen(x, y, ["click", str(button)])

    def click(self, x, y, button=1):
        self.click_screen(self.origin[0] + x, self.origin[1] + y, button)

    def click_cell(self, side, name, button=1):
        self.click(*cell_centre(side, name), button)

    def screen(self, tag="shot"):
        from PIL import Image

        self.shot_count += 1
        path = self.shots_dir / f"{self.shot_count:03d}_{tag}.png"
        run(["import", "-window", "root", f"PNG:{path}"], timeout=30)
        return Screen(Image.open(path).convert("RGB"), self.origin, self.pictures)

    def wait_for(self, what, test, tag):
        """Screenshots until test(screen, labels) has no complaint; returns the last one."""
        deadline = time.monotonic() + STEP_LIMIT
        while True:
            screen = self.screen(tag)
            labels = self.labels()
            complaint = test(screen, labels)
            if complaint is None:
                return screen, labels
            if time.monotonic() > deadline:
                raise Failure(f"{what}: {complaint}")
            time.sleep(0.05)

    def expect_ignored(self, what, presses):
        """Performs presses (side, cell, button) or (x, y) and checks that nothing changed."""
        # The pointer goes to the first place first, so that a hover effect it
        # leaves behind elsewhere is in the picture before the presses.
        first = presses[0]
        x, y = cell_centre(*first[:2]) if isinstance(first[0], str) else first
        self.move_screen(self.origin[0] + x, self.origin[1] + y)
        time.sleep(SETTLE)
        before, before_labels = self.screen("before"), self.labels()
        for press in presses:
            if isinstance(press[0], str):
                self.click_cell(*press)
            else:
                self.click(*press)
        time.sleep(SETTLE)
        after, after_labels = self.screen("after"), self.labels()
        check(after_labels == before_labels,
              f"{what}: the labels changed from {before_labels} to {after_labels}")
        if after.image.tobytes() != before.image.tobytes():
            changed = {s: (describe(before.board(s)), describe(after.board(s))) for s in (LEFT, RIGHT)}
            raise Failure(f"{what}: the screen changed; boards before -> after: {changed}")


# ---------------------------------------------------------------------------
# Scenarios.


def battle_complaint(left, right, fired, own_fleet, shown_labels, shows):
    """What is wrong after the person's shots `fired` in a game against the
    computer, or None. `left` and `right` tell what each cell shows, on the
    screen or on the accessibility bus (`shows` is the verb for the message)."""
    last = fired[-1]
    if left[last] not in (HIT, MISS):
        return f"the fired cell {last} {shows} {left[last]}"
    # The computer's fleet stays hidden, unless it has just won.
    if shown_labels[1] != COMPUTER_WINS:
        told = {c: s for c, s in left.items() if c not in fired and s != EMPTY}
        if told:
            return f"unfired cells of the left board {shows} {told}"
    replies = [c for c, s in right.items() if s in (HIT, MISS)]
    if len(replies) != len(fired):
        return f"{len(fired)} shots got {len(replies)} replies: {describe(right)}"
    for cell, state in right.items():
        allowed = (SHIP, HIT) if cell in own_fleet else (EMPTY, MISS)
        if state not in allowed:
            return f"{cell} of the own board {shows} {state}: {describe(right)}"
    own = 3 - sum(s == HIT for s in right.values())
    enemy = 3 - sum(s == HIT for s in left.values())
    expected = (counts(own, enemy),
                CHOOSE_TARGET if (own, enemy) == (3, 3) else computer_game_message(enemy, own))
    if shown_labels != expected:
        return f"labels {shown_labels} do not match the hits, expected {expected}"
    return None


def expect_boards(program, what, left, right, labels, tag):
    """Waits until both boards show exactly left/right (cell -> state; the rest empty)."""

    def test(screen, shown_labels):
        for side, want in ((LEFT, left), (RIGHT, right)):
            shown = screen.board(side)
            expected = {name: want.get(name, EMPTY) for name in ALL_CELLS}
            if shown != expected:
                return (f"{side} board shows {describe(shown)}, expected {describe(expected)}")
        if labels is not None and shown_labels != labels:
            return f"labels (Label_R, Label_L) are {shown_labels}, expected {labels}"
        return None

    return program.wait_for(what, test, tag)


def open_dialog(program):
    program.click(*SETTINGS_AT)
    dialog = program.wait_for_window("設定")
    where, size = program.geometry(dialog)
    check((*where, *size) == DIALOG_RECT, f"the dialog is at {where} {size}, expected {DIALOG_RECT}")
    deadline = time.monotonic() + STEP_LIMIT
    while True:
        found = [obj for obj, name, _ in program.accessibles("dialog") if name == "設定"]
        if found:
            break
        check(time.monotonic() < deadline, "the dialog is not on the accessibility bus")
        time.sleep(0.05)
    controls = {}
    for role in ("radio button", "push button", "panel"):
        for obj, name, rect in program.accessibles(role, found[0]):
            controls[name] = (obj, rect)
    for name, (x, y, w, h) in DIALOG_CONTROLS.items():
        rect = (DIALOG_RECT[0] + x, DIALOG_RECT[1] + y, w, h)
        shown = controls.get(name, (None, None))[1]
        if name in ("コンピュータ", "プレイヤー") and shown is not None:
            # A radio button tells only the part that takes clicks, its circle
            # and caption: that starts at the button's left edge, inside it.
            inside = (shown[0] == rect[0] and rect[1] <= shown[1]
                      and shown[1] + shown[3] <= rect[1] + h and shown[2] <= w)
            check(inside, f"{name!r} of the dialog is at {shown}, expected within {rect}")
            continue
        check(shown == rect, f"{name!r} of the dialog is at {shown}, expected {rect}")
    return controls


def checked_option(program, controls):
    checked = program.atspi.STATE_CHECKED
    return [name for name in ("コンピュータ", "プレイヤー")
            if controls[name][0].getState().contains(checked)]


def click_dialog(name):
    x, y, _, h = DIALOG_CONTROLS[name]
    # Radio buttons take clicks on their circle and caption only.
    return DIALOG_RECT[0] + x + 10, DIALOG_RECT[1] + y + h // 2


def choose_opponent(program, option):
    controls = open_dialog(program)
    program.screen("dialog_open")
    check(checked_option(program, controls) == ["コンピュータ"],
          f"the dialog opens with {checked_option(program, controls)} selected")
    if option == "プレイヤー":
        program.click_screen(*click_dialog(option))
        deadline = time.monotonic() + STEP_LIMIT
        while checked_option(program, controls) != [option]:
            check(time.monotonic() < deadline,
                  f"after a click on {option!r}, {checked_option(program, controls)} is selected")
            time.sleep(0.05)
        program.screen("dialog_chosen")
    program.click_screen(*click_dialog("閉じる"))
    program.wait_for_no_window("設定")


SAME = object()  # the label stays as it was
HIDE = object()  # the fleet on the pressed board disappears


def play(program, steps):
    """Runs (side, cell, shows, Label_R, Label_L[, options]) steps against a model of the boards.

    shows is the picture the pressed cell gets, HIDE for the press that completes
    a fleet (the fleet on that board disappears), or None for a press that must
    change nothing. options may hold the mouse button and the other cells that
    the press changes ("also": {(side, cell): picture}).
    """
    left, right = {}, {}
    labels = program.labels()
    for number, (side, cell, shows, label_r, label_l, *options) in enumerate(steps, 1):
        options = options[0] if options else {}
        button = options.get("button", 1)
        what = f"step {number}: {side} {cell}"
        if shows is None:
            program.expect_ignored(what, [(side, cell, button)])
            continue
        program.click_cell(side, cell, button)
        board = left if side == LEFT else right
        if shows is HIDE:
            board.clear()
        else:
            board[cell] = shows
        for (other_side, other), picture in options.get("also", {}).items():
            (left if other_side == LEFT else right)[other] = picture
        labels = (labels[0] if label_r is SAME else label_r, labels[1] if label_l is SAME else label_l)
        expect_boards(program, what, left, right, labels, f"step{number}_{side}{cell}")
    return left, right


def placements(prompt_r, prompt_l, side, cells, then):
    """A fleet placed on one board: ships show until the third, which hides them all."""
    steps = [(side, cells[0], SHIP, prompt_r, prompt_l),
             (side, cells[0], None, SAME, SAME),  # a placed cell is locked
             (side, cells[1], SHIP, SAME, SAME, {"button": 3}),  # any mouse button places
             (side, cells[2], HIDE, *then)]
    return steps


class OutOfTime(Failure):
    pass


def on_alarm(signum, frame):
    raise OutOfTime(f"the scenarios took longer than {PLAY_LIMIT} s")


def play_all(binary, out_dir, keep_shots, groups):
    """Runs inside the D-Bus session; returns (passed, failed)."""
    pictures = Pictures()
    passed = failed = 0
    out_of_time = False
    for group in groups:
        group_dir = out_dir / "_".join(name for name, _ in group)
        done = 0
        if out_of_time:
            failed += len(group)
            continue
        try:
            with Program(binary, group_dir, pictures) as program:
                for name, scenario in group:
                    if out_of_time:
                        break
                    done += 1
                    program.shots_dir = group_dir / name
                    program.shots_dir.mkdir(parents=True, exist_ok=True)
                    program.result = ""
                    started = time.monotonic()
                    try:
                        scenario(program)
                    except Exception as error:  # a failure, the time limit or a broken tool
                        failed += 1
                        out_of_time = isinstance(error, OutOfTime)
                        detail = (str(error) if isinstance(error, Failure)
                                  else traceback.format_exc().rstrip())
                        print(f"FAIL {name}: {detail}\n     screenshots: {program.shots_dir}",
                              flush=True)
                        continue
                    passed += 1
                    extra = f" ({program.result})" if program.result else ""
                    print(f"PASS {name} in {time.monotonic() - started:.1f} s{extra}", flush=True)
                    if not keep_shots:
                        shutil.rmtree(program.shots_dir)
            failed += len(group) - done
        except Exception as error:  # the program would not start, or not stop
            out_of_time = out_of_time or isinstance(error, OutOfTime)
            failed += max(1, len(group) - done)
            print(f"FAIL {group_dir.name}: {error}\n     screenshots: {group_dir}", flush=True)
            continue
        if not keep_shots and not any(group_dir.glob("*/")):
            shutil.rmtree(group_dir)
    return passed, failed


# ---------------------------------------------------------------------------
# The outer run: a private X server and D-Bus session, and a time limit.


def _end_on_sigterm(signum, frame):
    # CTest ends a test that runs out of time with SIGTERM: unwinding runs the
    # cleanup of every server and program the test started.
    signal.signal(signal.SIGTERM, signal.SIG_IGN)
    raise SystemExit(128 + signum)


# Every script that starts a server or the program imports this module.
if threading.current_thread() is threading.main_thread():
    signal.signal(signal.SIGTERM, _end_on_sigterm)


def die_with_test():
    """For preexec_fn: the child is sent SIGTERM when the test process ends,
    however it ends (even by SIGKILL, which leaves no time for cleanup)."""
    import ctypes
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


def end_group_with_test(proc):
    """Ends the process group that proc leads as soon as the test process
    is gone, for groups whose members are not all our children (a session
    bus started by dbus-run-session). The watch ends by itself once the
    group is empty."""
    watch = ("while kill -0 $0 && kill -0 -$1; do sleep 0.5; done 2>/dev/null; "
             "kill -0 $0 2>/dev/null || { kill -TERM -$1; sleep 2; kill -KILL -$1; } 2>/dev/null")
    subprocess.Popen(["sh", "-c", watch, str(os.getpid()), str(proc.pid)],
                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                     stderr=subprocess.DEVNULL, start_new_session=True)


def display_served(number):
    """Whether an X server listens on the display, by its socket file or by
    its abstract socket (which leaves no file)."""
    if Path(f"/tmp/.X11-unix/X{number}").exists():
        return True
    try:
        listening = Path("/proc/net/unix").read_text(errors="replace")
    except OSError:
        return False
    return f"@/tmp/.X11-unix/X{number}\n" in listening


def start_xvfb(log, screen="1024x768x24"):
    """A private X server on a display of its own, once it answers.

    Xvfb picks a free display itself (-displayfd): its abstract socket can be
    bound by one server only, so no two tests share a display. It makes no
    socket file (-nolisten unix), so none is left behind for another server
    to trip over and a server that ends removes no other server's file. It
    never resets (-noreset): by default a server resets whenever its last
    client leaves, and a program that connects just then is turned away
    ("could not connect to display", or SIGPIPE) - between two runs of the
    program, or when a probe such as xdotool disconnects first."""
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", screen,
                             "-nolisten", "tcp", "-nolisten", "unix", "-noreset"],
                            pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=log,
                            stderr=subprocess.STDOUT, start_new_session=True,
                            preexec_fn=die_with_test)
    os.close(write_end)
    number = b""
    deadline = time.monotonic() + 15
    with os.fdopen(read_end, "rb", buffering=0) as pipe:
        while not number.endswith(b"\n"):
            remaining = deadline - time.monotonic()
            if remaining <= 0 or not select.select([pipe], [], [], remaining)[0]:
                break
            chunk = pipe.read(16)
            if not chunk:
                break
            number += chunk
    if not number.strip().isdigit():
        xvfb.kill()
        xvfb.wait()
        raise RuntimeError("Xvfb did not start")
    display = f":{number.strip().decode()}"
    # The number is written once the server listens; a first client proves
    # that it also answers.
    while True:
        try:
            answer = subprocess.run(["xdotool", "getdisplaygeometry"], env=dict(
                os.environ, DISPLAY=display), capture_output=True, timeout=5, check=False)
            if answer.returncode == 0:
                return xvfb, display
        except subprocess.TimeoutExpired:
            pass
        if xvfb.poll() is not None or time.monotonic() > deadline:
            stop_group(xvfb)
            raise RuntimeError(f"Xvfb on {display} does not answer")
        time.sleep(0.05)


def end_process(proc, timeout=3):
    """Asks a process to end, and ends it if it has not within `timeout` seconds."""
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def stop_group(proc):
    """Ends a process started in a session of its own, and whatever it started there."""
    for sig in (signal.SIGTERM, signal.SIGKILL):
        try:
            os.killpg(proc.pid, sig)
        except ProcessLookupError:
            return
        try:
            proc.wait(timeout=3)
            # Children of the group may outlive its leader for a moment.
            os.killpg(proc.pid, 0)
        except subprocess.TimeoutExpired:
            continue
        except ProcessLookupError:
            return
        time.sleep(0.2)


def main(groups, script, out_name, doc, play=None, screen="1024x768x24"):
    """Runs the groups of scenarios on a private display and session bus.

    Other test scripts pass their own scenarios and their own file, which is
    started again inside the session. A script that starts the program itself
    (two of them at once, or with options) passes its own play, called as
    play_all is; screen is the display's size.
    """
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    keep_shots = "--keep-shots" in sys.argv[1:]
    if len(args) != 1:
        print(doc)
        return 2
    binary = os.path.abspath(args[0])

    if os.environ.get("ZANPORU_E2E_SESSION") == "1":
        # Inside dbus-run-session, on the private display.
        started = time.monotonic()
        signal.signal(signal.SIGALRM, on_alarm)
        signal.alarm(PLAY_LIMIT)
        passed, failed = (play or play_all)(binary, Path.cwd() / out_name, keep_shots, groups)
        signal.alarm(0)
        print(f"played in {time.monotonic() - started:.1f} s", flush=True)
        print(f"{passed} passed, {failed} failed", flush=True)
        return 0 if failed == 0 and passed > 0 else 1

    started = time.monotonic()
    out_dir = Path.cwd() / out_name
    shutil.rmtree(out_dir, ignore_errors=True)
    out_dir.mkdir()
    xvfb_log = open(out_dir / "xvfb.log", "wb")
    xvfb, display = start_xvfb(xvfb_log, screen)
    session = None
    summary = []
    try:
        env = {k: v for k, v in os.environ.items()
               if k not in ("DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "WAYLAND_DISPLAY")}
        env.update(DISPLAY=display, ZANPORU_E2E_SESSION="1", LANG="C.UTF-8", PYTHONUNBUFFERED="1")
        session = subprocess.Popen(["dbus-run-session", "--", sys.executable, script, *sys.argv[1:]],
                                   env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT, start_new_session=True,
                                   preexec_fn=die_with_test)
        end_group_with_test(session)

        def forward():
            for raw in session.stdout:
                line = raw.decode("utf-8", "replace").rstrip("\n")
                # The session bus talks about services it starts; that is no news.
                if line.startswith(("dbus-daemon[", "SpiRegistry daemon")):
                    continue
                summary.append(line)
                print(line, flush=True)

        reader = threading.Thread(target=forward, daemon=True)
        reader.start()
        try:
            code = session.wait(timeout=WHOLE_RUN_LIMIT - (time.monotonic() - started))
        except subprocess.TimeoutExpired:
            code = None
        reader.join(timeout=2)
        if code is None or not summary or " passed, " not in summary[-1]:
            passes = sum(line.startswith("PASS") for line in summary)
            print(f"the run did not finish within {WHOLE_RUN_LIMIT} s" if code is None
                  else f"the run ended with {code} before its summary")
            print(f"{passes} passed, 1 failed")
            return 1
        return 0 if code == 0 else 1
    finally:
        if session is not None:
            stop_group(session)
        stop_group(xvfb)
        xvfb_log.close()
        if out_dir.exists() and not any(p for p in out_dir.iterdir() if p.name != "xvfb.log"):
            shutil.rmtree(out_dir, ignore_errors=True)
