#!/usr/bin/env python3
"""Takes the screenshot for a software centre: the built program at scale 2
on its own Xvfb under openbox, the main window and its About box with their
frames on a plain desktop, as a PNG file.

    python3 tools/make-screenshots.py [EXECUTABLE] [OUTPUT_DIR]
    # defaults: build/Varnholt, packaging/screenshots (main.png)

Needs Xvfb, openbox, xdotool, xprop and xwd (scripts/setup test installs
them); the PNG is written with the standard library. After a change to the
windows, run it again and commit the pictures.
"""

import os
import struct
import subprocess
import sys
import tempfile
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, ".."))
PATIENCE = 60  # seconds for any one thing to appear
SCALE = 2  # as on a HiDPI desktop; software centres show pictures this size
MARGIN = 24 * SCALE  # of desktop around the windows
DESKTOP = bytes((0x3a, 0x6e, 0xa5))  # the plain desktop's colour


def wait_for(what, check):
    deadline = time.monotonic() + PATIENCE
    while time.monotonic() < deadline:
        value = check()
        if value:
            return value
        time.sleep(0.1)
    sys.exit(f"make-screenshots: gave up waiting for {what}")


def run(env, *args):
    return subprocess.run(args, env=env, capture_output=True, text=True).stdout


def root_pixels(env):
    """The whole screen as (width, height, rows of RGB bytes), from xwd."""
    data = subprocess.run(["xwd", "-root", "-silent"], env=env, capture_output=True,
                          check=True).stdout
    h = struct.unpack(">25I", data[:100])
    header_size, width, height = h[0], h[4], h[5]
    byte_order, bits_per_pixel, bytes_per_line, ncolors = h[7], h[11], h[12], h[19]
    if bits_per_pixel not in (24, 32):
        sys.exit(f"make-screenshots: xwd gave {bits_per_pixel} bits per pixel")
    step = bits_per_pixel // 8
    pixels = data[header_size + 12 * ncolors:]
    rows = []
    for y in range(height):
        line = pixels[y * bytes_per_line:y * bytes_per_line + step * width]
        row = bytearray(3 * width)
        # Blue, green, red in the low three bytes of each pixel.
        low = (2, 1, 0) if byte_order == 0 else (step - 3, step - 2, step - 1)
        for c in range(3):
            row[c::3] = line[low[c]::step]
        rows.append(bytes(row))
    return width, height, rows


def write_png(path, rows):
    width, height = len(rows[0]) // 3, len(rows)

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    raw = b"".join(b"\0" + row for row in rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def framed(env, window):
    """The window's frame on the screen: x, y, width, height."""
    info = dict(line.strip().split(": ", 1) for line in
                run(env, "xwininfo", "-id", window).splitlines() if ": " in line)
    x, y = int(info["Absolute upper-left X"]), int(info["Absolute upper-left Y"])
    w, h = int(info["Width"]), int(info["Height"])
    extents = run(env, "xprop", "-id", window, "_NET_FRAME_EXTENTS").split("=")
    left, right, top, bottom = (int(v) for v in extents[1].split(",")) if len(extents) == 2 else (0,) * 4
    return x - left, y - top, w + left + right, h + top + bottom


def shoot(env, windows, path):
    """The windows' frames and a margin of desktop around them. Taken once the
    main window has finished drawing (two looks in a row agree) and the rest
    have had a moment: the About box's background keeps changing."""
    frames = [framed(env, w) for w in windows]

    def settled():
        x, y, w, h = frames[0]
        shot = [row[3 * x:3 * (x + w)] for row in root_pixels(env)[2][y:y + h]]
        if settled.last == shot:
            return shot
        settled.last = shot
        return None

    settled.last = None
    wait_for("the windows to settle", settled)
    time.sleep(1)
    width, height, rows = root_pixels(env)
    left = max(0, min(x for x, _, _, _ in frames) - MARGIN)
    top = max(0, min(y for _, y, _, _ in frames) - MARGIN)
    right = min(width, max(x + w for x, _, w, _ in frames) + MARGIN)
    bottom = min(height, max(y + h for _, y, _, h in frames) + MARGIN)
    picture = []
    for y in range(top, bottom):
        row = bytearray(DESKTOP * (right - left))
        for fx, fy, fw, fh in frames:
            if fy <= y < fy + fh:
                a, b = max(fx, left), min(fx + fw, right)
                row[3 * (a - left):3 * (b - left)] = rows[y][3 * a:3 * b]
        picture.append(bytes(row))
    write_png(path, picture)
    print(f"wrote {path}: {right - left} x {bottom - top}")


def main():
    executable = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                                 os.path.join(ROOT, "build", "Varnholt"))
    out = sys.argv[2] if len(sys.argv) > 2 else os.path.join(ROOT, "packaging", "screenshots")
    os.makedirs(out, exist_ok=True)
    started = []
    with tempfile.TemporaryDirectory(prefix="varnholt-shots-") as home:
        try:
            read_end, write_end = os.pipe()
            xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                                     "1600x1000x24", "-nolisten", "tcp"], pass_fds=[write_end],
                                    stderr=subprocess.DEVNULL)
            started.append(xvfb)
            os.close(write_end)
            with os.fdopen(read_end) as f:
                display = ":" + f.readline().strip()
            env = dict(os.environ, DISPLAY=display, HOME=home, QT_QPA_PLATFORM="xcb",
                       LC_ALL="C.UTF-8", QT_SCALE_FACTOR=str(SCALE))
            started.append(subprocess.Popen(["openbox", "--sm-disable"], env=env,
                                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
            wait_for("openbox", lambda: "window id" in run(env, "xprop", "-root",
                                                             "_NET_SUPPORTING_WM_CHECK"))
            started.append(subprocess.Popen([executable], env=env, cwd=home))
            find = lambda name: run(env, "xdotool", "search", "--onlyvisible", "--name",
                                    name).split()
            main_window = wait_for("the main window", lambda: find("^Varnholt v"))[0]
            # Framed by openbox before the picture is taken.
            wait_for("the window's frame", lambda: "=" in run(
                env, "xprop", "-id", main_window, "_NET_FRAME_EXTENTS"))
            run(env, "xdotool", "windowactivate", "--sync", main_window)
            run(env, "xdotool", "key", "--window", main_window, "ctrl+a")
            about = wait_for("the About box", lambda: find("^About$"))[0]
            wait_for("the About box's frame", lambda: "=" in run(
                env, "xprop", "-id", about, "_NET_FRAME_EXTENTS"))
            # Beside the window rather than over it, at the same height.
            mx, my, mw, _ = framed(env, main_window)
            run(env, "xdotool", "windowmove", "--sync", about, str(mx + mw + MARGIN), str(my))
            wait_for("the About box beside the window",
                     lambda: framed(env, about)[0] >= mx + mw)
            shoot(env, [main_window, about], os.path.join(out, "main.png"))
        finally:
            for p in reversed(started):
                p.terminate()
                p.wait()


main()
