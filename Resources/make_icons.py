#!/usr/bin/env python3
"""Draws the tool's nine icons and writes them as PNG files beside this script.

The pictures are computed pixel by pixel with 4 x 4 supersampling, using the standard library only, so the
files can be rebuilt anywhere: python3 Resources/make_icons.py. The output is deterministic; the panels also
compile the same files in as Qt resources (vomex_icons.qrc).
"""

import math
import os
import struct
import zlib

SAMPLES = 4


def write_png(path, width, height, pixels):
    """pixels: rows of (r, g, b, a) tuples with components 0..255."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for r, g, b, a in row:
            raw.extend((r, g, b, a))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def render(size, shade):
    """shade(x, y) gives (r, g, b, a) floats 0..1 at a point of the unit square, or None for transparent."""
    pixels = []
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = (px + (sx + 0.5) / SAMPLES) / size
                    y = (py + (sy + 0.5) / SAMPLES) / size
                    c = shade(x, y)
                    if c is None:
                        continue
                    r, g, b, a = c
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            n = SAMPLES * SAMPLES
            alpha = acc[3] / n
            if alpha <= 0.0:
                row.append((0, 0, 0, 0))
                continue
            row.append(tuple(clamp8(acc[i] / acc[3]) for i in range(3)) + (clamp8(alpha),))
        pixels.append(row)
    return pixels


def clamp8(v):
    return max(0, min(255, int(round(v * 255.0))))


def mix(c1, c2, t):
    return tuple(a + (b - a) * t for a, b in zip(c1, c2))


LIGHT = (-0.45, -0.55, 0.70)
_l = math.sqrt(sum(v * v for v in LIGHT))
LIGHT = tuple(v / _l for v in LIGHT)


def lit(colour, normal):
    """Diffuse and specular shading of an RGB colour for a unit normal (y grows downwards)."""
    d = max(0.0, sum(n * l for n, l in zip(normal, LIGHT)))
    h = (LIGHT[0], LIGHT[1], LIGHT[2] + 1.0)
    hl = math.sqrt(sum(v * v for v in h))
    s = max(0.0, sum(n * v / hl for n, v in zip(normal, h))) ** 24
    base = tuple(c * (0.28 + 0.72 * d) for c in colour)
    return tuple(min(1.0, b + 0.55 * s) for b in base)


def sphere_shade(cx, cy, r, colour_at=None, colour=(0.20, 0.45, 0.95)):
    def shade(x, y):
        dx, dy = (x - cx) / r, (y - cy) / r
        d2 = dx * dx + dy * dy
        if d2 > 1.0:
            return None
        n = (dx, dy, math.sqrt(1.0 - d2))
        c = colour_at(x, y) if colour_at else colour
        edge = 1.0 - math.sqrt(d2)
        rgb = lit(c, n)
        if edge < 0.06:  # a thin dark rim keeps the ball readable on light and dark backgrounds
            rgb = mix(rgb, (0.05, 0.05, 0.15), 0.6)
        return rgb + (1.0,)

    return shade


def field_shade(field, threshold, colour, rim=(0.10, 0.10, 0.20)):
    """Shades the region where field(x, y) >= threshold as a raised surface."""

    def shade(x, y):
        f = field(x, y)
        if f < threshold:
            return None
        e = 1e-3
        gx = (field(x + e, y) - field(x - e, y)) / (2 * e)
        gy = (field(x, y + e) - field(x, y - e)) / (2 * e)
        height = math.sqrt(max(0.0, f - threshold))
        k = 0.05 / (height + 0.05)
        n = (-gx * k * 0.15, -gy * k * 0.15, 1.0)
        nl = math.sqrt(sum(v * v for v in n))
        n = tuple(v / nl for v in n)
        rgb = lit(colour, n)
        if f - threshold < 0.03 * threshold:
            rgb = mix(rgb, rim, 0.6)
        return rgb + (1.0,)

    return shade


def sphere_icon():
    return sphere_shade(0.5, 0.5, 0.44)


def convolution_icon():
    # Three points on a diagonal, each spreading a Gaussian; the surface is where their sum crosses a level.
    points = [(0.24, 0.70), (0.50, 0.48), (0.76, 0.28)]

    def field(x, y):
        return sum(math.exp(-((x - px) ** 2 + (y - py) ** 2) / 0.03) for px, py in points)

    body = field_shade(field, 0.5, (0.95, 0.55, 0.15))

    def shade(x, y):
        for px, py in points:
            if (x - px) ** 2 + (y - py) ** 2 < 0.045 ** 2:
                return (0.35, 0.10, 0.0, 1.0)
        return body(x, y)

    return shade


def rbf_icon():
    # A smooth closed surface through a handful of given points, which are drawn as dark dots on its outline.
    def radius(theta):
        return 0.34 * (1.0 + 0.16 * math.sin(3 * theta + 0.4) + 0.06 * math.cos(5 * theta))

    cx, cy = 0.5, 0.52
    dots = []
    for k in range(5):
        t = 2 * math.pi * k / 5 + 0.3
        r = radius(t)
        dots.append((cx + r * math.cos(t), cy + r * math.sin(t)))

    def shade(x, y):
        for px, py in dots:
            if (x - px) ** 2 + (y - py) ** 2 < 0.055 ** 2:
                return (0.75, 0.05, 0.05, 1.0)
        dx, dy = x - cx, y - cy
        d = math.hypot(dx, dy)
        r = radius(math.atan2(dy, dx))
        if d > r:
            return None
        u = d / r
        n = (dx / (r + 1e-9) * 0.9, dy / (r + 1e-9) * 0.9, math.sqrt(max(0.0, 1.0 - 0.81 * u * u)))
        nl = math.sqrt(sum(v * v for v in n))
        rgb = lit((0.25, 0.75, 0.35), tuple(v / nl for v in n))
        if u > 0.93:
            rgb = mix(rgb, (0.05, 0.2, 0.05), 0.6)
        return rgb + (1.0,)

    return shade


def block_icon():
    # An isometric cube: top face light, left face middle, right face dark.
    s = 0.40
    cx, cy = 0.5, 0.5
    c30, s30 = math.cos(math.pi / 6), math.sin(math.pi / 6)
    top = (cx, cy - s)
    centre = (cx, cy)
    left = (cx - s * c30, cy - s * s30)
    right = (cx + s * c30, cy - s * s30)
    bottom = (cx, cy + s)
    bottom_left = (cx - s * c30, cy + s * s30)
    bottom_right = (cx + s * c30, cy + s * s30)
    faces = [
        ([top, right, centre, left], (0.98, 0.86, 0.45)),
        ([left, centre, bottom, bottom_left], (0.85, 0.62, 0.18)),
        ([centre, right, bottom_right, bottom], (0.58, 0.38, 0.08)),
    ]

    def inside(poly, x, y):
        sign = 0
        for i in range(len(poly)):
            (x1, y1), (x2, y2) = poly[i], poly[(i + 1) % len(poly)]
            c = (x2 - x1) * (y - y1) - (y2 - y1) * (x - x1)
            if c != 0:
                if sign == 0:
                    sign = 1 if c > 0 else -1
                elif (c > 0) != (sign > 0):
                    return False
        return True

    def edge_distance(poly, x, y):
        best = 1.0
        for i in range(len(poly)):
            (x1, y1), (x2, y2) = poly[i], poly[(i + 1) % len(poly)]
            vx, vy = x2 - x1, y2 - y1
            t = max(0.0, min(1.0, ((x - x1) * vx + (y - y1) * vy) / (vx * vx + vy * vy)))
            best = min(best, math.hypot(x - x1 - t * vx, y - y1 - t * vy))
        return best

    def shade(x, y):
        for poly, colour in faces:
            if inside(poly, x, y):
                if edge_distance(poly, x, y) < 0.022:
                    return (0.25, 0.15, 0.02, 1.0)
                return colour + (1.0,)
        return None

    return shade


def union_icon():
    # Two overlapping discs joined into one filled outline.
    a, b, r = (0.36, 0.50), (0.64, 0.50), 0.27

    def shade(x, y):
        da = math.hypot(x - a[0], y - a[1])
        db = math.hypot(x - b[0], y - b[1])
        d = min(da, db)
        if d > r:
            return None
        if d > r - 0.05:
            return (0.10, 0.10, 0.35, 1.0)
        if da <= r and db <= r:  # the shared part, a shade darker so both discs stay visible
            return (0.45, 0.35, 0.90, 1.0)
        return (0.62, 0.55, 1.00, 1.0)

    return shade


def rounded_square(colour_at, margin=0.12, corner=0.14, border=0.05):
    def shade(x, y):
        lo, hi = margin, 1.0 - margin
        qx = max(lo + corner - x, 0.0, x - (hi - corner))
        qy = max(lo + corner - y, 0.0, y - (hi - corner))
        d = math.hypot(qx, qy) - corner
        if d > 0.0:
            return None
        if d > -border:
            return (0.15, 0.15, 0.15, 1.0)
        return colour_at(x, y) + (1.0,)

    return shade


def colour_icon():
    # A plain swatch split into the three primaries and a mix, standing for a texture of one colour.
    def colour_at(x, y):
        if y < 0.5:
            return (0.90, 0.15, 0.15) if x < 0.5 else (0.15, 0.70, 0.20)
        return (0.15, 0.35, 0.95) if x < 0.5 else (0.98, 0.85, 0.10)

    return rounded_square(colour_at)


def _lattice(seed):
    values = []
    state = seed
    for _ in range(64 * 64):
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        values.append(state / 0x7FFFFFFF)
    return values


_TABLE = _lattice(20240611)


def value_noise(x, y):
    ix, iy = int(math.floor(x)), int(math.floor(y))
    fx, fy = x - ix, y - iy
    sx, sy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)

    def at(i, j):
        return _TABLE[(i & 63) + 64 * (j & 63)]

    top = at(ix, iy) + (at(ix + 1, iy) - at(ix, iy)) * sx
    bottom = at(ix, iy + 1) + (at(ix + 1, iy + 1) - at(ix, iy + 1)) * sx
    return top + (bottom - top) * sy


def turbulence(x, y):
    total, f = 0.0, 4.0
    while f <= 32.0:
        total += abs(value_noise(x * f, y * f) - 0.5) / f
        f *= 2.0
    return total


def marble(c1, c2, x, y):
    v = 0.5 + 0.5 * math.cos(9.0 * (x + 0.6 * y) + 14.0 * turbulence(x, y))
    return mix(c1, c2, v)


def perlin_noise_icon():
    return rounded_square(lambda x, y: marble((0.10, 0.15, 0.85), (0.98, 0.92, 0.25), x, y))


def tool_icon(disabled):
    # A ball of surfels painted with a marble texture: what the tool does to an object.
    def colour_at(x, y):
        c = marble((0.85, 0.12, 0.10), (0.15, 0.75, 0.25), x, y)
        if disabled:
            g = 0.30 * c[0] + 0.59 * c[1] + 0.11 * c[2]
            return mix((g, g, g), (0.80, 0.80, 0.80), 0.45)
        return c

    ball = sphere_shade(0.5, 0.5, 0.44, colour_at)

    def shade(x, y):
        c = ball(x, y)
        if c is None:
            return None
        if disabled:
            return c[:3] + (0.75,)
        return c

    return shade


ICONS = [
    ("VomexSphereIcon.png", 24, sphere_icon),
    ("VomexConvolutionIcon.png", 24, convolution_icon),
    ("VomexRbfIcon.png", 24, rbf_icon),
    ("VomexBlockIcon.png", 24, block_icon),
    ("VomexUnionIcon.png", 24, union_icon),
    ("VomexColorIcon.png", 24, colour_icon),
    ("VomexPerlinNoiseIcon.png", 24, perlin_noise_icon),
    ("VomexToolIcon.png", 32, lambda: tool_icon(False)),
    ("VomexToolIcon_disabled.png", 32, lambda: tool_icon(True)),
]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for name, size, make in ICONS:
        write_png(os.path.join(here, name), size, size, render(size, make()))


if __name__ == "__main__":
    main()
