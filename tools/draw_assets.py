#!/usr/bin/python3
"""Draws the game's pictures and writes them into assets/.

    /usr/bin/python3 tools/draw_assets.py [FOLDER]

FOLDER defaults to assets/; the tests draw into a scratch folder and compare
the result with the committed pictures.

Needs Pillow and the DejaVu fonts (fonts-dejavu-core, fonts-dejavu-extra).
The output is deterministic: a second run rewrites the same bytes.

Every picture except the icon is drawn large (8 or 16 times its final size)
in RGB, shrunk with a box filter, and every pixel is then mapped to the nearest
colour of the picture's own 8-colour palette.  Edges come out smoothed with
those few colours.  The background colour of each picture is its transparent
palette entry, so a pixel that is (almost) pure background becomes
transparent and partly covered edge pixels take the in-between palette
colours, which suit the light window behind the boards.

The GIFs are written by Pillow's GIF writer with a fixed palette, and the
icon's bitmap by Pillow's DIB writer; after writing, the script reads the
bytes back and stops with an error if a file does not have the layout the
game relies on.
"""

import io
import math
import os
import random
import struct
import sys

from PIL import Image, ImageChops, ImageDraw, ImageFont

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ASSETS = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "assets")
FONT_DIR = "/usr/share/fonts/truetype/dejavu"


def font(name, size):
    path = os.path.join(FONT_DIR, name)
    if not os.path.isfile(path):
        sys.exit(f"draw_assets: missing font {path} "
                 "(install fonts-dejavu-core and fonts-dejavu-extra)")
    return ImageFont.truetype(path, size)


# ---------------------------------------------------------------------------
# Drawing large, then shrinking onto a palette

class Canvas:
    """An RGB picture drawn at ss times its final size.

    All coordinates are given in pixels of the plain picture as continuous
    values: pixel (i, j) covers the square [i, i+1) x [j, j+1).  A canvas of
    scale 2 is the same drawing for screens of twice the density: twice the
    pixels each way, so that a line one plain pixel wide comes out 2 pixels
    wide.  ss stays the supersampling of the final pixels; self.ss is the
    number of large pixels to a plain pixel.
    """

    def __init__(self, width, height, background, ss, scale=1):
        self.width, self.height = width * scale, height * scale
        self.scale, self.shrink, self.ss = scale, ss, ss * scale
        self.background = background
        self.img = Image.new("RGB", (self.width * ss, self.height * ss),
                             background)
        self.draw = ImageDraw.Draw(self.img)

    def _pt(self, x, y):
        # Pillow puts integer coordinates on the centres of its pixels.
        return (x * self.ss - 0.5, y * self.ss - 0.5)

    def rect(self, x0, y0, x1, y1, fill):
        s = self.ss
        self.draw.rectangle((round(x0 * s), round(y0 * s),
                             round(x1 * s) - 1, round(y1 * s) - 1), fill=fill)

    def polygon(self, points, fill):
        self.draw.polygon([self._pt(x, y) for x, y in points], fill=fill)

    def ellipse(self, cx, cy, rx, ry, fill):
        s = self.ss
        self.draw.ellipse((round((cx - rx) * s), round((cy - ry) * s),
                           round((cx + rx) * s) - 1, round((cy + ry) * s) - 1),
                          fill=fill)

    def mask(self):
        """A blank L mask the size of the large picture, with its drawer."""
        m = Image.new("L", self.img.size, 0)
        return m, ImageDraw.Draw(m)

    def paint(self, fill, mask):
        self.img.paste(fill, (0, 0), mask)

    def finish(self, palette, edge=None):
        """Shrink to the final size and map onto palette (see to_palette);
        palette[0] must be the background colour, and becomes transparent."""
        assert palette[0] == self.background
        # How much of each final pixel is still bare background.
        bare = ImageChops.difference(self.img, Image.new(
            "RGB", self.img.size, self.background)).convert("L").point(
                lambda v: 255 if v == 0 else 0)
        return to_palette(self.img.reduce(self.shrink), palette,
                          bare.reduce(self.shrink), edge)


def thick_line(p, q, width):
    """The rectangle around segment p-q, width wide (butt ends)."""
    (x0, y0), (x1, y1) = p, q
    length = math.hypot(x1 - x0, y1 - y0)
    nx, ny = -(y1 - y0) / length * width / 2, (x1 - x0) / length * width / 2
    return [(x0 + nx, y0 + ny), (x1 + nx, y1 + ny),
            (x1 - nx, y1 - ny), (x0 - nx, y0 - ny)]


def inset(points, d):
    """A convex polygon moved inwards by d (or by d[i] on side i)."""
    n = len(points)
    if not isinstance(d, (list, tuple)):
        d = [d] * n
    # Signed area tells which side is inside.
    area = sum(points[i][0] * points[(i + 1) % n][1]
               - points[(i + 1) % n][0] * points[i][1] for i in range(n))
    sign = 1 if area > 0 else -1
    lines = []
    for i in range(n):
        (x0, y0), (x1, y1) = points[i], points[(i + 1) % n]
        length = math.hypot(x1 - x0, y1 - y0)
        nx, ny = -(y1 - y0) / length * sign, (x1 - x0) / length * sign
        lines.append(((x0 + nx * d[i], y0 + ny * d[i]), (x1 - x0, y1 - y0)))
    out = []
    for i in range(n):
        (p, r), (q, s) = lines[i - 1], lines[i]
        cross = r[0] * s[1] - r[1] * s[0]
        t = ((q[0] - p[0]) * s[1] - (q[1] - p[1]) * s[0]) / cross
        out.append((p[0] + t * r[0], p[1] + t * r[1]))
    return out


def to_palette(rgb, palette, bare, edge=None):
    """Map every pixel of rgb to the nearest palette colour.

    bare tells for each pixel how much of it is background.  Pixels on the
    rim of the drawing, partly background, are mapped only onto the edge
    colours if those are given (indices into palette): the rim of a black
    outline then fades through greys, never through the colour inside.
    Returns a "P" image with exactly the given palette, entry 0 transparent.
    Ties go to the earlier entry, so the result depends on nothing else.
    """
    def dist(a, b):
        # Brightness and colour differences apart, colour counting a little
        # more, so that a grey edge pixel stays grey and does not become
        # a dark green or brown of about the same brightness.
        dr, dg, db = a[0] - b[0], a[1] - b[1], a[2] - b[2]
        dy = 0.299 * dr + 0.587 * dg + 0.114 * db
        return dy * dy + 1.5 * ((db - dy) ** 2 + (dr - dy) ** 2) / 4

    everything = range(len(palette))
    cache = {}
    out = []
    for px, background in zip(rgb.getdata(), bare.getdata()):
        rim = edge is not None and background >= 16
        i = cache.get((px, rim))
        if i is None:
            i = min(edge if rim else everything,
                    key=lambda k: (dist(px, palette[k]), k))
            cache[(px, rim)] = i
        out.append(i)
    img = Image.new("P", rgb.size)
    img.putdata(out)
    img.putpalette([c for colour in palette for c in colour])
    img.info["transparency"] = 0
    return img


# ---------------------------------------------------------------------------
# Writing and checking the files

def save_gif(img, name):
    """Write a one-frame, non-interlaced GIF89a with its 8-colour palette."""
    assert len(img.getpalette()) == 8 * 3, name
    path = os.path.join(ASSETS, name)
    img.save(path, "GIF", transparency=img.info["transparency"],
             optimize=False, interlace=False)
    check_gif(path, img.size)


def check_gif(path, size):
    data = open(path, "rb").read()

    def fail(why):
        sys.exit(f"draw_assets: {path}: {why}")

    if data[:6] != b"GIF89a":
        fail("not GIF89a")
    w, h, flags = struct.unpack_from("<HHB", data, 6)
    if (w, h) != size:
        fail(f"screen {w}x{h}")
    if flags & 0x80 == 0 or flags & 0x07 != 2:
        fail("global colour table is not 8 entries")
    pos = 13 + 3 * 8
    frames = transparent_blocks = 0
    while True:
        block = data[pos]
        if block == 0x3B:
            break
        if block == 0x21:
            label = data[pos + 1]
            if label == 0xF9 and data[pos + 3] & 1:
                transparent_blocks += 1
            pos += 2
        elif block == 0x2C:
            frames += 1
            iflags = data[pos + 9]
            if iflags & 0x40:
                fail("interlaced")
            if iflags & 0x80:
                fail("local colour table")
            pos += 11  # descriptor and LZW code size
        else:
            fail(f"unknown block {block:#x}")
        while data[pos]:
            pos += data[pos] + 1
        pos += 1
    if frames != 1 or transparent_blocks != 1:
        fail(f"{frames} frames, {transparent_blocks} transparency blocks")


def save_ico(img, transparent, name):
    """Write a one-entry icon: a 256-colour bitmap with a 1-bit mask.

    Pillow's own icon writer stores PNG entries, or bitmaps with an empty
    mask, so only the bitmap comes from Pillow and the icon around it is put
    together here.  transparent(x, y) tells which pixels the mask hides.
    """
    w, h = img.size
    dib = io.BytesIO()
    img.save(dib, "DIB")
    dib = bytearray(dib.getvalue())
    header_size, dib_w, dib_h, _, bits = struct.unpack_from("<IiiHH", dib)
    assert (header_size, dib_w, dib_h, bits) == (40, w, h, 8)
    colours = struct.unpack_from("<I", dib, 32)[0] or 256

    # The AND mask: one bit a pixel (1 = transparent), rows bottom-up, each
    # row padded to a multiple of 32 bits.
    row_bytes = (w + 31) // 32 * 4
    mask = bytearray()
    for y in reversed(range(h)):
        row = bytearray(row_bytes)
        for x in range(w):
            if transparent(x, y):
                row[x // 8] |= 0x80 >> (x % 8)
        mask += row

    # In an icon the bitmap's height counts both the colour rows and the
    # mask rows, and its image size covers both.
    struct.pack_into("<i", dib, 8, 2 * h)
    struct.pack_into("<I", dib, 20, len(dib) - 40 - 4 * colours + len(mask))
    entry = bytes(dib + mask)

    icon = struct.pack("<HHH", 0, 1, 1)  # reserved, type 1 = icon, 1 entry
    icon += struct.pack("<BBBBHHII", w, h,
                        0,  # colour count: 0 means 256
                        0, 1, 8,  # reserved, planes, bits per pixel
                        len(entry), 6 + 16)
    path = os.path.join(ASSETS, name)
    with open(path, "wb") as f:
        f.write(icon + entry)
    # Read it back: the mask must hide exactly the transparent pixels.
    check = Image.open(path).convert("RGBA")
    hidden = {(x, y) for x in range(w) for y in range(h)
              if check.getpixel((x, y))[3] == 0}
    if check.size != (w, h) or hidden != {(x, y) for x in range(w)
                                          for y in range(h) if transparent(x, y)}:
        sys.exit(f"draw_assets: {path} does not read back as drawn")


# ---------------------------------------------------------------------------
# The pictures

def draw_board(scale=1):
    white, black = (255, 255, 255), (0, 0, 0)
    light, mid, dark = (192, 192, 192), (128, 128, 128), (64, 64, 64)
    # Unused slots filled with black to make up the eight entries.
    palette = [white, black, dark, mid, light, black, black, black]
    ss = 8
    c = Canvas(266, 267, white, ss, scale)

    # Inner lines: one mid-grey pixel wide.
    for k in range(1, 6):
        x = 24 + 40 * k
        y = 25 + 40 * k
        c.rect(x, 24, x + 1, 266, mid)
        c.rect(24, y, 265, y + 1, mid)

    # The frame, a little heavier on the right and at the bottom.
    c.rect(23, 24, 26, 267, black)      # left
    c.rect(23, 24, 266, 27, black)      # top
    c.rect(262, 24, 266, 267, black)    # right
    c.rect(23, 263, 266, 267, black)    # bottom

    # Column letters above, row digits at the left: thin strokes, 18 pixels
    # from top to bottom of a flat-topped glyph such as "E" or "1".
    probe = font("DejaVuSans-ExtraLight.ttf", 100 * ss)
    _, top, _, bottom = probe.getbbox("H", anchor="ls")
    glyph_font = font("DejaVuSans-ExtraLight.ttf",
                      round(100 * ss * 18 * c.ss / (bottom - top)))

    def glyph(ch, cx, baseline):
        # The glyph's ink is centred on column cx and stands on the baseline;
        # both are snapped to whole final pixels so that straight strokes
        # stay sharp.
        x0, y0, x1, y1 = glyph_font.getbbox(ch, anchor="ls")
        ink = Image.new("L", (x1 - x0, y1 - y0), 0)
        ImageDraw.Draw(ink).text((-x0, -y0), ch, font=glyph_font, fill=255,
                                 anchor="ls")
        ix0, _, ix1, _ = ink.getbbox()
        left = round(cx * scale - (ix1 - ix0) / 2 / ss) * ss
        c.img.paste(black, (left - ix0, baseline * c.ss + y0), ink)

    for m, ch in enumerate("ABCDEF"):
        glyph(ch, 44.5 + 40 * m, 19)        # rows 1 to 18
    for n, ch in enumerate("123456"):
        glyph(ch, 8.0, 55 + 40 * n)         # rows 37 to 54, beside the row

    return c.finish(palette)


# The boat, shared by ship.gif and hit.gif.  Seen from the side: a cabin of
# 14 x 8 pixels (outline included) on a hull 35 pixels long at the deck and
# 26 at the keel, rows 8 to 31, centred on the 41-pixel cell.
CABIN = [(14, 8), (28, 8), (28, 16), (14, 16)]
HULL = [(3, 16), (38, 16), (33.5, 32), (7.5, 32)]
# Outline widths, side by side from the top edge on.  The steep sides of the
# hull get a little more so that they read as one unbroken line.
CABIN_OUTLINE = [1, 1, 0, 1]
HULL_OUTLINE = [1, 1.5, 1, 1.5]
PORTHOLES = [10, 19, 28]    # left columns, row 20


def polygon_mask(c, polygon):
    m, d = c.mask()
    d.polygon([c._pt(x, y) for x, y in polygon], fill=255)
    return m


def shifted(points, dx, dy):
    return [(x + dx, y + dy) for x, y in points]


def draw_boat(c, black, face, shade_left, shade_low, rim, glass):
    """Draw the boat in the given colours.

    The light falls from the upper right: inside its black outline the boat
    is shade_left along its left edges and shade_low along its lower ones.
    """
    for part, outline, low in ((HULL, HULL_OUTLINE, 2), (CABIN, CABIN_OUTLINE, 1)):
        c.polygon(part, black)
        inner = inset(part, outline)
        clip = polygon_mask(c, inner)
        c.paint(shade_low, clip)
        # The inner face moved up leaves the lower band, moved right as well
        # it leaves the left one.
        c.paint(shade_left, ImageChops.multiply(
            clip, polygon_mask(c, shifted(inner, 0, -low))))
        c.paint(face, ImageChops.multiply(
            clip, polygon_mask(c, shifted(inner, 1.5, -low))))
    # The deck line runs on under the cabin.
    c.rect(3, 16, 38, 17, black)
    # A window in the cabin and round portholes on the hull, drawn on whole
    # pixels: at this size a smoothed circle only blurs.
    c.rect(17, 10, 25, 14, rim)
    c.rect(18, 11, 24, 13, glass)
    for x in PORTHOLES:
        c.rect(x, 21, x + 4, 23, rim)
        c.rect(x + 1, 20, x + 3, 24, rim)
        c.rect(x + 1, 21, x + 3, 23, glass)


def draw_cross(c, blue, soft=False):
    """The blue X, corner to corner from pixel (2, 2) to (38, 38) and from
    (38, 2) to (2, 38), each stroke 3 pixels wide.  The strokes are cut off
    square at the edges of that box, which gives them pointed ends.

    A soft cross has a faint wider band under each stroke, which smooths its
    edges by one more step where the palette has the colours for it."""
    box = polygon_mask(c, [(2, 2), (39, 2), (39, 39), (2, 39)])
    layers = [(4.2, 0.4), (2.7, 1.0)] if soft else [(3, 1.0)]
    for width, strength in layers:
        for p, q in (((1, 1), (40, 40)), ((40, 1), (1, 40))):
            stroke = ImageChops.multiply(
                box, polygon_mask(c, thick_line(p, q, width)))
            c.paint(blue, stroke.point(lambda v: round(v * strength)))


def draw_ship(scale=1):
    white, black = (255, 255, 255), (0, 0, 0)
    orange, dark_orange = (255, 128, 0), (204, 92, 0)
    brown, dark_brown = (150, 75, 20), (96, 48, 16)
    grey, light_grey = (112, 112, 112), (192, 192, 192)
    palette = [white, black, orange, dark_orange, brown, dark_brown, grey,
               light_grey]
    c = Canvas(41, 41, white, 16, scale)
    draw_boat(c, black, orange, dark_orange, brown, grey, light_grey)
    return c.finish(palette, edge=[0, 1, 6, 7])


def draw_hit(scale=1):
    near_white, black = (252, 252, 252), (0, 0, 0)
    orange, brown = (255, 128, 0), (150, 75, 20)
    blue = (35, 93, 160)
    # In-between colours for the edges of the X: over black, over the light
    # background or the windows, and over the orange boat.
    dark_grey_blue, light_grey_blue = (40, 56, 84), (150, 170, 196)
    grey_brown = (150, 112, 84)
    palette = [near_white, black, orange, brown, blue, dark_grey_blue,
               light_grey_blue, grey_brown]
    c = Canvas(41, 41, near_white, 16, scale)
    draw_boat(c, black, orange, brown, brown, dark_grey_blue, light_grey_blue)
    draw_cross(c, blue)
    return c.finish(palette, edge=[0, 1, 4, 5, 6])


def draw_miss(scale=1):
    white = (255, 255, 255)
    blue = (10, 81, 161)
    # Three steps from the blue towards white for the smoothed edges.
    lighter = [tuple(round(b + (255 - b) * t) for b in blue)
               for t in (0.25, 0.5, 0.75)]
    palette = [white, blue] + lighter + [blue, blue, blue]
    c = Canvas(41, 41, white, 16, scale)
    draw_cross(c, blue, soft=True)
    return c.finish(palette)


def draw_figure(scale=1):
    white, black = (255, 255, 255), (0, 0, 0)
    green, dark_green, darker_green = (52, 160, 44), (34, 108, 29), (20, 64, 17)
    dark_grey, grey, light_grey = (80, 80, 80), (150, 150, 150), (215, 215, 215)
    palette = [white, black, green, dark_green, darker_green, dark_grey, grey,
               light_grey]
    c = Canvas(68, 68, white, 16, scale)

    # Outer sizes, outline included: 58 pixels from the top of the head
    # (row 5) to the base (row 62), 41 pixels across the base (13 to 53).
    cx, top, base, half_base = 33.5, 5, 63, 20.5
    head_r, line = 11, 1.5
    head_cy = top + head_r
    neck_y, half_neck = head_cy + 4, 5.5

    # The body: a cone whose sides curve in a little, standing on a flat base.
    side = []
    for i in range(9):
        t = i / 8
        y = neck_y + (base - neck_y) * t
        side.append((half_neck + (half_base - half_neck) * t ** 1.35, y))
    body = ([(cx - w, y) for w, y in reversed(side)]
            + [(cx + w, y) for w, y in side])
    # Light comes from the upper left: the right side of the cone, between
    # lines running down from its tip, lies in shadow.
    apex = (cx, neck_y - 14)
    shadow = [apex, (cx + 30, base + 1), (cx + 7, base + 1)]
    deep_shadow = [apex, (cx + 30, base + 1), (cx + 15.5, base + 1)]

    c.polygon(body, black)
    # The inner face: the outline is line wide along the sides, one pixel
    # along the base.
    inner = [(cx - w + line, y) for w, y in reversed(side)] + \
            [(cx + w - line, y) for w, y in side]
    inner = [(x, min(y, base - 1)) for x, y in inner]
    face = polygon_mask(c, inner)
    c.paint(green, face)
    c.paint(dark_green, ImageChops.multiply(face, polygon_mask(c, shadow)))
    c.paint(darker_green,
            ImageChops.multiply(face, polygon_mask(c, deep_shadow)))

    # The head, a ball in front of the body, shaded towards the lower right.
    c.ellipse(cx, head_cy, head_r, head_r, black)
    r = head_r - line
    ball, d = c.mask()
    s = c.ss
    d.ellipse(((cx - r) * s, (head_cy - r) * s, (cx + r) * s, (head_cy + r) * s),
              fill=255)
    c.paint(darker_green, ball)
    for colour, shift, shrink in ((dark_green, 1.2, 0.8), (green, 2.6, 2.2)):
        m, d = c.mask()
        ox, oy, rr = cx - shift, head_cy - shift, r - shrink
        d.ellipse(((ox - rr) * s, (oy - rr) * s, (ox + rr) * s, (oy + rr) * s),
                  fill=255)
        c.paint(colour, ImageChops.multiply(ball, m))
    # A glint on the ball, on whole pixels and bent along its curve.
    gx, gy = round(cx - 6), head_cy - 6
    c.rect(gx + 1, gy, gx + 3, gy + 1, light_grey)
    c.rect(gx, gy + 1, gx + 2, gy + 2, light_grey)
    return c.finish(palette, edge=[0, 1, 5, 6, 7])


def draw_banner(scale=1):
    beige, black, white = (236, 233, 216), (0, 0, 0), (255, 255, 255)
    # Black fading into the beige, for the lettering on the bare banner...
    warm = [tuple(round(b * t) for b in beige) for t in (0.25, 0.5, 0.75)]
    # ... and black fading into white, for the lettering on the stroke.
    cool = [(85, 85, 85), (170, 170, 170)]
    palette = [beige, black, white] + warm + cool
    ss = 8
    c = Canvas(152, 23, beige, ss, scale)
    text_font = font("DejaVuSansCondensed-Bold.ttf", 18 * scale)
    baseline = 18
    left_word, right_word = "NAVAL", "GUESS"

    # The brush stroke, from x_start to x_end.  Its body has a rounded
    # left end where the brush came down and gently wavy edges; at the right
    # the brush runs dry and the stroke frays into single bristles.  A fixed
    # seed keeps it the same from run to run.
    rnd = random.Random(1905)
    x_start, x_dry, x_end = 66.0, 138.0, 151.5
    y_mid, half = 11.5, 10.3

    def wave(phase):
        return lambda x: (0.35 * math.sin(x / 9.0 + phase)
                          + 0.2 * math.sin(x / 3.7 + 2 * phase))
    top_wave, bottom_wave = wave(rnd.uniform(0, 6.3)), wave(rnd.uniform(0, 6.3))
    outline = []
    for i in range(13):                       # the rounded start
        a = math.pi / 2 + math.pi * i / 12
        outline.append((x_start + 5 + 5 * math.cos(a),
                        y_mid - half * math.sin(a)))
    xs = [x_start + 5 + k * (x_dry - x_start - 5) / 40 for k in range(41)]
    bottom = [(x, y_mid + half + bottom_wave(x)) for x in xs]
    top = [(x, y_mid - half + top_wave(x)) for x in reversed(xs)]
    c.polygon(outline[6:] + bottom + top + outline[:7], black)

    bristles = 8
    band = 2 * half / bristles
    for i in range(bristles):
        y0 = y_mid - half + i * band
        off = (i + 0.5) / bristles * 2 - 1           # -1 top .. 1 bottom
        # The outer bristles run out first; the lower edge drags a little.
        end = x_end - 6.0 * abs(off) ** 1.5 + 1.5 * off - rnd.uniform(0, 4.0)
        end = min(end, x_end)
        thick = band * rnd.uniform(0.65, 0.85)
        drift = rnd.uniform(-0.4, 0.4)
        c.polygon([(x_dry - 2, y0), (end, y0 + drift),
                   (end, y0 + drift + thick * 0.7), (x_dry - 2, y0 + thick)],
                  black)

    # The lettering, rendered at its real size so that FreeType's hinting
    # keeps the stems sharp, then laid on the large picture.
    def lettering(text, x, colour):
        x0, y0, x1, y1 = text_font.getbbox(text, anchor="ls")
        ink = Image.new("L", (x1 - x0, y1 - y0), 0)
        ImageDraw.Draw(ink).text((-x0, -y0), text, font=text_font, fill=255,
                                 anchor="ls")
        ink = ink.resize((ink.width * ss, ink.height * ss), Image.NEAREST)
        c.img.paste(colour, ((x * scale + x0) * ss,
                             (baseline * scale + y0) * ss), ink)

    lettering(left_word, 2, black)
    lettering(right_word, 74, white)
    return c.finish(palette, edge=[0, 1, 3, 4, 5])


def draw_fish():
    """The window icon: a fish facing left, drawn pixel by pixel.

    Returns the 256-colour picture and the set of its transparent pixels.
    """
    black, blue, cyan = (0, 0, 0), (36, 36, 255), (111, 251, 251)
    BLACK, BLUE, CYAN = 0, 1, 2
    size = 32

    def in_body(x, y):
        return ((x + 0.5 - 13.0) / 11.6) ** 2 + ((y + 0.5 - 16.0) / 7.6) ** 2 <= 1

    def in_tail(x, y):
        # A triangle pointing left, its point at the body's right end.
        px, py = x + 0.5, y + 0.5
        if not 22.5 <= px <= 30.5:
            return False
        reach = (px - 22.5) / 8.0 * 8.5
        return abs(py - 16.0) <= reach

    def outlined(inside):
        fill = {}
        for y in range(size):
            for x in range(size):
                if inside(x, y):
                    edge = any(not inside(x + dx, y + dy) for dx, dy in
                               ((1, 0), (-1, 0), (0, 1), (0, -1)))
                    fill[(x, y)] = BLUE if edge else CYAN
        return fill

    pixels = outlined(in_tail)
    pixels.update(outlined(in_body))        # the body lies over the tail
    for x, y in ((6, 13), (7, 13), (6, 14), (7, 14)):
        pixels[(x, y)] = BLACK              # the eye

    img = Image.new("P", (size, size), BLACK)
    for (x, y), colour in pixels.items():
        img.putpixel((x, y), colour)
    img.putpalette(list(black + blue + cyan) + [0] * (3 * 253))
    transparent = {(x, y) for x in range(size) for y in range(size)} - set(pixels)
    return img, transparent


# The fish once more for the desktop's icon theme, at every size a menu or a
# task switcher asks for.  32 pixels is the window icon itself; every other
# size is the same fish drawn afresh at that size, with smooth edges and an
# outline as thick, for its size, as the icon's one pixel.
FISH_SIZES = [16, 22, 24, 32, 48, 64, 128, 256]


def draw_fish_at(size):
    """The fish at size x size pixels, as an RGBA picture."""
    if size == 32:
        fish, clear = draw_fish()
        img = fish.convert("RGBA")
        for x, y in clear:
            img.putpixel((x, y), (0, 0, 0, 0))
        return img
    black, blue, cyan = (0, 0, 0), (36, 36, 255), (111, 251, 251)
    k = size / 32            # the icon's pixels to this picture's
    if size < 32:
        return draw_small_fish(size, k, black, blue, cyan)
    ss = 8
    # Colour on black and coverage apart: shrunk, the two make the
    # premultiplied picture, which keeps the edges free of dark fringes.
    colour = Canvas(size, size, black, ss)
    cover = Canvas(size, size, black, ss)
    line = max(1.0, k)

    def ellipse(rx, ry):
        return [(13.0 * k + rx * math.cos(2 * math.pi * i / 360),
                 16.0 * k + ry * math.sin(2 * math.pi * i / 360))
                for i in range(360)]

    tail = [(22.5 * k, 16.0 * k), (30.5 * k, 7.5 * k), (30.5 * k, 24.5 * k)]
    body_rx, body_ry = 11.6 * k, 7.6 * k
    for shape, fill in ((tail, blue), (inset(tail, line), cyan),
                        (ellipse(body_rx, body_ry), blue),
                        (ellipse(body_rx - line, body_ry - line), cyan)):
        colour.polygon(shape, fill)
        cover.polygon(shape, (255, 255, 255))
    # The eye on whole pixels, square, however small.
    eye = max(1, math.floor(2 * k + 0.5))
    ex, ey = math.floor(6 * k + 0.5), math.floor(13 * k + 0.5)
    colour.rect(ex, ey, ex + eye, ey + eye, black)

    r, g, b = colour.img.reduce(ss).split()
    alpha = cover.img.reduce(ss).getchannel("R")
    return Image.merge("RGBa", (r, g, b, alpha)).convert("RGBA")


def draw_small_fish(size, k, black, blue, cyan):
    """Below the icon's size, smoothing only blurs: the fish pixel by pixel,
    as the icon is drawn, with a one-pixel outline."""
    def in_body(x, y):
        return (((x + 0.5) / k - 13.0) / 11.6) ** 2 + \
            (((y + 0.5) / k - 16.0) / 7.6) ** 2 <= 1

    def in_tail(x, y):
        px, py = (x + 0.5) / k, (y + 0.5) / k
        return 22.5 <= px <= 30.5 and abs(py - 16.0) <= (px - 22.5) / 8.0 * 8.5

    img = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    for inside in (in_tail, in_body):
        for y in range(size):
            for x in range(size):
                if inside(x, y):
                    edge = any(not inside(x + dx, y + dy) for dx, dy in
                               ((1, 0), (-1, 0), (0, 1), (0, -1)))
                    img.putpixel((x, y), (blue if edge else cyan) + (255,))
    eye = max(1, math.floor(2 * k + 0.5))
    ex, ey = math.floor(6 * k + 0.5), math.floor(13 * k + 0.5)
    for y in range(ey, ey + eye):
        for x in range(ex, ex + eye):
            img.putpixel((x, y), black + (255,))
    return img


def save_fish_icons():
    for size in FISH_SIZES:
        img = draw_fish_at(size)
        assert img.size == (size, size)
        img.save(os.path.join(ASSETS, f"fish-{size}.png"), "PNG",
                 optimize=False)


# The fish for the page's web app manifest: 192 pixels on a clear ground, and
# 512 pixels for masks, on the page's grey to the edges with the fish inside
# the middle 80 % circle that any mask keeps (the fish's corners reach 16.9 of
# its 32 units from the middle: at 11.25 pixels a unit, 190 of 204.8 pixels).
PAGE_GROUND = (0xef, 0xef, 0xef, 255)


def save_page_icons():
    draw_fish_at(192).save(os.path.join(ASSETS, "page-icon-192.png"), "PNG",
                           optimize=False)
    masked = Image.new("RGBA", (512, 512), PAGE_GROUND)
    fish = draw_fish_at(360)
    masked.alpha_composite(fish, ((512 - 360) // 2, (512 - 360) // 2))
    masked.convert("RGB").save(
        os.path.join(ASSETS, "page-icon-512-maskable.png"), "PNG",
        optimize=False)


# The pictures the window shows on dense screens, drawn afresh at twice the
# size rather than enlarged, and written next to the plain ones as NAME@2x.gif.
DOUBLED = [("board", draw_board), ("ship", draw_ship), ("hit", draw_hit),
           ("miss", draw_miss), ("figure", draw_figure),
           ("banner", draw_banner)]


def save_doubled():
    for name, draw in DOUBLED:
        save_gif(draw(scale=2), f"{name}@2x.gif")


def main():
    os.makedirs(ASSETS, exist_ok=True)
    save_doubled()
    save_gif(draw_board(), "board.gif")
    save_gif(draw_ship(), "ship.gif")
    save_gif(draw_hit(), "hit.gif")
    save_gif(draw_miss(), "miss.gif")
    save_gif(draw_figure(), "figure.gif")
    save_gif(draw_banner(), "banner.gif")
    fish, clear = draw_fish()
    save_ico(fish, lambda x, y: (x, y) in clear, "fish.ico")
    save_fish_icons()
    save_page_icons()


if __name__ == "__main__":
    main()
