#!/usr/bin/python3
"""The built game under the desktop's colours, judged from screenshots.

    test_palettes.py PATH/TO/zanporu

The palette comes as on a desktop, from the qt6ct platform theme with the
Fusion style: its standard light palette, colour schemes it ships (dark,
mid-grey, navy, light yellow), and schemes written here: black high
contrast, a dark grey, gold, cyan and light green. On each screenshot of the
window: the frame and every grid line of both boards stand out from what
lies behind the grid by 3:1 at least, and so do most pixels of every letter
and digit (the rest are their soft edges); the prompt stands out from its
background by 4.5:1. Where the window's colour lets the pictures' lines
stand out by 3:1, the boards show it behind the grid, pixel for pixel as the
pictures were drawn; elsewhere they show the light backdrop.
"""

import os
import subprocess
import sys
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
import window_session as tw  # noqa: E402
from window_session import BOARD_ORIGIN, LABEL_R_RECT, LEFT, RIGHT, Failure, check  # noqa: E402

TITLE = "ザンポル"
SCHEMES = "/usr/share/qt6ct/colors"
# The palette's roles in qt6ct's order: WindowText, Button, Light, Midlight,
# Dark, Mid, Text, BrightText, ButtonText, Base, Window, Shadow, Highlight,
# HighlightedText, Link, LinkVisited, AlternateBase, NoRole, ToolTipBase,
# ToolTipText, PlaceholderText.
HIGH_CONTRAST = ("#ffffff #000000 #ffffff #c0c0c0 #808080 #808080 #ffffff #ffffff #ffffff "
                 "#000000 #000000 #ffffff #ffff00 #000000 #00ffff #ff00ff #202020 #000000 "
                 "#000000 #ffffff #c0c0c0").split()
ROLES = ("WindowText Button Light Midlight Dark Mid Text BrightText ButtonText Base Window Shadow "
         "Highlight HighlightedText Link LinkVisited AlternateBase NoRole ToolTipBase ToolTipText "
         "PlaceholderText").split()
# The light grey behind the pictures where the window's colour will not do.
LIGHT_BACKDROP = (239, 239, 239)


def linear(channel):
    v = channel / 255
    return v / 12.92 if v <= 0.04045 else ((v + 0.055) / 1.055) ** 2.4


def contrast(a, b):
    la, lb = (0.2126 * linear(c[0]) + 0.7152 * linear(c[1]) + 0.0722 * linear(c[2])
              for c in (a, b))
    return (max(la, lb) + 0.05) / (min(la, lb) + 0.05)


def settings(root, scheme):
    """qt6ct's settings for a palette: None for the style's standard one."""
    folder = Path(root, "config", "qt6ct")
    folder.mkdir(parents=True)
    lines = ["[Appearance]", "style=Fusion"]
    if scheme is None:
        lines.append("custom_palette=false")
    else:
        lines += ["custom_palette=true", f"color_scheme_path={scheme}"]
    (folder / "qt6ct.conf").write_text("\n".join(lines) + "\n")
    return folder.parent


def shipped(name):
    return lambda root: f"{SCHEMES}/{name}.conf"


def written(colours, **roles):
    """A scheme of these colours (#rrggbb in the order of ROLES, or the name
    of a scheme qt6ct ships), some roles replaced, the same in every group."""

    def write(root):
        chosen = shipped_colours(colours) if isinstance(colours, str) else list(colours)
        for role, colour in roles.items():
            chosen[ROLES.index(role)] = colour
        path = Path(root, "scheme.conf")
        line = ", ".join("#ff" + c[1:] for c in chosen)
        path.write_text("[ColorScheme]\n" + "".join(f"{group}_colors={line}\n" for group in
                                                   ("active", "disabled", "inactive")))
        return path
    return write


def shipped_colours(name):
    """The active colours of a scheme qt6ct ships, as #rrggbb."""
    text = Path(SCHEMES, f"{name}.conf").read_text()
    line = next(l for l in text.splitlines() if l.startswith("active_colors="))
    return ["#" + c.strip()[-6:] for c in line.split("=", 1)[1].split(",")]


def judge(shot, origin, grid, kept):
    """What is hard to read on the screenshot, or None."""
    ox, oy = origin
    pixel = shot.getpixel
    for side in (LEFT, RIGHT):
        bx, by = ox + BOARD_ORIGIN[side][0], oy + BOARD_ORIGIN[side][1]
        behind = pixel((bx + 44, by + 44))  # an empty square's middle
        window = pixel((ox + 5, oy + 430))
        meant = window if kept else LIGHT_BACKDROP
        if behind != meant:
            return (f"board {side}: {behind} behind the grid, not {meant} (the window is "
                    f"{window})")
        for k in range(7):
            width = 2 if k in (0, 6) else 1
            for m in range(6):
                down = max(contrast(pixel((bx + 24 + 40 * k + i, by + 44 + 40 * m)), behind)
                           for i in range(-width, width + 1))
                across = max(contrast(pixel((bx + 44 + 40 * m, by + 25 + 40 * k + i)), behind)
                             for i in range(-width, width + 1))
                if min(down, across) < 3:
                    return (f"board {side}: grid line {k} beside square {m} stands out by "
                            f"{min(down, across):.2f}")
        for i in range(6):
            for what, box in ((f"letter {'ABCDEF'[i]}", (24 + 40 * i, 0, 65 + 40 * i, 20)),
                              (f"digit {i + 1}", (0, 24 + 40 * i, 17, 65 + 40 * i))):
                inked = [(x, y) for x in range(box[0], box[2]) for y in range(box[1], box[3])
                         if grid.getpixel((x, y))[3] > 0]
                standing = sum(contrast(pixel((bx + x, by + y)), behind) >= 3 for x, y in inked)
                if standing < 0.55 * len(inked):
                    return f"board {side}: {what}: {standing} of {len(inked)} pixels stand out"
    lx, ly, lw, lh = LABEL_R_RECT
    label = [pixel((ox + x, oy + y)) for x in range(lx, lx + 130) for y in range(ly, ly + lh)]
    text = sum(contrast(p, label[0]) >= 4.5 for p in label)
    if text < 150:
        return f"the prompt: {text} pixels stand out from its background by 4.5:1"
    return None


def try_palette(binary, display, name, scheme_of, kept):
    from PIL import Image

    with tempfile.TemporaryDirectory(prefix="zanporu-palette-") as root:
        runtime = Path(root, "runtime")
        runtime.mkdir(mode=0o700)
        env = {k: v for k, v in os.environ.items()
               if k not in ("WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS",
                            "QT_STYLE_OVERRIDE", "XDG_SESSION_TYPE")}
        env.update(DISPLAY=display, LANG="C.UTF-8", HOME=root, XDG_RUNTIME_DIR=str(runtime),
                   QT_QPA_PLATFORM="xcb", QT_QPA_PLATFORMTHEME="qt6ct",
                   XDG_CONFIG_HOME=str(settings(root, scheme_of(root))))
        errors = open(Path(root, "stderr"), "w+b")
        proc = subprocess.Popen([binary], env=env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=errors, start_new_session=True)
        try:
            deadline = time.monotonic() + 20
            while True:
                if proc.poll() is not None:
                    errors.seek(0)
                    raise Failure(f"the program ended with {proc.returncode}: "
                                  f"{errors.read().decode(errors='replace').strip()}")
                found = tw.visible_windows(proc.pid, TITLE)
                if found:
                    break
                check(time.monotonic() < deadline, "no window appeared")
                time.sleep(0.05)
            origin, _ = tw.GameProcess.geometry(found[0])
            grid = Image.open(tw.ASSETS / "board.gif").convert("RGBA")
            deadline = time.monotonic() + tw.STEP_LIMIT
            while True:
                shot_path = Path(root, "shot.png")
                tw.run(["import", "-window", "root", f"PNG:{shot_path}"], timeout=10)
                with Image.open(shot_path) as image:
                    complaint = judge(image.convert("RGB"), origin, grid, kept)
                if complaint is None:
                    return
                if time.monotonic() > deadline:
                    saved = Path.cwd() / f"e2e_palettes_{name.replace(' ', '_')}.png"
                    shot_path.replace(saved)
                    raise Failure(f"{complaint} (screenshot {saved})")
                time.sleep(0.2)
        finally:
            tw.stop_group(proc)
            errors.close()


# Each with whether the window's own colour shows behind the grid.
PALETTES = [
    ("standard light", lambda root: None, True),
    ("dark", shipped("darker"), False),
    ("black high contrast", written(HIGH_CONTRAST), False),
    ("mid-grey dusk", shipped("dusk"), False),
    ("navy waves", shipped("waves"), False),
    ("light yellow sand", shipped("sand"), True),
    # The lightest of the dark greys, under which only the black lines stand out by 3:1.
    ("dark grey #636363", written("darker", Window="#636363", Base="#636363"), False),
    # Light to the eye, but under 3:1 for the mid-grey lines by the
    # luminance of each channel.
    ("gold #ffd700", written("simple", Window="#ffd700", Button="#ffd700", Base="#ffd700"),
     False),
    ("cyan #00bcd4", written("simple", Window="#00bcd4", Button="#00bcd4", Base="#00bcd4"),
     False),
    # Light enough by the same measure.
    ("light green #80ff80", written("simple", Window="#80ff80", Button="#80ff80",
                                    Base="#80ff80"), True),
]


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    binary = os.path.abspath(sys.argv[1])
    if not Path(SCHEMES, "darker.conf").exists():
        print(f"FAIL: no qt6ct colour schemes in {SCHEMES} (package qt6ct)")
        return 1
    failed = 0
    with tempfile.TemporaryFile() as log:
        xvfb, display = tw.start_xvfb(log)
        os.environ["DISPLAY"] = display  # for xdotool and import
        try:
            for name, scheme_of, standard in PALETTES:
                try:
                    try_palette(binary, display, name, scheme_of, standard)
                except (Failure, subprocess.TimeoutExpired) as error:
                    failed += 1
                    print(f"FAIL {name}: {error}", flush=True)
                    continue
                print(f"PASS {name}", flush=True)
        finally:
            tw.stop_group(xvfb)
    print(f"{len(PALETTES) - failed} passed, {failed} failed", flush=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
