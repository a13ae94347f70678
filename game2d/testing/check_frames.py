#!/usr/bin/env python3
"""Checks the frames a headless game2d run captured: the front end's 640 x 480 display, then rink frames of
320 x 240 that show the ice with its lines and players on it.

usage: check_frames.py CAPTURE_DIR
"""
import os
import struct
import sys


def read_bmp(path):
    with open(path, "rb") as f:
        data = f.read()
    width, height = struct.unpack_from("<ii", data, 18)
    offset = struct.unpack_from("<I", data, 10)[0]
    row = (width * 3 + 3) & ~3
    pixels = []
    for y in range(height):
        start = offset + (height - 1 - y) * row
        line = data[start:start + width * 3]
        pixels.append([(line[i + 2], line[i + 1], line[i]) for i in range(0, width * 3, 3)])
    return width, height, pixels


def rink_frame_ok(pixels):
    total = ice = dark = red = blue = 0
    for line in pixels:
        for r, g, b in line:
            total += 1
            if r > 200 and g > 200 and b > 200:
                ice += 1
            elif r + g + b < 150:
                dark += 1
            elif r > 150 and g < 90 and b < 90:
                red += 1
            elif b > 120 and r < 110:
                blue += 1
    return ice > total * 0.4 and dark >= 40 and red >= 20 and blue >= 20


def main():
    folder = sys.argv[1]
    names = sorted(n for n in os.listdir(folder) if n.endswith(".bmp"))
    sizes = {}
    rink = []
    for name in names:
        with open(os.path.join(folder, name), "rb") as f:
            width, height = struct.unpack_from("<ii", f.read(26), 18)
        sizes[(width, height)] = sizes.get((width, height), 0) + 1
        if (width, height) == (320, 240):
            rink.append(name)
    # A few frames from the later part of the match, when the players have spread out.
    sample = rink[len(rink) // 2::max(1, len(rink) // 10)][:5]
    good = sum(1 for name in sample if rink_frame_ok(read_bmp(os.path.join(folder, name))[2]))
    print("frames by size:", sizes, "rink frames that show the rink and players:", good)
    if not sizes.get((640, 480)):
        sys.exit("no 640 x 480 frame of the front end")
    if sizes.get((320, 240), 0) < 30:
        sys.exit("fewer than 30 rink frames")
    if good < 3:
        sys.exit("the rink frames do not show the ice, its lines and the players")


if __name__ == "__main__":
    main()
