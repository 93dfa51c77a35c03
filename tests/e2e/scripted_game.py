"""A whole scripted session of the real program on an X display, for tests
that watch the program from outside (valgrind, strace) and cannot read its
screen: against the computer, every cell of the left board fired upon, so
that the game ends won, lost or drawn; a restart; then through the settings
dialog a two-player game that player 1 loses, and another that player 1 wins,
the second opened and closed through the dialog again; finally the window is
closed the way a window manager closes it, and the program ends by itself.

Every action waits long enough for a slow (instrumented) program to take it.
"""

import ctypes
import os
import subprocess
import time

from window_session import ALL_CELLS, DIALOG_CONTROLS, DIALOG_RECT, LEFT, RESTART_AT, RIGHT, \
    SETTINGS_AT, cell_centre

TITLE = "ザンポル"
DIALOG_TITLE = "設定"


class ScriptError(Exception):
    pass


def xdotool(display, *args, timeout=10):
    return subprocess.run(["xdotool", *args], env=dict(os.environ, DISPLAY=display),
                          capture_output=True, text=True, timeout=timeout, check=False)


def find_window(display, title):
    found = xdotool(display, "search", "--all", "--onlyvisible", "--name", f"^{title}$")
    ids = found.stdout.split()
    return ids[0] if ids else None


def wait_for_window(display, title, proc, limit):
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        if proc.poll() is not None:
            raise ScriptError(f"the program ended with {proc.returncode} before {title!r} showed")
        window = find_window(display, title)
        if window:
            return window
        time.sleep(0.2)
    raise ScriptError(f"no window {title!r} within {limit} s")


def window_origin(display, window):
    values = dict(line.split("=", 1) for line in
                  xdotool(display, "getwindowgeometry", "--shell", window).stdout.split())
    return int(values["X"]), int(values["Y"])


class _XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _XClientMessageEvent), ("pad", ctypes.c_long * 24)]


def close_window(display, window):
    """Asks the window to close (WM_DELETE_WINDOW), as a window manager does."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(_XEvent)]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    connection = x11.XOpenDisplay(display.encode())
    if not connection:
        raise ScriptError(f"cannot open {display} to close the window")
    try:
        event = _XEvent()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = int(window)
        event.xclient.message_type = x11.XInternAtom(connection, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = x11.XInternAtom(connection, b"WM_DELETE_WINDOW", 0)
        event.xclient.data[1] = 0  # CurrentTime
        x11.XSendEvent(connection, int(window), 0, 0, ctypes.byref(event))
        x11.XFlush(connection)
    finally:
        x11.XCloseDisplay(connection)


class Session:
    """Clicks at client coordinates of the main window, pausing after each."""

    def __init__(self, display, proc, pause, start_limit):
        self.display = display
        self.proc = proc
        self.pause = pause
        self.window = wait_for_window(display, TITLE, proc, start_limit)
        time.sleep(4 * pause)  # the first frame
        self.origin = window_origin(display, self.window)

    def click_screen(self, x, y):
        if self.proc.poll() is not None:
            raise ScriptError(f"the program ended with {self.proc.returncode} during the game")
        xdotool(self.display, "mousemove", "--sync", str(x), str(y), "click", "1")
        time.sleep(self.pause)

    def click(self, at):
        self.click_screen(self.origin[0] + at[0], self.origin[1] + at[1])

    def cell(self, side, name):
        self.click(cell_centre(side, name))

    def dialog(self, option):
        """Opens the settings dialog, chooses an option and closes it."""
        self.click(SETTINGS_AT)
        dialog = wait_for_window(self.display, DIALOG_TITLE, self.proc, 30 * self.pause + 10)
        time.sleep(2 * self.pause)
        left, top = DIALOG_RECT[:2]
        for name in (option, "閉じる"):
            x, y, w, h = DIALOG_CONTROLS[name]
            self.click_screen(left + x + w // 2, top + y + h // 2)
        deadline = time.monotonic() + 30 * self.pause + 10
        while find_window(self.display, DIALOG_TITLE) == dialog:
            if time.monotonic() > deadline:
                raise ScriptError("the settings dialog did not close")
            time.sleep(0.2)
        time.sleep(2 * self.pause)

    def close(self, limit):
        close_window(self.display, self.window)
        try:
            self.proc.wait(timeout=limit)
        except subprocess.TimeoutExpired:
            raise ScriptError(f"the program did not end within {limit} s of its window closing")


def two_player_game(session, first_fleet, second_fleet, shots):
    for name in first_fleet:
        session.cell(RIGHT, name)
    for name in second_fleet:
        session.cell(LEFT, name)
    for side, name in shots:
        session.cell(side, name)


def play(display, proc, pause=0.3, start_limit=60, close_limit=60, checkpoint=None):
    """Plays the whole session; returns once the program has ended. `checkpoint`,
    when given, is called with a name at the end of each game."""
    checkpoint = checkpoint or (lambda name: None)
    session = Session(display, proc, pause, start_limit)
    # Against the computer: a fleet, then every left cell until the game ends.
    for name in ("A1", "C3", "E5"):
        session.cell(RIGHT, name)
    for name in ALL_CELLS:
        session.cell(LEFT, name)
    checkpoint("computer")
    session.click(RESTART_AT)
    for name in ("B2", "D4"):
        session.cell(RIGHT, name)  # a game left half placed
    # Two players: player 2 fires first, on the right board. Player 1 loses.
    session.dialog("プレイヤー")
    two_player_game(session, ("A1", "A2", "A3"), ("F4", "F5", "F6"),
                    ((RIGHT, "A1"), (LEFT, "B1"), (RIGHT, "A2"), (LEFT, "B2"), (RIGHT, "A3")))
    checkpoint("player 2 wins")
    # Player 1 wins.
    session.dialog("プレイヤー")
    two_player_game(session, ("C1", "C2", "C3"), ("D4", "D5", "D6"),
                    ((RIGHT, "A6"), (LEFT, "D4"), (RIGHT, "B6"), (LEFT, "D5"), (RIGHT, "C6"),
                     (LEFT, "D6")))
    checkpoint("player 1 wins")
    session.dialog("コンピュータ")
    session.close(close_limit)
