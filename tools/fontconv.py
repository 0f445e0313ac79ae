#!/usr/bin/env python3
"""Font converter: a BDF bitmap font in, a .fon file for the firmware out.

    fontconv.py [options] IN.bdf OUT.fon
    fontconv.py --show FONT.fon [TEXT]      prints the glyphs of TEXT (default: ASCII) as '#'/'.'

Options:
    --blocks LIST      character blocks to take, comma-separated, from: ascii (0x20-0x7E),
                       latin1 (0xA0-0xFF), latin-a (0x100-0x17F), greek (0x370-0x3FF),
                       cyrillic (0x400-0x4FF); default all of them. Only the code points the
                       source has are taken.
    --crop-rows        drop the rows at the top and bottom that no taken glyph uses
    --space N          width of the space (and other blank glyphs); default half the cell width
    --condense         a narrow variant: in each glyph wider than 3 columns, the first two equal
                       neighbouring columns inside the glyph (not its first or last) become one
    --glyphs FILE      glyphs drawn by hand that replace (or add to) the source's, see below

A glyph file holds drawings, each a line "U+XXXX" (hex code point; anything after it is a note)
followed by one line of '#' (lit) and '.' per row of the source's cell, top row first, all rows
equally long. Lines starting with ';' and blank lines between drawings are ignored. A drawing
goes through the same cropping and condensing as the source's glyphs.

Glyphs are made proportional: the empty columns left and right of each glyph are cut off (the
firmware adds one column of spacing after every glyph). The code points become at most 24 ranges;
when the source has more separate runs, the runs closest together are merged and the code points
between them get the space glyph.

The .fon format (numbers little-endian): 1 byte glyph height; the ranges as 16-bit (first, last)
pairs, inclusive, ended by (0, 0); a 24-bit file offset for each character of the ranges in
order, plus one that ends the last glyph; the glyph bitmaps, column by column, each column
((height - 1) // 8 + 1) bytes with bit 0 of the first byte the top row.
"""
import struct
import sys

BLOCKS = {
    "ascii": (0x20, 0x7E),
    "latin1": (0xA0, 0xFF),
    "latin-a": (0x100, 0x17F),
    "greek": (0x370, 0x3FF),
    "cyrillic": (0x400, 0x4FF),
}
MAX_RANGES = 24
BLANKS = {0x20, 0xA0}


class Font:
    def __init__(self):
        self.ascent = self.descent = 0
        self.cell_w = 0
        self.glyphs = {}  # code point -> set of lit (x, y), y counted from the top of the cell


def parse_bdf(path):
    font = Font()
    with open(path, encoding="latin-1") as f:
        lines = iter(f.read().splitlines())
    enc, bbx, bitmap = None, None, None
    for line in lines:
        words = line.split()
        if not words:
            continue
        key = words[0]
        if key == "FONT_ASCENT":
            font.ascent = int(words[1])
        elif key == "FONT_DESCENT":
            font.descent = int(words[1])
        elif key == "FONTBOUNDINGBOX":
            font.cell_w = int(words[1])
        elif key == "STARTCHAR":
            enc, bbx, bitmap = None, None, None
        elif key == "ENCODING":
            enc = int(words[1])
        elif key == "BBX":
            bbx = tuple(int(w) for w in words[1:5])
        elif key == "BITMAP":
            bitmap = []
            for row in lines:
                if row.strip() == "ENDCHAR":
                    break
                bitmap.append(int(row.strip(), 16) if row.strip() else 0)
            if enc is None or enc < 0 or bbx is None:
                continue
            w, h, xoff, yoff = bbx
            nbits = ((w + 7) // 8) * 8
            top = font.ascent - (yoff + h)
            pixels = set()
            for r, bits in enumerate(bitmap[:h]):
                for c in range(w):
                    if bits & (1 << (nbits - 1 - c)):
                        pixels.add((xoff + c, top + r))
            font.glyphs[enc] = pixels
    if not font.ascent + font.descent:
        sys.exit(f"{path}: no FONT_ASCENT/FONT_DESCENT")
    return font


def read_glyphs(path, font):
    """Replaces the source's glyphs by the drawings of a glyph file."""
    height = font.ascent + font.descent
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    i = 0
    while i < len(lines):
        line = lines[i].strip()
        i += 1
        if not line or line.startswith(";"):
            continue
        head = line.split()[0]
        if not head.startswith("U+"):
            sys.exit(f"{path}:{i}: expected U+XXXX, got {line!r}")
        try:
            code = int(head[2:], 16)
        except ValueError:
            sys.exit(f"{path}:{i}: bad code point {head!r}")
        rows = [r.strip() for r in lines[i:i + height]]
        if len(rows) != height or any(len(r) != len(rows[0]) or set(r) - set("#.") for r in rows):
            sys.exit(f"{path}:{i}: {head} needs {height} rows of '#' and '.' of one width")
        i += height
        font.glyphs[code] = {(x, y) for y, r in enumerate(rows) for x, ch in enumerate(r) if ch == "#"}


def choose_ranges(codes):
    """Runs of consecutive code points, merged until at most MAX_RANGES remain."""
    runs = []
    for c in sorted(codes):
        if runs and c == runs[-1][1] + 1:
            runs[-1][1] = c
        else:
            runs.append([c, c])
    while len(runs) > MAX_RANGES:
        i = min(range(len(runs) - 1), key=lambda k: runs[k + 1][0] - runs[k][1])
        runs[i][1] = runs[i + 1][1]
        del runs[i + 1]
    return [tuple(r) for r in runs]


def column_bytes(pixels, x0, x1, top, height):
    b = (height - 1) // 8 + 1 if height else 1
    out = bytearray()
    for x in range(x0, x1 + 1):
        col = bytearray(b)
        for y in range(height):
            if (x, y + top) in pixels:
                col[y // 8] |= 1 << (y % 8)
        out += col
    return bytes(out)


def condense(pixels):
    """Merges the first pair of equal neighbouring interior columns (o, n, H, A lose one column)."""
    xs = sorted({x for (x, _) in pixels})
    x0, x1 = xs[0], xs[-1]
    if x1 - x0 + 1 <= 3:
        return pixels
    cols = {x: frozenset(y for (px, y) in pixels if px == x) for x in range(x0, x1 + 1)}
    for x in range(x0 + 1, x1 - 1):
        if cols[x] == cols[x + 1]:
            return {(px if px <= x else px - 1, y) for (px, y) in pixels if px != x + 1}
    return pixels


def convert(font, blocks, crop_rows, space, narrow=False):
    codes = set()
    for name in blocks:
        lo, hi = BLOCKS[name]
        codes |= {c for c in font.glyphs if lo <= c <= hi and (font.glyphs[c] or c in BLANKS)}
    if not codes:
        sys.exit("the source has none of the wanted code points")
    top, height = 0, font.ascent + font.descent
    if crop_rows:
        ys = [y for c in codes for (_, y) in font.glyphs[c]]
        top, height = min(ys), max(ys) - min(ys) + 1
    if height > 255:
        sys.exit("glyphs higher than 255 rows")
    if space is None:
        space = (font.cell_w + 1) // 2
    blank = bytes(((height - 1) // 8 + 1) * space)
    ranges = choose_ranges(codes)
    bitmaps = []
    for first, last in ranges:
        for c in range(first, last + 1):
            pixels = font.glyphs.get(c, set()) if c in codes else set()
            if not pixels:
                bitmaps.append(blank)
                continue
            if narrow:
                pixels = condense(pixels)
            xs = [x for (x, _) in pixels]
            bitmaps.append(column_bytes(pixels, min(xs), max(xs), top, height))
    head = struct.pack("<B", height)
    for first, last in ranges:
        head += struct.pack("<HH", first, last)
    head += struct.pack("<HH", 0, 0)
    offset = len(head) + 3 * (len(bitmaps) + 1)
    table = bytearray()
    for bm in bitmaps + [b""]:
        if offset >= 1 << 24:
            sys.exit("font larger than 16 MB")
        table += struct.pack("<I", offset)[:3]
        offset += len(bm)
    return head + bytes(table) + b"".join(bitmaps), ranges, height


def show(path, text):
    with open(path, "rb") as f:
        data = f.read()
    height = data[0]
    b = (height - 1) // 8 + 1 if height else 1
    ranges, pos = [], 1
    while True:
        first, last = struct.unpack_from("<HH", data, pos)
        pos += 4
        if first == 0 and last == 0:
            break
        ranges.append((first, last))
    print(f"height {height}, ranges " + " ".join(f"{a:04X}-{z:04X}" for a, z in ranges))
    for ch in text:
        c, index, before = ord(ch), 0, 0
        for first, last in ranges:
            if first <= c <= last:
                index = c - first + before
                break
            before += last - first + 1
        start = int.from_bytes(data[pos + 3 * index:pos + 3 * index + 3], "little")
        end = int.from_bytes(data[pos + 3 * index + 3:pos + 3 * index + 6], "little")
        cols = [data[start + i * b:start + (i + 1) * b] for i in range((end - start) // b)]
        print(f"U+{c:04X} {ch!r} width {len(cols)}")
        for y in range(height):
            print("".join("#" if col[y // 8] & (1 << (y % 8)) else "." for col in cols) or "|")


def main(argv):
    args = argv[1:]
    if args and args[0] == "--show":
        if len(args) not in (2, 3):
            sys.exit(__doc__)
        show(args[1], args[2] if len(args) == 3 else "".join(chr(c) for c in range(0x20, 0x7F)))
        return
    blocks, crop_rows, space, narrow, glyphs, files = list(BLOCKS), False, None, False, [], []
    while args:
        a = args.pop(0)
        if a == "--blocks" and args:
            blocks = args.pop(0).split(",")
            for name in blocks:
                if name not in BLOCKS:
                    sys.exit(f"unknown block {name!r}; known: {', '.join(BLOCKS)}")
        elif a == "--crop-rows":
            crop_rows = True
        elif a == "--condense":
            narrow = True
        elif a == "--glyphs" and args:
            glyphs.append(args.pop(0))
        elif a == "--space" and args:
            space = int(args.pop(0))
        elif a.startswith("-"):
            sys.exit(__doc__)
        else:
            files.append(a)
    if len(files) != 2:
        sys.exit(__doc__)
    font = parse_bdf(files[0])
    for path in glyphs:
        read_glyphs(path, font)
    data, ranges, height = convert(font, blocks, crop_rows, space, narrow)
    with open(files[1], "wb") as f:
        f.write(data)
    count = sum(z - a + 1 for a, z in ranges)
    print(f"{files[1]}: height {height}, {len(ranges)} ranges, {count} characters, {len(data)} bytes")


if __name__ == "__main__":
    main(sys.argv)
