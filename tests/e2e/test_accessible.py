#!/usr/bin/python3
"""Plays the built game as a player who cannot see it, on a private X display.

    test_accessible.py PATH/TO/zanporu [--keep-shots]

Two games are played through the accessibility bus alone: cells are found by
their names and pressed with their "Press" action, and what the game shows is
read back from the cells' descriptions and the two message labels. One more
game is played with the keyboard alone (Tab, the arrow keys, Space and Enter).
After every step the bus must carry what a screen reader speaks from: for a
press that changed cells one notification naming exactly those cells with
what they now show, and then the new messages; any other new message shown
as a notification of its own; each cell that takes the keyboard focus
reported focused. Screenshots check that the cells say what they show and
that the focus frame appears only once the keyboard has moved the focus.

The program, the display and the session bus are those of window_session.py.
With ZANPORU_E2E_LANG=en_US.UTF-8 the program is started in English, and
every name and text it offers the bus must be English.
"""

import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import window_session as tw  # noqa: E402
from window_session import (ALL_CELLS, CHOOSE_TARGET, COLUMNS, COMPUTER_WINS, DRAW, EMPTY,  # noqa: E402
                            ENEMY_MESSAGE, HIDE, HIT, LEFT, MISS, OWN_WARNING, PLACE_SHIPS,
                            PLAYER1_PLACES, PLAYER1_WINS, PLAYER2_PLACES, PLAYER2_WINS, PLAYER_WINS,
                            RIGHT, SAME, SETTLE, SHIP, STEP_LIMIT, TITLE, Failure, check, counts,
                            placements, players_counts)

BOARD_NAMES = {LEFT: "左", RIGHT: "右"}
WORDS = {EMPTY: "なし", SHIP: "戦艦", HIT: "撃沈", MISS: "外れ"}
JOINED = "、"
# The settings dialog and its controls, by what the bus calls them.
SETTINGS, COMPUTER, PLAYER, CLOSE = "設定", "コンピュータ", "プレイヤー", "閉じる"
if tw.PROGRAM_LANG.startswith("en"):
    BOARD_NAMES = {LEFT: "Left", RIGHT: "Right"}
    WORDS = {EMPTY: "empty", SHIP: "ship", HIT: "sunk", MISS: "miss"}
    JOINED = ", "
    SETTINGS, COMPUTER, PLAYER, CLOSE = "Settings", "Computer", "Another player", "Close"
PICTURES = {word: picture for picture, word in WORDS.items()}
ROW_ORDER = [f"{c}{r}" for r in range(1, 7) for c in COLUMNS]  # as the bus lists a board


class Bus:
    """The game as a screen reader finds it, and the events it is sent."""

    def __init__(self, program):
        from gi.repository import GLib

        self.program = program
        self.atspi = program.atspi
        self.context = GLib.MainContext.default()
        self.events = []
        frames = [c for c in tw.children(program.app) if tw.read(c.getRoleName) == "frame"]
        check([f.name for f in frames] == [TITLE],
              f"the program's windows on the bus: {[(f.getRoleName(), f.name) for f in frames]}")
        self.frame = frames[0]
        self.cells = {}
        for side, board_name in BOARD_NAMES.items():
            boards = [c for c in tw.children(self.frame)
                      if tw.read(c.getRoleName) == "panel" and tw.read(lambda: c.name) == board_name]
            check(len(boards) == 1, f"{len(boards)} boards named {board_name!r} on the bus")
            children = tw.children(boards[0])
            names = [c.name for c in children]
            check(names == [f"{board_name} {cell}" for cell in ROW_ORDER],
                  f"the {board_name} board holds {names}")
            roles = {c.getRoleName() for c in children}
            check(roles == {"push button"}, f"the cells of the {board_name} board are {roles}")
            for child in children:
                self.cells[(side, child.name.split(" ")[1])] = child
        for kind in ("object:state-changed:showing", "object:state-changed:focused"):
            self.atspi.Registry.registerEventListener(self.on_event, kind)

    def close(self):
        for kind in ("object:state-changed:showing", "object:state-changed:focused"):
            self.atspi.Registry.deregisterEventListener(self.on_event, kind)

    def on_event(self, event):
        if not event.detail1:
            return
        source = event.source
        if event.type.endswith("showing"):
            if source.getRoleName() == "notification":
                self.events.append(("spoken", source.name))
        else:
            self.events.append(("focused", source.name, source.description))

    def pump(self):
        while self.context.pending():
            self.context.iteration(False)

    def take(self, kind):
        """The events of a kind since the last call, after the program has had time to send them."""
        time.sleep(SETTLE)
        self.pump()
        taken = [e[1:] for e in self.events if e[0] == kind]
        self.events = [e for e in self.events if e[0] != kind]
        return [t[0] for t in taken] if kind == "spoken" else taken

    def board(self, side):
        """cell -> picture, as the cells' descriptions tell it."""
        states = {}
        for name in ALL_CELLS:
            word = self.cells[(side, name)].description
            states[name] = PICTURES.get(word, f"unknown({word!r})")
        return states

    def press(self, side, cell):
        action = self.cells[(side, cell)].queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        check(names == ["Press"], f"the actions of {side} {cell} are {names}")
        action.doAction(0)

    def focused(self):
        """The name of the cell that the bus reports focused, if any."""
        return [f"{BOARD_NAMES[side]} {name}" for (side, name), obj in self.cells.items()
                if obj.getState().contains(self.atspi.STATE_FOCUSED)]


def wait_until(bus, what, test):
    """Waits until test() has no complaint; the screen is given to it."""
    deadline = time.monotonic() + STEP_LIMIT
    while True:
        bus.pump()
        complaint = test()
        if complaint is None:
            return
        if time.monotonic() > deadline:
            raise Failure(f"{what}: {complaint}")
        time.sleep(0.05)


def screen_agrees(bus, tag, framed=None):
    """The pictures on the screen are those the descriptions name.

    framed, a (side, cell), is the cell under the keyboard's focus frame: it
    must look like no cell picture, and every other cell exactly like its own.
    """
    screen = bus.program.screen(tag)
    for side in (LEFT, RIGHT):
        shown, told = screen.board(side), bus.board(side)
        if framed is not None and framed[0] == side:
            cell = framed[1]
            if not shown[cell].startswith("unrecognised"):
                return f"the focused cell {side} {cell} shows no focus frame ({shown[cell]})"
            shown[cell] = told[cell]
        if shown != told:
            diff = {c: (told[c], shown[c]) for c in ALL_CELLS if shown[c] != told[c]}
            return f"{side} board: described -> shown differ at {diff}"
    return None


def expect_state(bus, what, left, right, labels, framed=None, tag="step"):
    """Waits until the cells describe exactly left/right and the labels read labels."""

    def test():
        for side, want in ((LEFT, left), (RIGHT, right)):
            told = bus.board(side)
            expected = {name: want.get(name, EMPTY) for name in ALL_CELLS}
            if told != expected:
                return (f"the {BOARD_NAMES[side]} board is described as {tw.describe(told)}, "
                        f"expected {tw.describe(expected)}")
        if labels is not None and bus.program.labels() != labels:
            return f"labels are {bus.program.labels()}, expected {labels}"
        return screen_agrees(bus, tag, framed)

    wait_until(bus, what, test)


def expect_spoken(bus, what, before, after, boards_before, boards_after, pressed=None, hidden=False):
    """What the notifications said for one step.

    A press that changed cells is heard as one notification: each cell whose
    description changed, as "<name> <description>", joined by "、" (", " in English), the pressed
    cell first, then each label text that changed, a line each, Label_L last.
    Without a changed cell, each label whose text changed offers its new text
    once, Label_L last. boards_* map side -> cell -> picture (EMPTY if left out).
    A ship hidden with its fleet by the press that placed it (hidden) is heard
    as what its cell shows.
    """
    messages = [new for old, new in zip(before, after) if new != old and new]
    changed = {(side, cell): f"{BOARD_NAMES[side]} {cell} {WORDS[boards_after[side].get(cell, EMPTY)]}"
               for side in (LEFT, RIGHT) for cell in ALL_CELLS
               if boards_before[side].get(cell, EMPTY) != boards_after[side].get(cell, EMPTY)}
    if hidden and pressed:
        changed.setdefault(pressed, f"{BOARD_NAMES[pressed[0]]} {pressed[1]} {WORDS[EMPTY]}")
    spoken = bus.take("spoken")
    if not changed:
        check(spoken == messages, f"{what}: the notifications said {spoken}, expected {messages}")
        return
    check(len(spoken) == 1, f"{what}: the notifications said {spoken}, expected one announcement "
                            f"of {sorted(changed.values())} and {messages}")
    cells = spoken[0].split("\n", 1)[0].split(JOINED)
    check(sorted(cells) == sorted(changed.values()),
          f"{what}: the announcement named {cells}, but the cells that changed are "
          f"{sorted(changed.values())}")
    check(pressed not in changed or cells[0] == changed[pressed],
          f"{what}: the announcement {cells} does not begin with the pressed cell")
    expected = "\n".join([JOINED.join(cells), *messages])
    check(spoken[0] == expected, f"{what}: the announcement said {spoken[0]!r}, expected {expected!r}")


def expect_available(bus, what, left, right):
    """The cells a screen reader finds available (sensitive and enabled): "all",
    "none", or all but the cells listed; every other cell is unavailable."""

    def test():
        for side, want in ((LEFT, left), (RIGHT, right)):
            states = {name: bus.cells[(side, name)].getState() for name in ALL_CELLS}
            available = {name for name, state in states.items()
                         if state.contains(bus.atspi.STATE_SENSITIVE)
                         and state.contains(bus.atspi.STATE_ENABLED)}
            expected = {"all": set(ALL_CELLS), "none": set()}.get(want) if isinstance(want, str) \
                else set(ALL_CELLS) - set(want)
            if available != expected:
                return (f"the {BOARD_NAMES[side]} board's available cells are {sorted(available)}, "
                        f"expected {sorted(expected)}")
        return None

    wait_until(bus, what, test)


def play_steps(bus, steps, press, framed=lambda: None):
    """Runs (side, cell, shows, Label_R, Label_L[, options]) steps, pressing with press(side, cell).

    The steps are those of window_session.play; a press that changes nothing
    must also say nothing. A step's options may name the cells that take a
    press after it ("available": (left, right), as expect_available takes them).
    """
    left, right = {}, {}
    labels = bus.program.labels()
    bus.take("spoken")
    for number, (side, cell, shows, label_r, label_l, *options) in enumerate(steps, 1):
        options = options[0] if options else {}
        what = f"step {number}: {BOARD_NAMES[side]} {cell}"
        boards = {LEFT: dict(left), RIGHT: dict(right)}
        press(side, cell)
        board = left if side == LEFT else right
        if shows is HIDE:
            board.clear()
        elif shows is not None:
            board[cell] = shows
        for (other_side, other), picture in options.get("also", {}).items():
            (left if other_side == LEFT else right)[other] = picture
        before = labels
        labels = (labels[0] if label_r is SAME else label_r, labels[1] if label_l is SAME else label_l)
        expect_state(bus, what, left, right, labels, framed(), f"step{number}")
        expect_spoken(bus, what, before, labels, boards, {LEFT: left, RIGHT: right}, (side, cell),
                      hidden=shows is HIDE)
        if "available" in options:
            expect_available(bus, what, *options["available"])
    return left, right


def focus_window(program):
    """Gives the window the keyboard, as a click on its title would."""
    tw.run(["xdotool", "windowfocus", "--sync", program.window])


# ---------------------------------------------------------------------------
# Through the bus alone.


def dialog_on_bus(bus):
    dialogs = []

    def found():
        dialogs[:] = [c for c in tw.children(bus.program.app)
                      if tw.read(c.getRoleName) == "dialog" and tw.read(lambda: c.name) == SETTINGS]
        return None if dialogs else "the dialog is not on the bus"

    wait_until(bus, "opening the dialog", found)
    dialog = dialogs[0]
    check(dialog.getState().contains(bus.atspi.STATE_MODAL), "the dialog is not modal on the bus")
    controls = {}
    for role in ("radio button", "push button"):
        for obj, name, _ in bus.program.accessibles(role, dialog):
            controls[name] = obj
    return controls


def do_action(obj, name):
    action = obj.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    check(name in names, f"{obj.name!r} has the actions {names}, not {name!r}")
    action.doAction(names.index(name))


def choose_by_bus(bus, option):
    """Opens the dialog with its button's action, chooses, closes it with 閉じる."""
    settings = []

    def button_found():
        settings[:] = [o for o, name, _ in bus.program.accessibles("push button") if name == SETTINGS]
        return None if settings else f"no button {SETTINGS} on the bus"

    wait_until(bus, "finding the settings button", button_found)
    do_action(settings[0], "Press")
    controls = dialog_on_bus(bus)
    states = {name: controls[name].getState() for name in (COMPUTER, PLAYER)}
    check(states[COMPUTER].contains(bus.atspi.STATE_CHECKED)
          and not states[PLAYER].contains(bus.atspi.STATE_CHECKED),
          f"the dialog does not open with {COMPUTER} selected")
    wait_until(bus, "the dialog's focus",
               lambda: None if controls[COMPUTER].getState().contains(bus.atspi.STATE_FOCUSED)
               else f"{COMPUTER}, the selected option, does not have the focus")
    if option != COMPUTER:
        do_action(controls[option], "Toggle")
        wait_until(bus, f"choosing {option}",
                   lambda: None if controls[option].getState().contains(bus.atspi.STATE_CHECKED)
                   else f"{option} is not selected")
    do_action(controls[CLOSE], "Press")
    bus.program.wait_for_no_window(SETTINGS)


def scenario_bus_computer_game(program):
    """A whole game against the computer, pressed and read through the bus alone."""
    bus = Bus(program)
    try:
        focus_window(program)
        check(program.labels() == (PLACE_SHIPS, ""), f"labels at start are {program.labels()}")
        check(bus.take("spoken") == [PLACE_SHIPS], "the first prompt was not offered once the window "
                                                   "became active")
        expect_state(bus, "the start", {}, {}, (PLACE_SHIPS, ""), tag="start")

        # A cell is unavailable wherever a press would change nothing.
        steps = [(LEFT, "C3", None, SAME, SAME,  # no shot before the fleet is placed
                  {"available": ("none", "all")}),
                 (RIGHT, "A1", SHIP, SAME, SAME),
                 (RIGHT, "A1", None, SAME, SAME,  # a placed ship is locked
                  {"available": ("none", ["A1"])}),
                 (RIGHT, "D3", SHIP, SAME, SAME),
                 (RIGHT, "F6", SHIP, counts(3, 3), CHOOSE_TARGET),
                 (RIGHT, "B2", None, SAME, SAME,  # the own board is done
                  {"available": ("all", "none")})]
        _, own_fleet = play_steps(bus, steps, bus.press)

        fired = []
        labels = program.labels()
        boards = {LEFT: bus.board(LEFT), RIGHT: bus.board(RIGHT)}
        for name in ALL_CELLS:
            bus.press(LEFT, name)
            fired.append(name)

            def consistent():
                # Nothing names a ship of the computer's, unless it has just won.
                complaint = tw.battle_complaint(bus.board(LEFT), bus.board(RIGHT), fired,
                                                own_fleet, program.labels(), "is described as")
                return complaint or screen_agrees(bus, f"fire_{name}")

            wait_until(bus, f"the shot at {name}", consistent)
            before, labels = labels, program.labels()
            earlier, boards = boards, {LEFT: bus.board(LEFT), RIGHT: bus.board(RIGHT)}
            expect_spoken(bus, f"the shot at {name}", before, labels, earlier, boards, (LEFT, name))
            if labels[1] in (PLAYER_WINS, COMPUTER_WINS, DRAW):
                break
        else:
            raise Failure(f"every cell was fired at and the game did not end: {labels}")

        left = bus.board(LEFT)
        revealed = [c for c, s in left.items() if s == SHIP]
        enemy_left = 3 - sum(s == HIT for s in left.values())
        check(len(revealed) == (enemy_left if labels[1] == COMPUTER_WINS else 0),
              f"after {labels[1]!r} the left board names the ships {revealed}")
        # The game is over: no press does anything, nor says anything.
        # A game won on the last cell leaves no cell unfired.
        unfired = [c for c in ALL_CELLS if c not in fired and c not in revealed]
        right = bus.board(RIGHT)
        for side, cell in [(LEFT, c) for c in unfired[:1]] + [(LEFT, fired[0]), (RIGHT, "B2")]:
            bus.press(side, cell)
        time.sleep(SETTLE)
        check(bus.board(LEFT) == left and bus.board(RIGHT) == right and program.labels() == labels,
              "a press after the end of the game changed something")
        check(bus.take("spoken") == [], "a press after the end of the game said something")
        program.result = f"「{labels[1]}」 after {len(fired)} shots"
    finally:
        bus.close()


def scenario_bus_two_players(program):
    """Two players chosen in the dialog through the bus; player 1 wins."""
    bus = Bus(program)
    try:
        focus_window(program)
        check(bus.take("spoken") == [PLACE_SHIPS], "the first prompt was not offered")
        choose_by_bus(bus, PLAYER)
        check(program.labels() == (PLAYER1_PLACES, ""), f"labels after the dialog: {program.labels()}")
        check(bus.take("spoken") == [PLAYER1_PLACES], "the new game's prompt was not offered")
        steps = [
            (LEFT, "B2", None, SAME, SAME,  # player 1 places first, on the right
             {"available": ("none", "all")}),
            *placements(PLAYER1_PLACES, "", RIGHT, ["C2", "E5", "A4"], ("", PLAYER2_PLACES)),
            *placements("", PLAYER2_PLACES, LEFT, ["B3", "D4", "F1"], ("", CHOOSE_TARGET)),
            (LEFT, "A1", None, SAME, SAME,  # the right board is fired at first
             {"available": ("none", "all")}),
            (RIGHT, "C2", HIT, players_counts(2, 3), OWN_WARNING[2]),
            (RIGHT, "F6", None, SAME, SAME,  # now it is the left board's turn
             {"available": ("all", "none")}),
            (LEFT, "D4", HIT, players_counts(2, 2), f"{ENEMY_MESSAGE[2]}\n{OWN_WARNING[2]}"),
            (RIGHT, "F6", MISS, SAME, SAME),
            (LEFT, "B3", HIT, players_counts(2, 1), f"{ENEMY_MESSAGE[1]}\n{OWN_WARNING[2]}"),
            (RIGHT, "E5", HIT, players_counts(1, 1), f"{ENEMY_MESSAGE[1]}\n{OWN_WARNING[1]}"),
            (LEFT, "D4", None, SAME, SAME,  # a fired-upon cell is locked
             {"available": (["D4", "B3"], "none")}),
            (LEFT, "A6", MISS, SAME, SAME),
            (RIGHT, "A1", MISS, SAME, SAME),
            # Player 1's ship at A4 stays unnamed: nothing comes to light.
            (LEFT, "F1", HIT, players_counts(1, 0), PLAYER1_WINS),
            (RIGHT, "A4", None, SAME, SAME, {"available": ("none", "none")}),
        ]
        play_steps(bus, steps, bus.press)
    finally:
        bus.close()


# ---------------------------------------------------------------------------
# With the keyboard alone.


class Keyboard:
    """Presses keys and follows the focus the bus reports."""

    def __init__(self, bus):
        self.bus = bus
        self.cell = {LEFT: "A1", RIGHT: "A1"}  # each board starts on its top-left cell
        self.side = LEFT  # the window opens with the left board focused
        self.framed = False

    def key(self, name, focus=None):
        """Presses a key; focus is the cell that the bus must then report focused."""
        self.bus.take("focused")
        tw.run(["xdotool", "key", name])
        if focus is None:
            return
        wait_until(self.bus, f"the key {name}",
                   lambda: None if self.bus.focused() == [focus]
                   else f"the bus reports {self.bus.focused()} focused, expected {focus}")
        reported = self.bus.take("focused")
        check(reported and reported[-1][0] == focus,
              f"after the key {name} the bus reported the focus on {reported}, expected {focus}")
        # What a screen reader says as the focus arrives: the cell and what it shows.
        side = next(s for s, board_name in BOARD_NAMES.items() if focus.startswith(board_name))
        shows = WORDS[self.bus.board(side)[focus.split(" ")[1]]]
        check(reported[-1][1] == shows,
              f"{focus} arrived with the description {reported[-1][1]!r}, but shows {shows!r}")

    def focus_cell(self, side, cell):
        if side != self.side:
            self.key("Tab" if side == RIGHT else "shift+Tab", self.name(side, self.cell[side]))
            self.side = side
            self.framed = True
        col, row = tw.cell_xy(self.cell[side])
        to_col, to_row = tw.cell_xy(cell)
        while (col, row) != (to_col, to_row):
            if col != to_col:
                key, col = ("Right", col + 1) if to_col > col else ("Left", col - 1)
            else:
                key, row = ("Down", row + 1) if to_row > row else ("Up", row - 1)
            self.cell[side] = f"{COLUMNS[col]}{row + 1}"
            self.key(key, self.name(side, self.cell[side]))
            self.framed = True

    def press(self, side, cell, key="space"):
        self.focus_cell(side, cell)
        self.key(key)

    @staticmethod
    def name(side, cell):
        return f"{BOARD_NAMES[side]} {cell}"

    def frame_at(self):
        return (self.side, self.cell[self.side]) if self.framed else None


def scenario_keyboard_two_players(program):
    """The dialog and a whole two-player game with Tab, the arrows, Space and Enter."""
    bus = Bus(program)
    keys = Keyboard(bus)
    try:
        bus.take("spoken")
        focus_window(program)
        # The window opens on the left board's first cell, unframed.
        wait_until(bus, "the focus at start",
                   lambda: None if bus.focused() == [Keyboard.name(LEFT, "A1")]
                   else f"the bus reports {bus.focused()} focused at start")
        check((Keyboard.name(LEFT, "A1"), WORDS[EMPTY]) in bus.take("focused"), "the first cell was not reported focused")
        expect_state(bus, "the window at start", {}, {}, None, tag="start")

        # Tab: the right board, the two buttons; the dialog on Space.
        keys.key("Tab", Keyboard.name(RIGHT, "A1"))
        keys.side, keys.framed = RIGHT, True
        expect_state(bus, "the right board focused", {}, {}, None, (RIGHT, "A1"), "tab_right")
        keys.key("Tab")
        keys.key("Tab")
        wait_until(bus, f"tabbing to {SETTINGS}",
                   lambda: None if [n for o, n, _ in program.accessibles("push button")
                                    if n == SETTINGS and tw.read(
                                        lambda: o.getState().contains(bus.atspi.STATE_FOCUSED))]
                   else f"{SETTINGS} does not have the focus after three tabs")
        keys.key("space")
        controls = dialog_on_bus(bus)
        wait_until(bus, "the dialog's focus",
                   lambda: None if controls[COMPUTER].getState().contains(bus.atspi.STATE_FOCUSED)
                   else f"{COMPUTER}, the selected option, does not have the focus")
        keys.key("Down")
        wait_until(bus, f"choosing {PLAYER} with an arrow",
                   lambda: None if controls[PLAYER].getState().contains(bus.atspi.STATE_CHECKED)
                   else f"{PLAYER} is not selected")
        keys.key("Tab")
        keys.key("space")
        program.wait_for_no_window(SETTINGS)
        focus_window(program)  # there is no window manager to give it back
        wait_until(bus, "the new game", lambda: None if program.labels() == (PLAYER1_PLACES, "")
                   else f"labels are {program.labels()}")
        # From 設定 the tab order comes round to the left board, still on A1.
        keys.key("Tab", Keyboard.name(LEFT, "A1"))
        keys.side = LEFT

        steps = [
            (RIGHT, "B2", SHIP, PLAYER1_PLACES, ""),
            (RIGHT, "B2", None, SAME, SAME),  # a placed ship is locked
            (RIGHT, "C2", SHIP, SAME, SAME),
            (RIGHT, "C3", HIDE, "", PLAYER2_PLACES),
            (LEFT, "E5", SHIP, SAME, SAME),
            (LEFT, "F6", SHIP, SAME, SAME),
            (LEFT, "F5", HIDE, "", CHOOSE_TARGET),
            (RIGHT, "B2", HIT, players_counts(2, 3), OWN_WARNING[2]),
            (LEFT, "E5", HIT, players_counts(2, 2), f"{ENEMY_MESSAGE[2]}\n{OWN_WARNING[2]}"),
            (RIGHT, "C3", HIT, players_counts(1, 2), f"{ENEMY_MESSAGE[2]}\n{OWN_WARNING[1]}"),
            (LEFT, "D5", MISS, SAME, SAME),
            (RIGHT, "C2", HIT, players_counts(0, 2), PLAYER2_WINS,
             {"also": {(LEFT, "F6"): SHIP, (LEFT, "F5"): SHIP}}),
        ]
        enter = {4, 11}  # Enter presses as Space does

        def press(side, cell):
            number = press.count = getattr(press, "count", 0) + 1
            keys.press(side, cell, "Return" if number in enter else "space")

        play_steps(bus, steps, press, keys.frame_at)
        # Off the last hit and back: it arrives as 撃沈 (checked in key()).
        keys.focus_cell(RIGHT, "C1")
        keys.focus_cell(RIGHT, "C2")

        # A mouse press on the other board moves neither the focus nor the frame.
        framed = keys.frame_at()
        bus.take("focused")
        program.click_cell(RIGHT if keys.side == LEFT else LEFT, "A6")
        time.sleep(SETTLE)
        check(bus.focused() == [keys.name(*framed)] and bus.take("focused") == [],
              f"a mouse press moved the focus to {bus.focused()}")
        check(screen_agrees(bus, "after_mouse", framed) is None, "a mouse press moved the frame")
    finally:
        bus.close()


GROUPS = [
    [("bus_computer_game", scenario_bus_computer_game)],
    [("bus_two_players", scenario_bus_two_players)],
    [("keyboard_two_players", scenario_keyboard_two_players)],
]

if __name__ == "__main__":
    out_name = "e2e_accessible" if tw.PROGRAM_LANG == "C.UTF-8" else f"e2e_accessible_{tw.PROGRAM_LANG}"
    sys.exit(tw.main(GROUPS, __file__, out_name, __doc__))
