#!/usr/bin/env python3
"""Draws the program's mark and writes it in the forms the packages use:

  app/qt/orsa-updater.svg             the Linux desktop entry's and AppStream's icon
  resources/windows/orsa-updater.ico  both Windows programs and the installer (16 to 256 pixels)

The mark is a few shapes on a 64-unit square, drawn here once for both. Run it after changing
them: scripts/make-icon.py (Python 3, standard library only)."""

import pathlib
import struct
import zlib

ROOT = pathlib.Path(__file__).resolve().parent.parent
UNITS = 64
ICON_SIZES = (16, 32, 48, 256)
SAMPLES = 4  # per pixel and axis, for smooth edges

# (kind, colour, geometry): a rounded rectangle (x, y, width, height, corner radius) or a
# triangle (three points), in drawing order.
SHAPES = (
    ("rect", "#2b3a4a", (6, 10, 52, 44, 6)),
    ("rect", "#e8eef3", (12, 16, 40, 32, 3)),
    ("triangle", "#111111", ((22, 22), (22, 42), (40, 32))),
    ("rect", "#3c8d4a", (16, 44, 32, 3, 0)),
)


def svg():
    parts = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{UNITS}" height="{UNITS}" '
             f'viewBox="0 0 {UNITS} {UNITS}">']
    for kind, colour, shape in SHAPES:
        if kind == "rect":
            x, y, w, h, r = shape
            corner = f' rx="{r}"' if r else ""
            parts.append(f'  <rect x="{x}" y="{y}" width="{w}" height="{h}"{corner} fill="{colour}"/>')
        else:
            (ax, ay), (bx, by), (cx, cy) = shape
            parts.append(f'  <path d="M{ax} {ay} L{bx} {by} L{cx} {cy} Z" fill="{colour}"/>')
    parts.append("</svg>")
    return "\n".join(parts) + "\n"


def inside(kind, shape, x, y):
    if kind == "rect":
        rx, ry, w, h, r = shape
        if not (rx <= x < rx + w and ry <= y < ry + h):
            return False
        # Outside a corner's quarter circle.
        cx = min(max(x, rx + r), rx + w - r)
        cy = min(max(y, ry + r), ry + h - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    (ax, ay), (bx, by), (cx, cy) = shape
    edges = ((bx - ax) * (y - ay) - (by - ay) * (x - ax),
             (cx - bx) * (y - by) - (cy - by) * (x - bx),
             (ax - cx) * (y - cy) - (ay - cy) * (x - cx))
    return all(e >= 0 for e in edges) or all(e <= 0 for e in edges)


def rgba(size):
    """The mark at `size` pixels: rows of premultiplied-free RGBA bytes, top row first."""
    colours = [tuple(int(c[i:i + 2], 16) for i in (1, 3, 5)) for _, c, _ in SHAPES]
    rows = []
    for py in range(size):
        row = bytearray()
        for px in range(size):
            total = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = (px + (sx + 0.5) / SAMPLES) * UNITS / size
                    y = (py + (sy + 0.5) / SAMPLES) * UNITS / size
                    hit = None
                    for index, (kind, _, shape) in enumerate(SHAPES):
                        if inside(kind, shape, x, y):
                            hit = colours[index]
                    if hit:
                        for i in range(3):
                            total[i] += hit[i]
                        total[3] += 1
            covered = total[3]
            alpha = round(255 * covered / SAMPLES ** 2)
            row += bytes(round(total[i] / covered) if covered else 0 for i in range(3))
            row.append(alpha)
        rows.append(bytes(row))
    return rows


def png(size):
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    raw = b"".join(b"\0" + row for row in rgba(size))
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def dib(size):
    """An icon image as Windows has always read them: 32-bit BGRA rows, bottom row first, then
    the 1-bit transparency mask (unused under an alpha channel, but required)."""
    rows = rgba(size)
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(bytes(row[i + c] for i in range(0, len(row), 4) for c in (2, 1, 0, 3))
                      for row in reversed(rows))
    mask_row = ((size + 31) // 32) * 4
    return header + pixels + bytes(mask_row * size)


def ico():
    # PNG only for the largest, where it saves most; the small sizes as bitmaps, which every
    # version of Windows and Wine reads.
    images = [png(size) if size >= 256 else dib(size) for size in ICON_SIZES]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in zip(ICON_SIZES, images):
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    return out + b"".join(images)


def main():
    (ROOT / "app/qt/orsa-updater.svg").write_text(svg())
    (ROOT / "resources/windows/orsa-updater.ico").write_bytes(ico())


if __name__ == "__main__":
    main()
