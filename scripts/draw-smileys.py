#!/usr/bin/env python3
# Draws the traders' chat pictures into resources/: the 47 smiley faces (resources/smiley/N.png, N the
# smiley's index). The chat button's pictures are the icon set's (resources/icons/chat*.svg).
# Plain Python: shapes are filled on a 4x grid and averaged down, then written as PNG.
import math, os, struct, zlib

S = 4  # supersampling


class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[(0, 0, 0, 0)] * (w * S) for _ in range(h * S)]

    def fill(self, inside, colour):
        r, g, b = colour
        for y in range(self.h * S):
            fy = (y + 0.5) / S
            row = self.px[y]
            for x in range(self.w * S):
                if inside((x + 0.5) / S, fy):
                    row[x] = (r, g, b, 255)

    def ellipse(self, cx, cy, rx, ry, colour):
        self.fill(lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1, colour)

    def ring(self, cx, cy, r, width, colour):
        self.fill(lambda x, y: abs(math.hypot(x - cx, y - cy) - r) <= width / 2, colour)

    def rect(self, x0, y0, x1, y1, colour):
        self.fill(lambda x, y: x0 <= x <= x1 and y0 <= y <= y1, colour)

    def line(self, x0, y0, x1, y1, width, colour):
        dx, dy = x1 - x0, y1 - y0
        n = dx * dx + dy * dy or 1

        def inside(x, y):
            t = max(0, min(1, ((x - x0) * dx + (y - y0) * dy) / n))
            return math.hypot(x - (x0 + t * dx), y - (y0 + t * dy)) <= width / 2

        self.fill(inside, colour)

    def arc(self, cx, cy, r, a0, a1, width, colour):
        # Angles in degrees, 0 to the right, growing downwards (screen coordinates).
        def inside(x, y):
            d = math.hypot(x - cx, y - cy)
            if abs(d - r) > width / 2:
                return False
            a = math.degrees(math.atan2(y - cy, x - cx)) % 360
            lo, hi = a0 % 360, a1 % 360
            return lo <= a <= hi if lo <= hi else a >= lo or a <= hi

        self.fill(inside, colour)

    def png(self, path):
        raw = b""
        for y in range(self.h):
            raw += b"\0"
            for x in range(self.w):
                acc = [0, 0, 0, 0]
                for sy in range(S):
                    for sx in range(S):
                        r, g, b, a = self.px[y * S + sy][x * S + sx]
                        acc[0] += r * a
                        acc[1] += g * a
                        acc[2] += b * a
                        acc[3] += a
                alpha = acc[3]
                if alpha:
                    raw += bytes([acc[0] // alpha, acc[1] // alpha, acc[2] // alpha, alpha // (S * S)])
                else:
                    raw += b"\0\0\0\0"

        def chunk(kind, data):
            c = kind + data
            return struct.pack(">I", len(data)) + c + struct.pack(">I", zlib.crc32(c) & 0xFFFFFFFF)

        head = struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0)
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", head) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


YELLOW, DARK, RED, WHITE, BLUE = (255, 214, 40), (60, 40, 10), (200, 30, 30), (255, 255, 255), (40, 110, 220)
GREEN, GREY, BLACK, PINK, BROWN = (120, 200, 90), (150, 150, 150), (0, 0, 0), (240, 120, 150), (130, 80, 30)

# name: (face colour, eyes, mouth, extra)
FACES = [
    ("happy", YELLOW, "dots", "smile", None), ("smiley", YELLOW, "dots", "smile_small", None),
    ("laugh", YELLOW, "closed", "open_smile", None), ("wink", YELLOW, "wink", "smile", None),
    ("surprised", YELLOW, "big", "o", None), ("sad", YELLOW, "dots", "frown", None),
    ("shocked", YELLOW, "big", "big_o", None), ("angry", (245, 120, 40), "angry", "frown", None),
    ("ponder", YELLOW, "up", "flat", "hand"), ("smoker", YELLOW, "dots", "flat", "cigarette"),
    ("cool", YELLOW, "shades", "smile", None), ("paranoid", YELLOW, "side", "wavy", None),
    ("tired", YELLOW, "half", "yawn", "bags"), ("sleeping", YELLOW, "closed_down", "o_small", "zz"),
    ("lick", YELLOW, "dots", "smile", "tongue"), ("evil", (200, 40, 40), "angry", "smile", "horns"),
    ("silly", YELLOW, "cross", "smile", "tongue"), ("grin", YELLOW, "dots", "teeth", None),
    ("nervous", YELLOW, "dots", "wavy", "sweat"), ("cheeky", YELLOW, "wink", "flat", "tongue"),
    ("ditsy", YELLOW, "spiral", "smile_small", None), ("classic", YELLOW, "dots", "smile", "outline"),
    ("glasses", YELLOW, "glasses", "smile", None), ("evolved", GREEN, "dots", "smile", "antenna"),
    ("normal", YELLOW, "dots", "flat", None), ("puzzled", YELLOW, "odd", "flat", "question"),
    ("confused", YELLOW, "spiral", "wavy", None), ("embarrassed", YELLOW, "closed_down", "smile_small", "blush"),
    ("ermm", YELLOW, "side", "flat_side", None), ("disappointed", YELLOW, "half", "frown", None),
    ("depressed", (170, 180, 200), "half", "frown", "tear"), ("bored", YELLOW, "half", "flat", None),
    ("mad", (230, 60, 40), "angry", "teeth", None), ("devious", YELLOW, "angry", "smirk", None),
    ("cry", YELLOW, "closed_down", "frown", "tears"), ("chinese", YELLOW, "slits", "smile", "hat"),
    ("cyclops", YELLOW, "one", "smile", None), ("dead", (200, 200, 200), "cross", "flat", None),
    ("gasmask", YELLOW, "big", "none", "mask"), ("hurt", YELLOW, "wink", "frown", "bandage"),
    ("old man", YELLOW, "half", "flat", "moustache"), ("pirate", YELLOW, "patch", "smirk", "bandana"),
    ("rambo", YELLOW, "angry", "flat", "headband"), ("speechless", YELLOW, "big", "none", None),
    ("beard", YELLOW, "dots", "smile_small", "beard"), ("vampire", (230, 230, 240), "angry", "smile", "fangs"),
    ("alien", GREEN, "alien", "smile_small", None),
]


def face(c, colour, eyes, mouth, extra):
    cx = cy = 9.5
    c.ellipse(cx, cy, 9, 9, DARK)
    c.ellipse(cx, cy, 8.1, 8.1, colour)
    if extra == "outline":
        c.ring(cx, cy, 8.5, 1.2, BLACK)
    le, re, ey = 6.6, 12.4, 7.6
    if eyes == "dots":
        c.ellipse(le, ey, 1.1, 1.5, DARK); c.ellipse(re, ey, 1.1, 1.5, DARK)
    elif eyes == "big":
        for x in (le, re):
            c.ellipse(x, ey, 2, 2.2, WHITE); c.ellipse(x, ey, 0.9, 0.9, DARK)
    elif eyes == "closed":
        c.arc(le, ey + 1, 1.6, 200, 340, 0.9, DARK); c.arc(re, ey + 1, 1.6, 200, 340, 0.9, DARK)
    elif eyes == "closed_down":
        c.arc(le, ey - 0.5, 1.6, 20, 160, 0.9, DARK); c.arc(re, ey - 0.5, 1.6, 20, 160, 0.9, DARK)
    elif eyes == "wink":
        c.ellipse(le, ey, 1.1, 1.5, DARK); c.line(re - 1.5, ey, re + 1.5, ey, 0.9, DARK)
    elif eyes == "angry":
        c.ellipse(le, ey + 0.5, 1.1, 1.2, DARK); c.ellipse(re, ey + 0.5, 1.1, 1.2, DARK)
        c.line(le - 1.8, ey - 2, le + 1.5, ey - 0.8, 0.9, DARK); c.line(re + 1.8, ey - 2, re - 1.5, ey - 0.8, 0.9, DARK)
    elif eyes == "up":
        c.ellipse(le, ey - 0.8, 1, 1, DARK); c.ellipse(re, ey - 0.8, 1, 1, DARK)
    elif eyes == "shades":
        c.rect(4.2, 6, 8.8, 9, BLACK); c.rect(10.2, 6, 14.8, 9, BLACK); c.line(8.5, 6.8, 10.5, 6.8, 0.8, BLACK)
    elif eyes == "side":
        for x in (le, re):
            c.ellipse(x, ey, 1.8, 1.8, WHITE); c.ellipse(x + 0.9, ey, 0.8, 0.8, DARK)
    elif eyes == "half":
        for x in (le, re):
            c.ellipse(x, ey + 0.5, 1.3, 1.0, DARK); c.line(x - 1.6, ey - 0.2, x + 1.6, ey - 0.2, 0.8, DARK)
    elif eyes == "cross":
        for x in (le, re):
            c.line(x - 1.2, ey - 1.2, x + 1.2, ey + 1.2, 0.8, DARK); c.line(x - 1.2, ey + 1.2, x + 1.2, ey - 1.2, 0.8, DARK)
    elif eyes == "spiral":
        for x in (le, re):
            c.ring(x, ey, 1.4, 0.6, DARK); c.ellipse(x, ey, 0.4, 0.4, DARK)
    elif eyes == "glasses":
        for x in (le, re):
            c.ring(x, ey, 2.1, 0.7, DARK); c.ellipse(x, ey, 0.7, 0.7, DARK)
        c.line(8.6, ey, 10.4, ey, 0.7, DARK)
    elif eyes == "odd":
        c.ellipse(le, ey, 1.1, 1.5, DARK); c.ellipse(re, ey - 0.8, 0.8, 0.8, DARK)
        c.line(re - 1.6, ey - 2.6, re + 1.6, ey - 3.2, 0.8, DARK)
    elif eyes == "slits":
        c.line(le - 1.6, ey, le + 1.4, ey - 0.6, 0.8, DARK); c.line(re - 1.4, ey - 0.6, re + 1.6, ey, 0.8, DARK)
    elif eyes == "one":
        c.ellipse(cx, ey, 2.8, 2.6, WHITE); c.ellipse(cx, ey, 1.3, 1.3, BLUE); c.ellipse(cx, ey, 0.6, 0.6, DARK)
    elif eyes == "patch":
        c.ellipse(le, ey, 1.1, 1.5, DARK); c.ellipse(re, ey, 1.9, 1.7, BLACK); c.line(4, 4, 16, 9, 0.6, BLACK)
    elif eyes == "alien":
        c.ellipse(le - 0.3, ey, 1.9, 2.6, BLACK); c.ellipse(re + 0.3, ey, 1.9, 2.6, BLACK)
    my = 12.6
    if mouth == "smile":
        c.arc(cx, my - 2.4, 3.8, 30, 150, 1.0, DARK)
    elif mouth == "smile_small":
        c.arc(cx, my - 1.8, 2.8, 40, 140, 0.9, DARK)
    elif mouth == "open_smile":
        c.fill(lambda x, y: y >= my - 0.8 and (x - cx) ** 2 + (y - my + 0.8) ** 2 <= 12, DARK)
        c.fill(lambda x, y: y >= my + 1.6 and (x - cx) ** 2 + (y - my + 0.8) ** 2 <= 8, RED)
    elif mouth == "frown":
        c.arc(cx, my + 2.6, 3.2, 215, 325, 1.0, DARK)
    elif mouth == "o":
        c.ring(cx, my + 0.4, 1.3, 0.8, DARK)
    elif mouth == "o_small":
        c.ellipse(cx, my + 0.4, 0.8, 0.8, DARK)
    elif mouth == "big_o":
        c.ellipse(cx, my + 0.6, 2.0, 2.4, DARK)
    elif mouth == "flat":
        c.line(cx - 2.5, my + 0.5, cx + 2.5, my + 0.5, 0.9, DARK)
    elif mouth == "flat_side":
        c.line(cx - 1, my + 0.8, cx + 3, my + 0.2, 0.9, DARK)
    elif mouth == "wavy":
        c.fill(lambda x, y: cx - 3 <= x <= cx + 3 and abs(y - (my + 0.5 + 0.7 * math.sin((x - cx) * 2.2))) <= 0.5, DARK)
    elif mouth == "teeth":
        c.rect(cx - 3.2, my - 0.8, cx + 3.2, my + 1.6, DARK); c.rect(cx - 2.6, my - 0.3, cx + 2.6, my + 1.1, WHITE)
        c.line(cx, my - 0.3, cx, my + 1.1, 0.4, GREY)
    elif mouth == "yawn":
        c.ellipse(cx, my + 1.0, 1.6, 2.3, DARK); c.ellipse(cx, my + 1.8, 1.0, 1.1, RED)
    elif mouth == "smirk":
        c.arc(cx + 1.5, my - 2.2, 3, 40, 120, 0.9, DARK)
    if extra == "tongue":
        c.ellipse(cx + 0.6, my + 2.2, 1.3, 1.5, PINK)
    elif extra == "horns":
        c.line(4, 3.5, 5.5, 1, 1.4, RED); c.line(15, 3.5, 13.5, 1, 1.4, RED)
    elif extra == "cigarette":
        c.line(cx + 2, my + 0.5, cx + 7, my - 0.3, 1.1, WHITE); c.ellipse(cx + 7.1, my - 0.3, 0.7, 0.7, RED)
    elif extra == "hand":
        c.ellipse(cx + 4.5, my + 3.5, 2.2, 1.6, (240, 190, 30))
    elif extra == "zz":
        c.line(14, 1.5, 17, 1.5, 0.6, BLUE); c.line(17, 1.5, 14, 4, 0.6, BLUE); c.line(14, 4, 17, 4, 0.6, BLUE)
    elif extra == "sweat":
        c.ellipse(15.2, 5.5, 1.1, 1.6, BLUE)
    elif extra == "antenna":
        c.line(cx, 1.5, cx, -1, 0.8, DARK); c.ellipse(cx, 1.0, 1.0, 1.0, RED)
    elif extra == "question":
        c.arc(16, 3, 1.5, 180, 90, 0.7, BLUE); c.ellipse(16, 6.5, 0.5, 0.5, BLUE)
    elif extra == "blush":
        c.ellipse(4.8, 11, 1.6, 1.0, (250, 140, 120)); c.ellipse(14.2, 11, 1.6, 1.0, (250, 140, 120))
    elif extra == "bags":
        c.arc(le, ey + 1.2, 1.5, 30, 150, 0.6, (190, 140, 40)); c.arc(re, ey + 1.2, 1.5, 30, 150, 0.6, (190, 140, 40))
    elif extra == "tear":
        c.ellipse(le, ey + 3, 0.8, 1.2, BLUE)
    elif extra == "tears":
        c.ellipse(le, ey + 2.6, 0.8, 1.4, BLUE); c.ellipse(re, ey + 2.6, 0.8, 1.4, BLUE)
    elif extra == "hat":
        c.fill(lambda x, y: y <= 4.6 and abs(x - cx) <= (y + 0.5) * 1.9, (200, 160, 60))
    elif extra == "mask":
        c.ellipse(cx, my + 1.0, 3.6, 3.0, GREY); c.ellipse(cx, my + 1.6, 1.6, 1.6, BLACK)
        for x in (le, re):
            c.ring(x, ey, 2.0, 0.8, BLACK)
    elif extra == "bandage":
        c.line(3, 3.5, 9, 1.2, 2, WHITE); c.line(5.2, 3.4, 6.6, 2.0, 0.5, RED)
    elif extra == "moustache":
        c.arc(cx - 1.8, my + 1.8, 2, 200, 340, 1.2, GREY); c.arc(cx + 1.8, my + 1.8, 2, 200, 340, 1.2, GREY)
        c.line(4, 5, 7.5, 5.5, 0.8, GREY); c.line(15, 5, 11.5, 5.5, 0.8, GREY)
    elif extra == "bandana":
        c.fill(lambda x, y: y <= 4.0 and (x - cx) ** 2 + (y - cy) ** 2 <= 81, RED)
    elif extra == "headband":
        c.rect(1.2, 3.5, 17.8, 5.2, RED); c.line(17.5, 4.5, 19, 7, 1, RED)
    elif extra == "beard":
        c.fill(lambda x, y: y >= my + 1.8 and (x - cx) ** 2 + (y - cy) ** 2 <= 81, BROWN)
    elif extra == "fangs":
        c.fill(lambda x, y: my + 1.1 <= y <= my + 2.6 and (abs(x - (cx - 1.6)) <= (my + 2.6 - y) * 0.4 or abs(x - (cx + 1.6)) <= (my + 2.6 - y) * 0.4), WHITE)


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources")
    os.makedirs(os.path.join(root, "smiley"), exist_ok=True)
    for i, (name, colour, eyes, mouth, extra) in enumerate(FACES):
        c = Canvas(19, 19)
        face(c, colour, eyes, mouth, extra)
        c.png(os.path.join(root, "smiley", "%d.png" % i))


if __name__ == "__main__":
    main()
