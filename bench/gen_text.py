#!/usr/bin/env python3
"""Writes a plain text for the leaflo benchmarks.

  gen_text.py LINES OUT
  gen_text.py --size BYTES LINES OUT
  gen_text.py --source LINES OUT
  gen_text.py --stream BYTES

LINES lines of about 100 characters (90 to 110) of lower-case words,
digits and punctuation, LF line ends; the same text every time. Every row
of a page is longer than the screen's 79 columns.

With --size the file has exactly BYTES bytes in LINES lines, of the same
kind of words, as long as they must be on average (within 15 characters
either way); a few thousand lines are made and drawn from at random, so
that a file of millions of lines takes a second or two.

With --source the file looks like a program's source: LINES lines of 20 to
70 characters (blanks of the indentation included) in nested blocks,
indented by two blanks a level, with blank lines between groups and
lines that only close a block.

With --stream the lines are those of --size, for an average of 49
characters, written to the standard output until BYTES bytes have gone
(the last line may take it a little further), without a file on disk and
without holding the text; the bytes and lines written go to the standard
error as two numbers at the end."""
import random
import sys

WORDS = ("the of and to in is that for it as with was on be by at this from or "
         "an are which but not have all were when there can been has more one "
         "module procedure record pointer array value line page screen text file "
         "search column scroll buffer cursor window viewer number string symbol").split()


def line(rng, low=90, high=110):
    width = rng.randint(low, high)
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


def sized(size, lines, out):
    rng = random.Random(7)
    average = size // lines - 1
    if average < 20:
        sys.exit("gen_text.py: lines of fewer than 20 characters on average")
    pool = [line(rng, average - 15, average + 15) for _ in range(4096)]
    chosen = rng.choices(pool, k=lines)
    # The lines from the end on take up what the random draw left over, one
    # character at a time, within 15 characters of the average.
    over = sum(len(l) + 1 for l in chosen) - size
    i = lines - 1
    while over != 0:
        l = chosen[i]
        if over > 0 and len(l) > average - 15:
            step = min(over, len(l) - (average - 15))
            chosen[i] = l[:len(l) - step]
            over -= step
        elif over < 0 and len(l) < average + 15:
            step = min(-over, average + 15 - len(l))
            chosen[i] = (l + " " + pool[i % len(pool)])[:len(l) + step]
            over += step
        i = i - 1 if i > 0 else lines - 1
    with open(out, "w", newline="") as f:
        for start in range(0, lines, 100_000):
            f.write("\n".join(chosen[start:start + 100_000]) + "\n")


SOURCE_WORDS = ("int auto const return if else for while std size_t char bool "
                "value count index line page text buffer row column result next "
                "first last limit start end found table entry name key").split()


def source_line(rng, depth):
    """A statement of 20 to 70 characters with its indentation."""
    indent = "  " * depth
    width = rng.randint(20, 70) - len(indent)
    parts = []
    size = 0
    while size < width:
        w = rng.choice(SOURCE_WORDS)
        r = rng.random()
        if r < 0.15:
            w += rng.choice(["(", ")", "[i]", "->", "."])
        elif r < 0.25:
            w = rng.choice(["=", "+", "<", "==", "&&", "+="])
        elif r < 0.30:
            w = str(rng.randint(0, 999))
        parts.append(w)
        size += len(w) + 1
    body = " ".join(parts)[:max(width - 1, 1)].rstrip()
    return indent + body + ";"


def source(lines, out):
    rng = random.Random(11)
    rows = []
    depth = 0
    while len(rows) < lines:
        r = rng.random()
        if r < 0.10:
            rows.append("")
        elif r < 0.20 and depth < 5:
            rows.append("  " * depth + source_line(rng, 0)[:40].rstrip(";") + " {")
            depth += 1
        elif r < 0.30 and depth > 0:
            depth -= 1
            rows.append("  " * depth + "}")
        else:
            rows.append(source_line(rng, depth))
    with open(out, "w", newline="") as f:
        f.write("\n".join(rows[:lines]) + "\n")


def stream(size):
    rng = random.Random(7)
    pool = [line(rng, 49 - 15, 49 + 15) for _ in range(4096)]
    out = sys.stdout.buffer
    written = lines = 0
    while written < size:
        chunk = ("\n".join(rng.choices(pool, k=100_000)) + "\n").encode()
        if written + len(chunk) > size:
            # The last chunk up to the line end at or after BYTES.
            end = chunk.find(b"\n", size - written - 1) + 1
            chunk = chunk[:end]
        out.write(chunk)
        written += len(chunk)
        lines += chunk.count(b"\n")
    out.flush()
    print(written, lines, file=sys.stderr)


def main():
    args = sys.argv[1:]
    if len(args) == 2 and args[0] == "--stream":
        stream(int(args[1]))
        return
    if len(args) == 3 and args[0] == "--source":
        source(int(args[1]), args[2])
        return
    if len(args) == 4 and args[0] == "--size":
        sized(int(args[1]), int(args[2]), args[3])
        return
    if len(args) != 2:
        sys.exit(__doc__)
    rng = random.Random(7)
    with open(args[1], "w", newline="") as f:
        for _ in range(int(args[0])):
            f.write(line(rng) + "\n")


if __name__ == "__main__":
    main()
