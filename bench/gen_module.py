#!/usr/bin/env python3
"""Writes valid Oberon modules for the tarnel benchmarks.

  gen_module.py SIZE OUT [NAME]   one module of about SIZE bytes, made mostly
                                  of procedure bodies, with a few hundred
                                  declared names whatever the size
  gen_module.py --many N DIR      N small modules M0001.Mod ... in DIR

The bodies hold assignments, calls, expressions of every precedence level,
comments (some nested, some over two lines), strings, character
constants, real numbers, sets, IF, CASE, WHILE,
REPEAT and LOOP. The same seed gives the same text, so sizes 1, 2, 4 and
8 MB differ only in how long the procedures are. Lines end in CR LF.
"""
import random
import sys

PROCS = 80
LOCALS = ["i", "n", "count", "total", "ch", "done"]
INTS = ["a", "b", "i", "n", "count", "total"]

# The declared names: each procedure, its three parameters and six locals,
# and the module's own declarations. Every one is kept in the scanner's
# name store of 8000 characters (the keywords take 177 of them).
NAME_STORE = 8000


def statement(rng, k):
    x, y, z = rng.choice(INTS), rng.choice(INTS), rng.choice(INTS)
    kind = k % 16
    if kind == 0:
        return f"{x} := {y} * 3 + {z} DIV 2 - (({x} + 1) MOD 7);"
    if kind == 1:
        return f"(* keep {x} and {y} within range: {z} never drops below 0 *)"
    if kind == 2:
        return f'Texts.WriteString(W, "value of {x} is; (not a comment)");'
    if kind == 3:
        return f"WHILE {x} < {y} DO {x} := {x} + 1; {z} := {z} - {x} END;"
    if kind == 4:
        return (f"CASE {x} OF 0: {y} := 1 | 1, 2: {y} := 2 | 3..9: {z} := 0FFH "
                f"ELSE {z} := 10 END;")
    if kind == 5:
        return (f"IF ({x} > 0) & ({y} # {z}) THEN {x} := -{x} ELSIF {y} = 0 THEN "
                f"INC({z}) ELSE DEC({z}) END;")
    if kind == 6:
        return f"arr[{x} MOD 16] := arr[({y} + {z}) MOD 16] + 1000;"
    if kind == 7:
        return f"REPEAT {x} := {x} DIV 2 UNTIL {x} <= 1;"
    if kind == 8:
        return f'ch := 41X; IF (ch >= "A") & (ch <= "Z") OR ~done THEN done := TRUE END;'
    if kind == 9:
        return f"r := 3.14159 * r / 2.5 - 0.001; s := s + {{1, 3..5, {x} MOD 32}};"
    if kind == 10:
        return (f"LOOP IF {x} IN s THEN EXIT END; {x} := ({x} + 7) MOD 32; "
                f"EXCL(s, {y} MOD 32) END;")
    if kind == 11:
        return f"(* a comment (* nested inside *) that\r\n       goes on over two lines *)"
    if kind == 12:
        return f"p := root; WHILE (p # NIL) & (p^.key < {x}) DO p := p^.next END;"
    if kind == 13:
        return (f'IF ODD({x}) THEN Texts.Write(W, CHR(ORD("0") + {y} MOD 10)) '
                f"ELSE Texts.WriteInt(W, {z}, 8) END;")
    if kind == 14:
        return f"total := total + ABS({x} - {y}) * 0AH + LONG({z}) DIV 100000;"
    return f"CASE ch OF \"a\"..\"z\": {x} := 1 | \"0\"..\"9\": {x} := 2 ELSE {x} := 0 END;"


def body(rng, lines):
    return "".join(f"    {statement(rng, k)}\n" for k in range(lines))


def header(name):
    return (f"MODULE {name};\n\n"
            "(* A generated module for the benchmarks of tarnel. *)\n\n"
            "IMPORT Texts, Out := Texts;\n\n"
            "CONST Max* = 100; Limit* = 0FFFFH; Greeting* = \"hello; world\";\n"
            "  Mask = {0, 2..5}; Big* = Max * 2 + 1; Letter* = 41X;\n\n"
            "TYPE Vec* = ARRAY 16 OF INTEGER;\n"
            "  Node* = POINTER TO NodeDesc;\n"
            "  NodeDesc* = RECORD key*, hidden: INTEGER; next*: Node END;\n"
            "  Proc* = PROCEDURE (VAR n: Node; x: INTEGER);\n\n"
            "VAR W: Texts.Writer; arr: Vec; root*: Node; count*, tmp: INTEGER;\n"
            "  r: REAL; s: SET;\n\n")


def procedure(rng, p, lines):
    return (f"PROCEDURE P{p}*(a, b: INTEGER; VAR c: INTEGER);\n"
            "  VAR i, n, count, total: INTEGER; ch: CHAR; done: BOOLEAN;\n"
            "    p: Node;\n"
            "BEGIN\n"
            f"{body(rng, lines)}"
            "    c := a + b\n"
            f"END P{p};\n\n")


def trailer(name):
    return f"BEGIN\n  arr[0] := 0; root := NIL\nEND {name}.\n"


def crlf(text):
    return text.replace("\r\n", "\n").replace("\n", "\r\n")


def declared_chars():
    # Each name is kept with its terminating 0X.
    module = ["Texts", "Out", "Max", "Limit", "Greeting", "Mask", "Big", "Letter", "Vec",
              "Node", "NodeDesc", "key", "hidden", "next", "Proc", "n", "x", "W", "arr",
              "root", "count", "tmp", "r", "s"]
    per_proc = ["P00", "a", "b", "c", "p"] + LOCALS
    return sum(len(s) + 1 for s in module) + PROCS * sum(len(s) + 1 for s in per_proc)


def big(size, path, name):
    assert declared_chars() + 177 < NAME_STORE
    rng = random.Random(1)
    sample = body(random.Random(1), 160)
    per_proc = max(1, size // PROCS)
    lines = max(1, round(160 * per_proc / len(sample)))
    parts = [header(name)]
    for p in range(PROCS):
        parts.append(procedure(rng, p, lines))
    parts.append(trailer(name))
    with open(path, "w", newline="") as f:
        f.write(crlf("".join(parts)))


def many(n, directory):
    for m in range(1, n + 1):
        name = f"M{m:04d}"
        rng = random.Random(m)
        parts = [header(name)]
        for p in range(rng.randint(2, 5)):
            parts.append(procedure(rng, p, rng.randint(4, 12)))
        parts.append(trailer(name))
        with open(f"{directory}/{name}.Mod", "w", newline="") as f:
            f.write(crlf("".join(parts)))


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "--many":
        many(int(sys.argv[2]), sys.argv[3])
    elif len(sys.argv) in (3, 4):
        big(int(sys.argv[1]), sys.argv[2], sys.argv[3] if len(sys.argv) > 3 else "Big")
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
