#!/usr/bin/python3
"""Reads the game's texts on a desktop without any Japanese font.

    test_fonts.py PATH/TO/zanporu [--keep-shots]

The program is started three times on a private X display, each time with
another font configuration, and the same steps are taken in each: the window
at start, after the person's fleet is placed (the counts and the firing
prompt), and the settings dialog. Then the screenshots are compared:

- "bare": fontconfig knows only the DejaVu fonts, which have no Japanese
  glyphs. Every Japanese character must come from the glyphs built into the
  program; without them Qt draws boxes.
- "subset": the same, plus the program's own font file installed as an
  ordinary desktop font: the same texts drawn from it directly.
- "desktop": the machine's own configuration. Where its Japanese font is
  Noto Sans CJK JP, the full font the glyphs were cut from, the window must
  look exactly as it does on the bare desktop.

"bare" must match "subset" pixel for pixel, and "desktop" where it applies.
Both keep the render settings of /etc/fonts/conf.d, as a real desktop does.

The program, the display and the session bus are those of window_session.py.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import window_session as tw  # noqa: E402
from window_session import (CHOOSE_TARGET, DIALOG_RECT, RIGHT, SHIP, STEP_LIMIT, WINDOW_SIZE,  # noqa: E402
                            Failure, check, counts)

ROOT = Path(__file__).resolve().parents[2]
FONT = ROOT / "assets" / "fonts" / "NotoSansJP-Zanporu.otf"
FONT_FAMILY = "Zanporu Noto Sans JP"
DEJAVU = Path("/usr/share/fonts/truetype/dejavu")
FULL_FONT_FAMILY = "Noto Sans CJK JP"
OWN_FLEET = ["A1", "B1", "C1"]
AWAY = (1000, 740)  # a screen spot that no window covers


def fonts_conf(folder, font_dirs):
    folder.mkdir(parents=True, exist_ok=True)
    dirs = "\n".join(f"  <dir>{d}</dir>" for d in font_dirs)
    path = folder / "fonts.conf"
    path.write_text(f"""<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
{dirs}
  <cachedir>{folder / "cache"}</cachedir>
  <include ignore_missing="yes">/etc/fonts/conf.d</include>
</fontconfig>
""", encoding="utf-8")
    return path


def fc(args, conf=None):
    env = dict(os.environ)
    env.pop("FONTCONFIG_FILE", None)
    if conf is not None:
        env["FONTCONFIG_FILE"] = str(conf)
    done = subprocess.run(args, env=env, capture_output=True, text=True, timeout=60)
    return done.stdout


def families(conf):
    names = set()
    for line in fc(["fc-list", ":", "family"], conf).splitlines():
        names.update(name.strip() for name in line.split(","))
    return names - {""}


def steady(program, box, tag):
    """A screenshot of box (screen pixels) once two in a row agree."""
    deadline = time.monotonic() + STEP_LIMIT
    last = None
    while True:
        shot = program.screen(tag).image.crop(box)
        if last is not None and shot.tobytes() == last.tobytes():
            return shot
        check(time.monotonic() < deadline, f"{tag}: the screen does not settle")
        last = shot
        time.sleep(0.15)


def take_shots(program):
    """The same steps in every run; returns name -> screenshot."""
    x, y = program.origin
    window = (x, y, x + WINDOW_SIZE[0], y + WINDOW_SIZE[1])
    program.move_screen(*AWAY)
    shots = {"start": steady(program, window, "start")}
    for cell in OWN_FLEET:
        program.click_cell(RIGHT, cell)
    tw.expect_boards(program, "the fleet placed", {}, {c: SHIP for c in OWN_FLEET},
                     (counts(3, 3), CHOOSE_TARGET), "placed")
    shots["placed"] = steady(program, window, "placed")
    tw.open_dialog(program)
    dx, dy, dw, dh = DIALOG_RECT
    shots["dialog"] = steady(program, (dx, dy, dx + dw, dy + dh), "dialog")
    program.click_screen(*tw.click_dialog("閉じる"))
    program.wait_for_no_window("設定")
    return shots


def run_with(program_binary, conf, out_dir, pictures):
    saved = os.environ.get("FONTCONFIG_FILE")
    os.environ["FONTCONFIG_FILE"] = str(conf)
    try:
        with tw.Program(program_binary, out_dir, pictures) as program:
            return take_shots(program)
    finally:
        if saved is None:
            os.environ.pop("FONTCONFIG_FILE", None)
        else:
            os.environ["FONTCONFIG_FILE"] = saved


def compare(name, shots, reference_name, reference, out_dir):
    from PIL import ImageChops

    for step, shot in shots.items():
        want = reference[step]
        if shot.tobytes() == want.tobytes():
            continue
        diff = ImageChops.difference(shot.convert("RGB"), want.convert("RGB"))
        pixels = sum(1 for p in diff.getdata() if p != (0, 0, 0))
        shot.save(out_dir / f"{step}_{name}.png")
        want.save(out_dir / f"{step}_{reference_name}.png")
        raise Failure(f"{step}: the {name} desktop differs from the {reference_name} one in "
                      f"{pixels} pixels within {diff.getbbox()} (see {step}_*.png)")


def scenario_fonts(program):
    scratch = Path(tempfile.mkdtemp(prefix="zanporu-fonts-"))
    try:
        check(FONT.is_file(), f"no {FONT}")
        bare = fonts_conf(scratch / "bare", [DEJAVU])
        known = families(bare)
        check(known and all(f.startswith("DejaVu") for f in known),
              f"the bare configuration knows {sorted(known)}")
        (scratch / "own").mkdir()
        shutil.copy(FONT, scratch / "own")
        subset = fonts_conf(scratch / "subset", [DEJAVU, scratch / "own"])
        check(families(subset) == known | {FONT_FAMILY},
              f"the subset configuration knows {sorted(families(subset))}")
        desktop_japanese = fc(["fc-match", "--format=%{family[0]}", "sans-serif:lang=ja"])

        # The run play_all started has the machine's own fonts.
        desktop = take_shots(program)
        program.proc.terminate()
        program.proc.wait(timeout=5)

        runs = {}
        for name, conf in (("bare", bare), ("subset", subset)):
            runs[name] = run_with(program.binary, conf, program.shots_dir / name, program.pictures)
        compare("bare", runs["bare"], "subset", runs["subset"], program.shots_dir)
        if desktop_japanese == FULL_FONT_FAMILY:
            compare("desktop", desktop, "bare", runs["bare"], program.shots_dir)
            program.result = f"bare = subset = desktop ({FULL_FONT_FAMILY})"
        else:
            program.result = (f"bare = subset; the desktop's Japanese font is "
                              f"{desktop_japanese or 'none'}, not compared")
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


GROUPS = [[("fonts", scenario_fonts)]]

if __name__ == "__main__":
    sys.exit(tw.main(GROUPS, __file__, "e2e_fonts", __doc__))
