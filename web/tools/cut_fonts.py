#!/usr/bin/python3
"""Cuts fonts down to the characters the game can draw, for the browser build: printable ASCII and
every other character that appears in the game's sources and content files. The kerning table the
glyph atlas reads stays; the layout tables (the game does no shaping) and the hinting programs go.

    cut_fonts.py --out DIR --text FOLDER [--text FOLDER...] FONT...

Needs Debian's python3-fonttools (run with /usr/bin/python3).
"""
import argparse
import os
import sys

try:
    from fontTools import subset
except ImportError:
    sys.exit("cut_fonts: fontTools is missing (apt-get install python3-fonttools; run with /usr/bin/python3)")


def characters_in(folders):
    found = {chr(c) for c in range(0x20, 0x7F)}
    for folder in folders:
        for parent, _, names in os.walk(folder):
            for name in names:
                with open(os.path.join(parent, name), "rb") as f:
                    text = f.read().decode("utf-8", errors="ignore")
                found.update(c for c in text if ord(c) > 0x7F and c.isprintable())
    return found


def cut(font_path, out_path, characters):
    options = subset.Options()
    options.legacy_kern = True  # FreeType's kerning reads the 'kern' table, never GPOS
    options.drop_tables += ["GPOS", "GSUB", "GDEF", "MATH", "FFTM"]
    options.name_IDs = ["*"]
    # Without their hinting programs the fonts are a third of the size: the game draws its text
    # large enough, on screens dense enough, that the outlines alone look the same.
    options.hinting = False
    font = subset.load_font(font_path, options)
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=sorted(ord(c) for c in characters))
    subsetter.subset(font)
    partial = out_path + ".part"
    subset.save_font(font, partial, options)
    os.replace(partial, out_path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", required=True, help="folder for the cut fonts (same file names)")
    parser.add_argument("--text", action="append", required=True, help="a folder whose files hold the game's text")
    parser.add_argument("fonts", nargs="+")
    args = parser.parse_args()
    characters = characters_in(args.text)
    os.makedirs(args.out, exist_ok=True)
    for font in args.fonts:
        cut(font, os.path.join(args.out, os.path.basename(font)), characters)


if __name__ == "__main__":
    main()
