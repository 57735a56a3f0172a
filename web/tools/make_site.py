#!/usr/bin/env python3
"""Puts the browser build together as a static site: the page, the program's three files, the web
app manifest with icons drawn here from the game's own shapes and colours, the build's file list
and the service worker that keeps this build's files for offline starts.

    make_site.py --program DIR --page DIR --out DIR
"""
import argparse
import gzip
import hashlib
import json
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

PROGRAM_FILES = ["convoy.js", "convoy.wasm", "convoy.data"]
ICON_SIZES = [180, 192, 512]
# A maskable icon is cut to a circle (or a squircle) as small as 80 % of its width: the scene is
# drawn smaller so that the sun and the cars' wheels stay inside that circle, the sky, meadow and
# road running on to the edges.
MASKABLE_SIZE = 512
MASKABLE_ZOOM = 0.78

# The game's palette (the start menu's sky, meadow and road; the buttons' colours).
SKY = (0x7C, 0xC6, 0xFF)
SKY_HIGH = (0x3A, 0x86, 0xFF)
MEADOW = (0x7F, 0xD3, 0x6B)
ROAD = (0x5A, 0x5F, 0x73)
WHITE = (0xFF, 0xFF, 0xFF)
INK = (0x2B, 0x2D, 0x42)
BERRY = (0xEF, 0x47, 0x6F)
BERRY_DARK = (0xB0, 0x22, 0x4A)
SUN = (0xFF, 0xB7, 0x03)
LEAF = (0x43, 0xC4, 0x63)
LEAF_DARK = (0x23, 0x8A, 0x3D)
GLASS = (0xCF, 0xE8, 0xFF)
HORIZON = 0.50


def rounded_box(px, py, cx, cy, half_w, half_h, radius):
    """Signed distance to a rounded rectangle (negative inside)."""
    qx = abs(px - cx) - half_w + radius
    qy = abs(py - cy) - half_h + radius
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - radius


def convex_polygon(px, py, points):
    """Signed distance to a convex polygon given clockwise in image coordinates (y down)."""
    inside = True
    best = float("inf")
    n = len(points)
    for i in range(n):
        ax, ay = points[i]
        bx, by = points[(i + 1) % n]
        ex, ey = bx - ax, by - ay
        wx, wy = px - ax, py - ay
        t = max(0.0, min(1.0, (wx * ex + wy * ey) / (ex * ex + ey * ey)))
        dx, dy = wx - ex * t, wy - ey * t
        best = min(best, math.hypot(dx, dy))
        if ex * wy - ey * wx < 0:
            inside = False
    return -best if inside else best


def road_x(y, offset):
    """Where a line across the road at `offset` (-1 left edge, +1 right edge) is at height y."""
    t = (y - HORIZON) / (1.0 - HORIZON)
    half = 0.035 + t * 0.36
    return 0.5 + offset * half


def car_shapes(cx, cy, scale, body, roof):
    """A car seen from behind, as (distance function, colour) pairs, back to front."""
    s = scale
    return [
        (lambda x, y: rounded_box(x, y, cx - 0.16 * s, cy + 0.075 * s, 0.045 * s, 0.05 * s, 0.02 * s), INK),
        (lambda x, y: rounded_box(x, y, cx + 0.16 * s, cy + 0.075 * s, 0.045 * s, 0.05 * s, 0.02 * s), INK),
        (lambda x, y: rounded_box(x, y, cx, cy - 0.075 * s, 0.135 * s, 0.075 * s, 0.05 * s), roof),
        (lambda x, y: rounded_box(x, y, cx, cy - 0.07 * s, 0.105 * s, 0.05 * s, 0.03 * s), GLASS),
        (lambda x, y: rounded_box(x, y, cx, cy + 0.03 * s, 0.2 * s, 0.07 * s, 0.04 * s), body),
        (lambda x, y: rounded_box(x, y, cx - 0.13 * s, cy + 0.02 * s, 0.035 * s, 0.02 * s, 0.02 * s), SUN),
        (lambda x, y: rounded_box(x, y, cx + 0.13 * s, cy + 0.02 * s, 0.035 * s, 0.02 * s, 0.02 * s), SUN),
    ]


def scene():
    shapes = [(lambda x, y: math.hypot(x - 0.76, y - 0.2) - 0.085, SUN)]
    bottom = 1.0 / MASKABLE_ZOOM  # the road runs on past the bottom edge of a zoomed-out icon
    road = [(road_x(HORIZON, -1), HORIZON), (road_x(HORIZON, 1), HORIZON), (road_x(bottom, 1), bottom),
            (road_x(bottom, -1), bottom)]
    shapes.append((lambda x, y: convex_polygon(x, y, road), ROAD))
    for start, end in [(0.53, 0.58), (0.63, 0.72), (0.80, 0.94)]:
        stripe = [(road_x(start, -0.05), start), (road_x(start, 0.05), start), (road_x(end, 0.05), end), (road_x(end, -0.05), end)]
        shapes.append((lambda x, y, p=stripe: convex_polygon(x, y, p), WHITE))
    shapes += car_shapes(0.5, 0.57, 0.42, LEAF, LEAF_DARK)
    shapes += car_shapes(0.5, 0.74, 1.0, BERRY, BERRY_DARK)
    return shapes


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def draw_icon(size, zoom=1.0):
    return png(size, size, icon_pixels(size, zoom))


def icon_pixels(size, zoom=1.0):
    """The icon's rows as PNG scanlines (a filter byte, then RGB), the scene at `zoom` about its centre."""
    shapes = scene()
    pixel = 1.0 / (size * zoom)
    block = 16
    # The shapes' distances are true distances, so a shape farther from a block's centre than half
    # the block's diagonal (and a pixel) touches none of its pixels and is not asked again there.
    reach = block * pixel * math.sqrt(2) / 2 + pixel
    near = {}
    for bj in range(0, size, block):
        for bi in range(0, size, block):
            cx = 0.5 + ((bi + block / 2) / size - 0.5) / zoom
            cy = 0.5 + ((bj + block / 2) / size - 0.5) / zoom
            near[bi, bj] = [(d, fill) for d, fill in shapes if d(cx, cy) < reach]
    rows = []
    for j in range(size):
        y = 0.5 + ((j + 0.5) / size - 0.5) / zoom
        sky = mix(SKY_HIGH, SKY, min(1.0, max(0.0, y / HORIZON)))
        row = bytearray([0])  # PNG filter: none
        for i in range(size):
            x = 0.5 + ((i + 0.5) / size - 0.5) / zoom
            colour = sky if y < HORIZON else MEADOW
            for distance, fill in near[i - i % block, j - j % block]:
                d = distance(x, y)
                if d < pixel:
                    coverage = min(1.0, max(0.0, 0.5 - d / pixel))
                    colour = mix(colour, fill, coverage)
            row += bytes(int(round(c)) for c in colour)
        rows.append(bytes(row))
    return b"".join(rows)


def png(width, height, raw):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


# What the install prompt says under each screenshot (web/page/screenshots/, taken from the game).
SCREENSHOT_LABELS = {"start.png": "The start menu: tap PLAY", "level.png": "Steer your convoy down the road"}


def manifest(screenshot_dir):
    return {
        "id": "./",
        "name": "Convoy",
        "short_name": "Convoy",
        "description": "Steer your car, grow a convoy, bring the passengers home.",
        "start_url": "./",
        "scope": "./",
        "display": "fullscreen",
        "orientation": "portrait",
        "background_color": "#7cc6ff",
        "theme_color": "#3a86ff",
        "icons": [
            {"src": "icons/icon-192.png", "sizes": "192x192", "type": "image/png", "purpose": "any"},
            {"src": "icons/icon-512.png", "sizes": "512x512", "type": "image/png", "purpose": "any"},
            {"src": f"icons/maskable-{MASKABLE_SIZE}.png", "sizes": f"{MASKABLE_SIZE}x{MASKABLE_SIZE}",
             "type": "image/png", "purpose": "maskable"},
        ],
        "screenshots": [
            {"src": f"screenshots/{name}", "sizes": "{}x{}".format(*png_size(os.path.join(screenshot_dir, name))),
             "type": "image/png", "form_factor": "narrow", "label": SCREENSHOT_LABELS.get(name, "Convoy")}
            for name in sorted(os.listdir(screenshot_dir)) if name.endswith(".png")
        ],
    }


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    return struct.unpack(">II", head[16:24])


def write(path, data):
    mode = "wb" if isinstance(data, bytes) else "w"
    with open(path, mode) as f:
        f.write(data)


def compressed_copies(path):
    """Writes path.br and path.gz beside a file, for hosts that send a ready copy in an encoding the
    browser takes."""
    with open(path, "rb") as f:
        data = f.read()
    write(path + ".gz", gzip.compress(data, 9, mtime=0))
    try:
        subprocess.run(["brotli", "--quality=11", "--force", "--output=" + path + ".br", path], check=True)
    except FileNotFoundError:
        sys.exit("make_site: the brotli program is missing (apt-get install brotli)")


def digest_of(paths_by_name):
    digest = hashlib.sha256()
    for name in sorted(paths_by_name):
        digest.update(name.encode() + b"\0")
        with open(paths_by_name[name], "rb") as f:
            digest.update(f.read())
    return digest.hexdigest()[:16]


def stamp(text, build, sizes, files):
    return (text.replace("@BUILD@", build).replace("@SIZES@", json.dumps(sizes, sort_keys=True))
            .replace("@FILES@", json.dumps(files)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True, help="the folder holding convoy.js, convoy.wasm and convoy.data")
    parser.add_argument("--page", required=True, help="the page's sources (index.html, sw.js)")
    parser.add_argument("--out", required=True, help="the site folder to write (replaced as a whole)")
    args = parser.parse_args()

    for name in PROGRAM_FILES:
        if not os.path.isfile(os.path.join(args.program, name)):
            sys.exit(f"make_site: {os.path.join(args.program, name)} is missing; build the web version first")

    out = os.path.abspath(args.out)
    if os.path.exists(out) and not os.path.isdir(out):
        sys.exit(f"make_site: {out} is a file, not a folder")
    if os.path.isdir(out) and os.listdir(out) and not os.path.isfile(os.path.join(out, "build.json")):
        sys.exit(f"make_site: {out} holds other files; name an empty folder or an earlier Convoy site")
    parent = os.path.dirname(out)
    os.makedirs(parent, exist_ok=True)
    # Built beside the target and moved over it, so a server never sees half a site.
    stage = tempfile.mkdtemp(prefix=".site-", dir=parent)
    try:
        os.makedirs(os.path.join(stage, "icons"))
        for size in ICON_SIZES:
            write(os.path.join(stage, "icons", f"icon-{size}.png"), draw_icon(size))
        write(os.path.join(stage, "icons", f"maskable-{MASKABLE_SIZE}.png"), draw_icon(MASKABLE_SIZE, MASKABLE_ZOOM))
        screenshots = os.path.join(args.page, "screenshots")
        os.makedirs(os.path.join(stage, "screenshots"))
        for name in sorted(os.listdir(screenshots)):
            shutil.copyfile(os.path.join(screenshots, name), os.path.join(stage, "screenshots", name))
        write(os.path.join(stage, "manifest.webmanifest"), json.dumps(manifest(screenshots), indent=2) + "\n")

        # One build is one folder: a page that started with a build's page fetches that build's
        # program and nothing else, whatever is put on the server meanwhile.
        sources = {f"program/{name}": os.path.join(args.program, name) for name in PROGRAM_FILES}
        sources.update({f"page/{name}": os.path.join(args.page, name) for name in ["index.html", "sw.js"]})
        sources.update({os.path.relpath(os.path.join(d, f), stage): os.path.join(d, f)
                        for d, _, fs in os.walk(stage) for f in fs})
        build = digest_of(sources)
        folder = f"builds/{build}"
        os.makedirs(os.path.join(stage, folder))
        for name in PROGRAM_FILES:
            shutil.copyfile(os.path.join(args.program, name), os.path.join(stage, folder, name))
            compressed_copies(os.path.join(stage, folder, name))
        sizes = {name: os.path.getsize(os.path.join(stage, folder, name)) for name in PROGRAM_FILES}
        write(os.path.join(stage, "build.json"), json.dumps({"build": build, "files": sizes}, indent=2) + "\n")

        # What the service worker keeps for offline starts: the page and this build's program. An
        # installed app's icons are the browser's to keep.
        cached = ["./"] + [f"{folder}/{name}" for name in PROGRAM_FILES]
        with open(os.path.join(args.page, "index.html")) as f:
            write(os.path.join(stage, "index.html"), stamp(f.read(), build, sizes, cached))
        with open(os.path.join(args.page, "sw.js")) as f:
            write(os.path.join(stage, "sw.js"), stamp(f.read(), build, sizes, cached))
        for name in ["index.html", "sw.js"]:
            compressed_copies(os.path.join(stage, name))

        # The build before stays one more build: a page that loaded it a moment ago still gets
        # its files.
        previous = previous_build(out)
        if previous and previous != build:
            shutil.copytree(os.path.join(out, "builds", previous), os.path.join(stage, "builds", previous))

        if os.path.isdir(out):
            old = out + ".old"
            shutil.rmtree(old, ignore_errors=True)
            os.rename(out, old)
            os.rename(stage, out)
            shutil.rmtree(old, ignore_errors=True)
        else:
            os.rename(stage, out)
    except BaseException:
        shutil.rmtree(stage, ignore_errors=True)
        raise
    print(out)


def previous_build(out):
    try:
        with open(os.path.join(out, "build.json")) as f:
            build = json.load(f).get("build")
    except (OSError, ValueError, AttributeError):
        return None
    ok = isinstance(build, str) and all(c in "0123456789abcdef" for c in build) and len(build) == 16
    return build if ok and os.path.isdir(os.path.join(out, "builds", build)) else None


if __name__ == "__main__":
    main()
