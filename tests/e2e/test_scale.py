#!/usr/bin/python3
"""Runs the built game at the screen scales of dense displays, on a private X
display, and judges it from screenshots.

    test_scale.py PATH/TO/zanporu [--keep-shots]

At each scale (QT_SCALE_FACTOR 1, 1.25, 1.5 and 2):
- every grid line of both boards, and every border, has one profile of
  device pixels along its whole length and from line to line, and both boards
  show the same;
- presses near the middle and near the corners of cells land on the cell under
  the pointer: the screen changes inside that cell and nowhere else.
At scale 2 the boards, a placed ship and a fired-upon cell are the pictures
for twice the density, pixel for pixel. At scale 1 the settings dialog has a
fully transparent icon, while the main window keeps its own.

Screenshots of a failing scale are left in ./e2e_scale/<scale>/ of the
working directory; --keep-shots keeps them all.
"""

import os
import shutil
import sys
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

from window_session import (ASSETS, BOARD_ORIGIN, LEFT, RIGHT, SETTINGS_AT,  # noqa: E402
                            WINDOW_SIZE, Failure, GameProcess, check, run, start_xvfb,
                            stop_group)

WHOLE_RUN_LIMIT = 150  # seconds
STEP_LIMIT = 15.0  # seconds; room for a loaded machine
SCALES = ["1", "1.25", "1.5", "2"]

# Board grid, in the window's own pixels from the board's top-left corner.
COLUMN_LINES = [24 + 40 * k for k in range(7)]
ROW_LINES = [25 + 40 * k for k in range(7)]
INNER = range(1, 6)


class Shot:
    def __init__(self, path, origin, scale):
        from PIL import Image

        self.image = Image.open(path).convert("RGB")
        self.origin = origin
        self.scale = scale

    def at(self, x, y):
        """The device pixel at window point (x, y), x and y in window pixels."""
        return self.image.getpixel((self.origin[0] + int(x * self.scale),
                                    self.origin[1] + int(y * self.scale)))

    def device(self, dx, dy):
        return self.image.getpixel((self.origin[0] + dx, self.origin[1] + dy))

    def crop(self, box):
        ox, oy = self.origin
        x0, y0, x1, y1 = box
        return self.image.crop((ox + x0, oy + y0, ox + x1, oy + y1))


class Program(GameProcess):
    def __init__(self, binary, scale, shots_dir):
        self.binary, self.scale, self.shots_dir = binary, scale, shots_dir
        self.factor = float(scale)
        self.count = 0

    def __enter__(self):
        env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_SCALE_FACTOR=self.scale)
        env.pop("QT_QPA_PLATFORMTHEME", None)
        self.launch(env)
        try:
            self.window = self.wait_for_window("ザンポル")
            self.origin, size = self.geometry(self.window)
            want = tuple(round(v * self.factor) for v in WINDOW_SIZE)
            check(all(abs(a - b) <= 1 for a, b in zip(size, want)),
                  f"the window is {size} device pixels, expected about {want}")
        except BaseException:
            self.__exit__()
            raise
        return self

    def shot(self, tag):
        self.count += 1
        path = self.shots_dir / f"{self.count:03d}_{tag}.png"
        run(["import", "-window", "root", f"PNG:{path}"], timeout=30)
        return Shot(path, self.origin, self.factor)

    def click_device(self, dx, dy):
        run(["xdotool", "mousemove", "--sync", str(self.origin[0] + dx), str(self.origin[1] + dy),
             "click", "1"])

    def wait_for(self, what, test, tag):
        deadline = time.monotonic() + STEP_LIMIT
        while True:
            shot = self.shot(tag)
            complaint = test(shot)
            if complaint is None:
                return shot
            if time.monotonic() > deadline:
                raise Failure(f"at scale {self.scale}, {what}: {complaint}")
            time.sleep(0.1)


# ---------------------------------------------------------------------------
# What the screen must show.


def device_box(program, side, col, row):
    """A cell's square in device pixels of the client area: (x0, y0, x1, y1)."""
    s = program.factor
    bx, by = BOARD_ORIGIN[side]
    x0, y0 = bx + 24 + 40 * col, by + 24 + 40 * row
    return (int(x0 * s), int(y0 * s), int((x0 + 41) * s + 0.999), int((y0 + 41) * s + 0.999))


def profiles(shot, side):
    """Every grid line and border of a board as {line: {profile, ...}}.

    A profile is the run of device pixels across the line, read at several
    places along it: through the middle of each square, and near its ends.
    """
    s = shot.scale
    bx, by = BOARD_ORIGIN[side]
    reach = int(2 * s) + 3
    found = {}
    along = [24 + 40 * n + d for n in range(6) for d in (8, 20, 33)]
    for k, line in enumerate(COLUMN_LINES):
        x = int((bx + line) * s)
        found[("column", k)] = {tuple(shot.device(x + d, int((by + y) * s)) for d in range(-reach, reach + 2))
                                for y in along}
    for k, line in enumerate(ROW_LINES):
        y = int((by + line) * s)
        found[("row", k)] = {tuple(shot.device(int((bx + x) * s), y + d) for d in range(-reach, reach + 2))
                             for x in along}
    return found


def check_profiles(program, shot):
    background = shot.at(BOARD_ORIGIN[LEFT][0] + 280, BOARD_ORIGIN[LEFT][1] + 150)
    boards = {side: profiles(shot, side) for side in (LEFT, RIGHT)}
    for side, lines in boards.items():
        for line, seen in lines.items():
            check(len(seen) == 1, f"at scale {program.scale}, {side} board {line} changes along "
                                  f"its length: {sorted(seen)[:3]}")
            (profile,) = seen
            check(any(p != background for p in profile),
                  f"at scale {program.scale}, {side} board {line} is not there")
        for kind in ("column", "row"):
            inner = {lines[(kind, k)].copy().pop() for k in INNER}
            check(len(inner) == 1, f"at scale {program.scale}, the inner {kind} lines of the "
                                   f"{side} board differ: {sorted(inner)}")
    check(boards[LEFT] == boards[RIGHT],
          f"at scale {program.scale}, the two boards' lines differ")

    # Each line weighs what it is drawn as, scaled: the inner lines, one
    # pixel wide both ways, as much across as down; the border 3 pixels wide
    # at the left and top and 4 at the right and bottom, each pixel of it a
    # full device pixel's worth per unit of scale.
    lines = boards[LEFT]

    def weight(line):
        return sum(background[0] - p[0] for p in next(iter(lines[line])))

    across, down = weight(("column", 1)), weight(("row", 1))
    check(abs(across - down) <= 0.03 * max(across, down),
          f"at scale {program.scale}, an inner column line weighs {across} and a row line {down}")
    full = background[0] * program.factor
    for line, width in ((("column", 0), 3), (("row", 0), 3), (("column", 6), 4), (("row", 6), 4)):
        per_pixel = weight(line) / width
        check(abs(per_pixel - full) <= 0.05 * full,
              f"at scale {program.scale}, the border {line} weighs {per_pixel:.0f} a drawn pixel, "
              f"expected {full:.0f}")


def composite(picture, under):
    from PIL import Image

    rgba = Image.open(ASSETS / picture).convert("RGBA")
    out = under.copy()
    out.paste(rgba.convert("RGB"), (0, 0), rgba.getchannel("A"))
    return out


def dense_board(background):
    from PIL import Image

    grid = Image.open(ASSETS / "board@2x.gif").convert("RGBA")
    board = Image.new("RGB", grid.size, background)
    board.paste(grid.convert("RGB"), (0, 0), grid.getchannel("A"))
    return board


def board_crop(shot, side):
    bx, by = BOARD_ORIGIN[side]
    return shot.crop((2 * bx, 2 * by, 2 * bx + 532, 2 * by + 534))


def changed_box(before, after):
    from PIL import ImageChops

    return ImageChops.difference(before, after).getbbox()


def press_lands(program, before, side, col, row, where, tag):
    """Presses a cell at a point of it; the board must change inside that cell only."""
    x0, y0, x1, y1 = device_box(program, side, col, row)
    inset = int(3 * program.factor)
    points = {"middle": ((x0 + x1) // 2, (y0 + y1) // 2), "top left": (x0 + inset, y0 + inset),
              "bottom right": (x1 - 1 - inset, y1 - 1 - inset)}
    program.click_device(*points[where])
    ox, oy = program.origin
    cell = (ox + x0, oy + y0, ox + x1, oy + y1)
    bx, by = BOARD_ORIGIN[side]
    s = program.factor
    board = (ox + int(bx * s), oy + int(by * s), ox + int((bx + 281) * s), oy + int((by + 281) * s))

    def test(shot):
        box = changed_box(before.image.crop(board), shot.image.crop(board))
        if box is not None:
            box = (box[0] + board[0], box[1] + board[1], box[2] + board[0], box[3] + board[1])
        if box is None:
            return "nothing changed"
        if not (cell[0] <= box[0] and cell[1] <= box[1] and box[2] <= cell[2] and box[3] <= cell[3]):
            return f"the board changed over {box}, not only inside the cell {cell}"
        return None

    return program.wait_for(f"a press near the {where} of cell {col},{row}", test, tag)


def scale_run(program):
    start = program.wait_for("the boards at start", lambda shot: None if shot.at(
        BOARD_ORIGIN[LEFT][0] + 24, BOARD_ORIGIN[LEFT][1] + 100) != shot.at(
        BOARD_ORIGIN[LEFT][0] + 280, BOARD_ORIGIN[LEFT][1] + 150) else "no board yet", "start")
    time.sleep(0.3)
    start = program.shot("start")
    check_profiles(program, start)
    background = start.at(BOARD_ORIGIN[LEFT][0] + 280, BOARD_ORIGIN[LEFT][1] + 150)
    dense = program.factor == 2
    if dense:
        for side in (LEFT, RIGHT):
            check(board_crop(start, side).tobytes() == dense_board(background).tobytes(),
                  f"at scale 2 the {side} board is not board@2x.gif")

    after_first = press_lands(program, start, RIGHT, 1, 1, "middle", "ship1")
    if dense:
        bx, by = BOARD_ORIGIN[RIGHT]
        x, y = 2 * (bx + 24 + 40), 2 * (by + 24 + 40)
        shown = after_first.crop((x, y, x + 82, y + 82))
        under = dense_board(background).crop((2 * 64, 2 * 64, 2 * 64 + 82, 2 * 64 + 82))
        check(shown.tobytes() == composite("ship@2x.gif", under).tobytes(),
              "at scale 2 the placed ship is not ship@2x.gif over the grid")
    press_lands(program, after_first, RIGHT, 4, 4, "top left", "ship2")
    x0, y0, x1, y1 = device_box(program, RIGHT, 2, 5)
    program.click_device((x0 + x1) // 2, (y0 + y1) // 2)

    # The fleet is placed and the battle begins: a shot at the left board.
    def third_ship(shot):
        box = (x0, y0, x1, y1)
        return "the third ship is not there" if shot.crop(box).tobytes() == start.crop(
            box).tobytes() else None

    placed = program.wait_for("the third ship", third_ship, "ship3")
    fired = press_lands(program, placed, LEFT, 5, 0, "bottom right", "shot")
    if dense:
        bx, by = BOARD_ORIGIN[LEFT]
        x, y = 2 * (bx + 24 + 200), 2 * (by + 24)
        shown = fired.crop((x, y, x + 82, y + 82)).tobytes()
        under = dense_board(background).crop((2 * 224, 2 * 24, 2 * 224 + 82, 2 * 24 + 82))
        check(shown in (composite("hit@2x.gif", under).tobytes(),
                        composite("miss@2x.gif", under).tobytes()),
              "at scale 2 the cell fired at shows neither hit@2x.gif nor miss@2x.gif")


def icons(program):
    """The main window keeps its fish; the settings dialog has an icon with no visible pixel."""
    def alphas(window):
        text = run(["xprop", "-id", window, "-f", "_NET_WM_ICON", "32c", "=$0+\n",
                    "_NET_WM_ICON"]).stdout
        check("=" in text, f"window {window} has no _NET_WM_ICON: {text.strip()}")
        values = [int(v) for v in text.split("=", 1)[1].replace(",", " ").split()]
        pixels = []
        while len(values) >= 2:
            w, h = values[0], values[1]
            pixels += values[2:2 + w * h]
            values = values[2 + w * h:]
        return [p >> 24 for p in pixels]

    check(any(alphas(program.window)), "the main window's icon shows nothing")
    x, y = SETTINGS_AT
    program.click_device(x, y)
    dialog = program.wait_for_window("設定")
    shown = alphas(dialog)
    check(shown and not any(shown), "the settings dialog's icon has visible pixels")


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    keep = "--keep-shots" in sys.argv[1:]
    if len(args) != 1:
        print(__doc__)
        return 2
    binary = os.path.abspath(args[0])
    started = time.monotonic()
    out_dir = Path.cwd() / "e2e_scale"
    shutil.rmtree(out_dir, ignore_errors=True)
    out_dir.mkdir()
    xvfb_log = open(out_dir / "xvfb.log", "wb")
    xvfb, display = start_xvfb(xvfb_log, "1600x1200x24")  # room for the window at scale 2
    os.environ["DISPLAY"] = display
    os.environ.pop("WAYLAND_DISPLAY", None)
    failed = 0
    try:
        for scale in SCALES:
            if time.monotonic() - started > WHOLE_RUN_LIMIT:
                print(f"FAIL scale {scale}: out of time")
                failed += 1
                continue
            shots = out_dir / scale
            began = time.monotonic()
            try:
                with Program(binary, scale, shots) as program:
                    scale_run(program)
                    if scale == "1":
                        icons(program)
            except Exception as error:  # a failure, or a tool that broke
                failed += 1
                print(f"FAIL scale {scale}: {error}\n     screenshots: {shots}", flush=True)
                continue
            print(f"PASS scale {scale} in {time.monotonic() - began:.1f} s", flush=True)
            if not keep:
                shutil.rmtree(shots)
    finally:
        stop_group(xvfb)
        xvfb_log.close()
    print(f"{len(SCALES) - failed} passed, {failed} failed")
    if failed == 0 and not keep:
        shutil.rmtree(out_dir, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
