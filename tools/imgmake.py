#!/usr/bin/env python3
"""Image maker: pictures drawn as text, one character per pixel, turned into the 16-bit BMP files
the firmware reads, or into run-length data compiled into the firmware.

Picture text:
    '#'  lit pixel (dark on the LCD)
    '.'  background pixel
    '_'  transparent pixel (transparent images only: the screen shows through)
    lines starting with ';' are comments, blank lines are ignored;
    a line starting with '=' starts a new frame (the rest of the line names it).
All lines of a frame have the same length. Several frames are joined side by side (icon strips).

Usage:
    imgmake.py bmp [--transparent] PICTURE.txt OUT.bmp
        opaque 5-6-5 image (lit = black, background = white), or with --transparent a 1-5-5-5 image
        with an alpha bit (lit = opaque white, background = opaque black, '_' = alpha 0: this is how
        the firmware reads the two forms)
    imgmake.py rle PICTURE.txt OUT.h NAME
        a C++ header with `constexpr uint8_t NAME[]`: runs of (byte & 0x7F) pixels, row by row,
        lit when bit 7 is set
    imgmake.py show IMAGE.bmp
        prints a 16-bit BMP file back as picture text (to review a file)
"""
import struct
import sys


def read_frames(path):
    frames, cur = [], None
    with open(path, encoding="utf-8") as f:
        for n, line in enumerate(f, 1):
            line = line.rstrip("\r\n")
            if line.startswith(";") or not line.strip():
                continue
            if line.startswith("="):
                cur = []
                frames.append(cur)
                continue
            if cur is None:
                cur = []
                frames.append(cur)
            bad = set(line) - set("#._")
            if bad:
                sys.exit(f"{path}:{n}: unexpected characters {''.join(sorted(bad))!r}")
            if cur and len(line) != len(cur[0]):
                sys.exit(f"{path}:{n}: line is {len(line)} pixels wide, the frame {len(cur[0])}")
            cur.append(line)
    frames = [f for f in frames if f]
    if not frames:
        sys.exit(f"{path}: no picture")
    h, w = len(frames[0]), len(frames[0][0])
    for f in frames:
        if len(f) != h or len(f[0]) != w:
            sys.exit(f"{path}: frames differ in size ({w}x{h} and {len(f[0])}x{len(f)})")
    return frames


def join(frames):
    """Frames side by side: one picture."""
    return ["".join(f[y] for f in frames) for y in range(len(frames[0]))]


def bmp(rows, transparent):
    w, h = len(rows[0]), len(rows)
    if transparent:
        masks = (0x7C00, 0x03E0, 0x001F, 0x8000)
        value = {"#": 0xFFFF, ".": 0x8000, "_": 0x0000}
    else:
        masks = (0xF800, 0x07E0, 0x001F, 0x0000)
        value = {"#": 0x0000, ".": 0xFFFF}
    pixels = bytearray()
    for row in reversed(rows):  # bottom row first
        for ch in row:
            if ch not in value:
                sys.exit("a transparent pixel '_' needs --transparent")
            pixels += struct.pack("<H", value[ch])
        if w % 2:
            pixels += b"\0\0"
    header_len = 108  # the version-4 info header: carries the alpha mask
    offset = 14 + header_len
    info = struct.pack("<IiiHHIIiiII", header_len, w, h, 1, 16, 3, len(pixels), 2835, 2835, 0, 0)
    info += struct.pack("<IIII", *masks) + struct.pack("<I", 0x73524742) + bytes(36) + bytes(12)
    assert len(info) == header_len
    return b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset) + info + bytes(pixels)


def rle(rows):
    out = []
    for lit, n in runs("".join(rows)):
        while n:
            k = min(n, 127)
            out.append((0x80 if lit else 0) | k)
            n -= k
    return out


def runs(text):
    i = 0
    while i < len(text):
        j = i
        while j < len(text) and text[j] == text[i]:
            j += 1
        yield text[i] == "#", j - i
        i = j


def show(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:2] != b"BM":
        sys.exit(f"{path}: not a BMP file")
    offset, = struct.unpack_from("<I", data, 10)
    w, h = struct.unpack_from("<ii", data, 18)
    bpp, comp = struct.unpack_from("<HI", data, 28)
    if bpp != 16:
        sys.exit(f"{path}: {bpp} bits per pixel, not 16")
    transparent = comp == 3 and struct.unpack_from("<IIII", data, 54) == (0x7C00, 0x3E0, 0x1F, 0x8000)
    stride = w * 2 + (w % 2) * 2
    for y in range(h - 1, -1, -1):
        row = ""
        for x in range(w):
            px, = struct.unpack_from("<H", data, offset + y * stride + 2 * x)
            if transparent:
                row += "_" if not px & 0x8000 else ("." if not px & 0x7FFF else "#")
            else:
                row += "." if px & 0x8410 == 0x8410 else "#"
        print(row)


def main(argv):
    if len(argv) >= 2 and argv[1] == "show" and len(argv) == 3:
        show(argv[2])
    elif len(argv) >= 2 and argv[1] == "bmp":
        args = argv[2:]
        transparent = "--transparent" in args
        args = [a for a in args if a != "--transparent"]
        if len(args) != 2:
            sys.exit(__doc__)
        with open(args[1], "wb") as f:
            f.write(bmp(join(read_frames(args[0])), transparent))
    elif len(argv) == 5 and argv[1] == "rle":
        rows = join(read_frames(argv[2]))
        data = rle(rows)
        lines = [", ".join(f"0x{b:02x}" for b in data[i:i + 12]) + "," for i in range(0, len(data), 12)]
        with open(argv[3], "w") as f:
            f.write(f"// Generated by tools/imgmake.py from tools/art/{argv[2].split('/')[-1]}: do not edit.\n")
            f.write(f"// A {len(rows[0])}x{len(rows)} picture as {len(data)} run-length bytes.\n")
            f.write("#pragma once\n#include <cstdint>\n\n")
            f.write("// clang-format off\n")
            f.write(f"constexpr uint8_t {argv[4]}[] = {{\n")
            f.write("".join(f"    {line}\n" for line in lines))
            f.write("};\n// clang-format on\n")
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
