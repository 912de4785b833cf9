"""Measures the focus mark of every Tab stop of the real program on a
virtual screen, as an accessibility checker does: the pixels that change by at
least 3:1 between a screenshot with the focus on the control and one with the
focus far away, against the area of a 2 px outline of the control. Run by
scripts/focus-marks.sh; prints one row a stop and fails when one falls short.
"""

import os
import struct
import subprocess
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pyatspi  # noqa: E402
from SpokenSession import turn, wait_for  # noqa: E402

TOOL = os.environ["DRIVE_TOOL"]
DIR = os.environ["DRIVE_DIR"]


def screenshot():
    """The root window as (width, height, rows of (r, g, b)), from xwd."""
    data = subprocess.run(["xwd", "-root", "-silent"], capture_output=True, check=True).stdout
    fields = struct.unpack(">25I", data[:100])
    header_size, width, height = fields[0], fields[4], fields[5]
    byte_order, bits_per_pixel, bytes_per_line, ncolors = fields[7], fields[11], fields[12], fields[19]
    if bits_per_pixel not in (24, 32):
        raise SystemExit("a true-colour screen is needed, xwd gave %d bits a pixel" % bits_per_pixel)
    step = bits_per_pixel // 8
    start = header_size + ncolors * 12
    rows = []
    for y in range(height):
        line = data[start + y * bytes_per_line : start + y * bytes_per_line + width * step]
        if byte_order == 0:  # least significant byte first: B G R (x)
            rows.append([(line[i + 2], line[i + 1], line[i]) for i in range(0, len(line), step)])
        else:
            rows.append([(line[i + step - 3], line[i + step - 2], line[i + step - 1])
                         for i in range(0, len(line), step)])
    return width, height, rows


def write_png(path, shot):
    width, height, rows = shot
    raw = b"".join(b"\0" + bytes(c for pixel in row for c in pixel) for row in rows)
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                  + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def luminance(rgb):
    def channel(c):
        v = c / 255.0
        return v / 12.92 if v <= 0.04045 else ((v + 0.055) / 1.055) ** 2.4
    r, g, b = rgb
    return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b)


def contrast(a, b):
    la, lb = luminance(a), luminance(b)
    return (max(la, lb) + 0.05) / (min(la, lb) + 0.05)


def focused_control(dialog):
    for control in dialog:
        if control is None:
            continue
        if control.getState().contains(pyatspi.STATE_FOCUSED):
            return control
        for child in control:
            if child is not None and child.getState().contains(pyatspi.STATE_FOCUSED):
                return control
    return None


def main():
    environment = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    tool = subprocess.Popen([TOOL], env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT)
    try:
        app = wait_for(lambda: next((a for a in pyatspi.Registry.getDesktop(0)
                                     if a is not None and a.get_process_id() == tool.pid), None), 20)
        dialog = app and wait_for(lambda: next((w for w in app if w is not None
                                                and w.name.startswith("QLN-72T")), None), 20)
        if not dialog:
            print("FAIL: no main window on the bus", file=sys.stderr)
            return 1
        turn(1)
        stops = []
        for _ in range(60):
            control = wait_for(lambda: focused_control(dialog), 5)
            if control is None:
                break
            extents = control.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            box = (extents.x, extents.y, extents.width, extents.height)
            if stops and box == stops[0][1]:
                break
            turn(0.3)
            stops.append(("%s %s" % (control.getRoleName(), control.name), box, screenshot()))
            subprocess.run(["xdotool", "key", "Tab"], check=False)
            turn(0.4)
        write_png(os.path.join(os.environ.get("FOCUS_MARKS_PNG_DIR", DIR), "focus-first-stop.png"),
                  stops[0][2])
        short = 0
        print("%-34s %9s %8s %8s" % ("stop", "changed", "2px", "ratio"))
        for name, (x, y, w, h), focused in stops:
            cx, cy = x + w / 2, y + h / 2
            far = max(stops, key=lambda s: abs(s[1][0] + s[1][2] / 2 - cx) + abs(s[1][1] + s[1][3] / 2 - cy))
            unfocused = far[2]
            changed = 0
            for py in range(max(0, y - 8), min(focused[1], y + h + 8)):
                for px in range(max(0, x - 8), min(focused[0], x + w + 8)):
                    if contrast(focused[2][py][px], unfocused[2][py][px]) >= 3.0:
                        changed += 1
            outline = 4 * w + 4 * h - 16
            short += changed < outline
            print("%-34s %9d %8d %8.2f%s" % (name[:34], changed, outline, changed / outline,
                                           "" if changed >= outline else "  SHORT"))
        print("%d stops, %d short" % (len(stops), short))
        return 1 if short or not stops else 0
    finally:
        tool.kill()
        tool.wait()


sys.exit(main())
