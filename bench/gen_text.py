#!/usr/bin/env python3
"""Writes a plain text for the leaflo benchmarks: gen_text.py LINES OUT.

LINES lines of about 100 characters (90 to 110) of lower-case words,
digits and punctuation, LF line ends; the same text every time. Every row
of a page is longer than the screen's 79 columns."""
import random
import sys

WORDS = ("the of and to in is that for it as with was on be by at this from or "
         "an are which but not have all were when there can been has more one "
         "module procedure record pointer array value line page screen text file "
         "search column scroll buffer cursor window viewer number string symbol").split()


def line(rng):
    width = rng.randint(90, 110)
    words = []
    size = 0
    while size < width:
        w = rng.choice(WORDS)
        r = rng.random()
        if r < 0.08:
            w = str(rng.randint(0, 99999))
        elif r < 0.16:
            w += rng.choice(",.;:")
        words.append(w)
        size += len(w) + 1
    return " ".join(words)[:width]


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    rng = random.Random(7)
    with open(sys.argv[2], "w", newline="") as f:
        for _ in range(int(sys.argv[1])):
            f.write(line(rng) + "\n")


if __name__ == "__main__":
    main()
