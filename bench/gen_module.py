#!/usr/bin/env python3
"""Writes valid Oberon modules for the tarnel benchmarks.

  gen_module.py SIZE OUT [NAME]   one module of about SIZE bytes, made mostly
                                  of procedure bodies, with a few hundred
                                  declared names whatever the size
  gen_module.py --many N DIR      N small modules M0001.Mod ... in DIR
  gen_module.py --tree N DIR      N modules T0001.Mod ... of about 12 KB in DIR that
                                  import each other, with doc comments, records,
                                  type-bound procedures and qualified names
  gen_module.py --dense SIZE OUT [NAME]
                                  one symbol-dense module of about SIZE bytes

The bodies hold assignments, calls, expressions of every precedence level,
comments (some nested, some over two lines), strings, character
constants, real numbers, sets, IF, CASE, WHILE,
REPEAT and LOOP. The same seed gives the same text, so sizes 1, 2, 4 and
8 MB differ only in how long the procedures are. Lines end in CR LF.

The symbol-dense module has an operator or bracket in every two or three
characters that are not blanks: lines of 20 to 40 characters, names of one
to three letters, blanks around assignments and binary operators and after
commas, short comments and strings, in the bodies of a few procedures that use the
module's variables, so that its declared names stay under 200 characters.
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


# --- a tree of modules that import each other -------------------------------------

def tree_module(rng, m):
    name = f"T{m:04d}"
    imports = sorted({f"T{k:04d}" for k in (rng.randint(1, m - 1) for _ in range(3))}) if m > 1 else []
    out = [f"MODULE {name}; (** Module {name}: records, lists and their procedures. *)\n\n"]
    if imports:
        out.append("IMPORT " + ", ".join(imports) + ", Out;\n\n")
    else:
        out.append("IMPORT Out;\n\n")
    out.append("CONST\n  (** The largest count. *)\n  Max* = 100;\n  Name* = \"" + name + "\";\n\n")
    out.append("TYPE\n  (** A list of items. *)\n  List* = POINTER TO ListDesc;\n"
               "  ListDesc* = RECORD\n    (** The next item. *)\n    next*: List;\n"
               "    key-: INTEGER;\n    hidden: INTEGER\n  END;\n")
    for k, imp in enumerate(imports):
        out.append(f"  Link{k}* = RECORD (** A link into {imp}. *) to*: {imp}.List END;\n")
    out.append("\nVAR\n  (** The lists made so far. *)\n  count-: INTEGER;\n  root*: List;\n\n")
    out.append("(** Adds n to the list l. *)\n"
               "PROCEDURE (l: List) Add*(n: INTEGER);\nBEGIN\n  l.key := l.key + n\nEND Add;\n\n")
    for p in range(8):
        out.append(procedure(rng, p, 19))
    out.append(trailer(name))
    return name, "".join(out)


def tree(n, directory):
    for m in range(1, n + 1):
        name, text = tree_module(random.Random(m), m)
        with open(f"{directory}/{name}.Mod", "w", newline="") as f:
            f.write(crlf(text))


# --- the symbol-dense module -------------------------------------------------

# A few long procedures: every procedure's name, parameter and locals are
# kept in the name store again, the module's variables only once.
DENSE_PROCS = 8
DENSE_LOCALS = ["t", "uv"]
# The names of type INTEGER that the bodies assign and read: one to three
# letters.
D_INTS = ["a", "bc", "cnt", "i", "ij", "k", "max", "t", "uv"]
D_RELS = ["=", "#", "<", "<=", ">", ">="]
D_COMMENTS = ["(*i<N*)", "(* k>0 *)", "(*a:=b?*)", "(* v[i] *)", "(*p#NIL*)", "(* s+{1} *)",
              "(*ok=~ok*)", "(* a,b *)", "(*x^.y*)", "(* c*2 *)"]
D_STRINGS = ['"a;b"', '"(*x"', '"i:=j"', "'q+r'", '"*)"', '"{1}"', "'[a]'", '"ok"']
D_CHARS = ['"a"', '"z"', '"0"', "41X", "0AX", "'x'"]


class Dense:
    """Emits the symbols of statements into toks, one string each; the
    caller lays them out in lines. Expressions nest two levels deep and
    structured statements two, so that most statements fit in a line."""

    def __init__(self, rng):
        self.rng = rng
        self.toks = []

    def emit(self, *toks):
        self.toks.extend(toks)

    def number(self):
        r = self.rng.random()
        if r < 0.8:
            return str(self.rng.randint(0, 9))
        if r < 0.93:
            return str(self.rng.randint(10, 99))
        return self.rng.choice(["0FH", "7FH", "10H", "0FFH"])

    def factor(self, depth):
        rng = self.rng
        r = rng.random()
        if depth > 1 or r < 0.3:
            self.emit(rng.choice(D_INTS))
        elif r < 0.45:
            self.emit(self.number())
        elif r < 0.6:
            self.emit("v", "[")
            self.simple(depth + 1)
            self.emit("]")
        elif r < 0.75:
            self.emit(*rng.choice([["p", ".", "x"], ["p", "^", ".", "y"], ["q", ".", "n", ".", "x"],
                                   ["q", "^", ".", "x"]]))
        elif r < 0.83:
            self.emit("F", "(")
            self.simple(depth + 1)
            self.emit(",")
            self.simple(depth + 1)
            self.emit(")")
        elif r < 0.91:
            self.emit("(", rng.choice(D_INTS), rng.choice(["+", "-"]))
            self.term(depth + 1)
            self.emit(")")
        elif r < 0.95:
            self.emit("ORD", "(", "ch", ")")
        else:
            self.emit("ABS", "(")
            self.simple(depth + 1)
            self.emit(")")

    def term(self, depth):
        self.factor(depth)
        for _ in range(self.rng.choice([0, 0, 1]) if depth < 2 else 0):
            self.emit(self.rng.choice(["*", "*", "*", "DIV", "MOD"]))
            self.factor(depth)

    def simple(self, depth=0):
        if depth == 0 and self.rng.random() < 0.1:
            self.emit("-")
        self.term(depth)
        for _ in range(self.rng.choice([0, 1, 1]) if depth < 1 else self.rng.choice([0, 0, 1])):
            self.emit(self.rng.choice(["+", "-"]))
            self.term(depth)

    def relation(self):
        rng = self.rng
        r = rng.random()
        if r < 0.6:
            self.simple(1)
            self.emit(rng.choice(D_RELS))
            self.simple(1)
        elif r < 0.7:
            self.emit(rng.choice(D_INTS), "IN", "s")
        elif r < 0.8:
            self.emit("ODD", "(", rng.choice(D_INTS), ")")
        elif r < 0.9:
            self.emit("ch", rng.choice(D_RELS), rng.choice(D_CHARS))
        else:
            self.emit(*rng.choice([["ok"], ["~", "ok"], ["p", "#", "NIL"], ["p", "=", "q"]]))

    def condition(self):
        rng = self.rng
        n = rng.choice([1, 1, 2, 2, 3])
        for k in range(n):
            if k:
                self.emit(rng.choice(["&", "&", "OR"]))
            if n > 1:
                if rng.random() < 0.3:
                    self.emit("~")
                self.emit("(")
                self.relation()
                self.emit(")")
            else:
                self.relation()

    def set(self):
        rng = self.rng
        self.emit("{")
        for k in range(rng.randint(1, 3)):
            if k:
                self.emit(",")
            lo = rng.randint(0, 9)
            if rng.random() < 0.4:
                self.emit(str(lo), "..", str(lo + rng.randint(1, 9)))
            elif rng.random() < 0.3:
                self.emit(rng.choice(D_INTS), "MOD", "8")
            else:
                self.emit(str(lo))
        self.emit("}")

    def simple_statement(self):
        rng = self.rng
        r = rng.random()
        if r < 0.45:
            self.emit(rng.choice(D_INTS), ":=")
            self.simple()
        elif r < 0.55:
            self.emit("v", "[")
            self.factor(1)
            self.emit("]", ":=")
            self.simple()
        elif r < 0.62:
            self.emit(*rng.choice([["p", ".", "x"], ["p", "^", ".", "y"], ["q", ".", "n"]]), ":=")
            if self.toks[-2] == "n":
                self.emit(rng.choice(["p", "NIL", "q"]))
            else:
                self.simple()
        elif r < 0.7:
            self.emit("s", ":=", "s", rng.choice(["+", "-", "*", "/"]))
            self.set()
        elif r < 0.76:
            self.emit("ok", ":=")
            self.condition()
        elif r < 0.82:
            self.emit("ch", ":=", rng.choice(D_CHARS))
        elif r < 0.9:
            self.emit("G", "(", rng.choice(D_INTS), ",")
            self.simple(1)
            self.emit(")")
        elif r < 0.95:
            self.emit("W", "(", rng.choice(D_STRINGS), ")")
        else:
            self.emit(*rng.choice([["INC", "(", "i", ")"], ["DEC", "(", "k", ",", "2", ")"],
                                   ["INCL", "(", "s", ",", "3", ")"], ["q", ":=", "p", "^", ".", "n"]]))

    def sequence(self, depth, count):
        for n in range(count):
            if n:
                self.emit(";")
            self.statement(depth)

    def statement(self, depth):
        rng = self.rng
        r = rng.random() if depth < 2 else 0
        if r < 0.62:
            self.simple_statement()
        elif r < 0.75:
            self.emit("IF")
            self.condition()
            self.emit("THEN")
            self.sequence(depth + 1, rng.randint(1, 2))
            if rng.random() < 0.4:
                self.emit("ELSIF")
                self.condition()
                self.emit("THEN")
                self.sequence(depth + 1, 1)
            if rng.random() < 0.5:
                self.emit("ELSE")
                self.sequence(depth + 1, rng.randint(1, 2))
            self.emit("END")
        elif r < 0.83:
            self.emit("WHILE")
            self.condition()
            self.emit("DO")
            self.sequence(depth + 1, rng.randint(1, 3))
            self.emit("END")
        elif r < 0.9:
            self.emit("REPEAT")
            self.sequence(depth + 1, rng.randint(1, 3))
            self.emit("UNTIL")
            self.condition()
        else:
            self.emit("CASE", rng.choice(D_INTS), "MOD", "8", "OF")
            labels = rng.sample(range(8), rng.randint(2, 4))
            for n, label in enumerate(labels):
                if n:
                    self.emit("|")
                if rng.random() < 0.3:
                    self.emit(str(label), ",", str(label + 8))
                else:
                    self.emit(str(label))
                self.emit(":")
                self.sequence(depth + 1, rng.randint(1, 2))
            if rng.random() < 0.5:
                self.emit("ELSE")
                self.sequence(depth + 1, 1)
            self.emit("END")


KEYWORDS = {"IF", "THEN", "ELSIF", "ELSE", "END", "WHILE", "DO", "REPEAT", "UNTIL", "CASE",
            "OF", "DIV", "MOD", "OR", "IN"}


def word_char(c):
    return c.isalnum() or c in "\"'"


# Written with a blank on either side, as most programmers write them.
SPACED = {":=", "+", "-", "*", "/", "=", "#", "<", "<=", ">", ">=", "&", "|"}


def blank_between(before, tok):
    return (tok != ";" and tok != "," and
            (tok in KEYWORDS or before in KEYWORDS or before in (";", ",")
             or tok in SPACED and before not in ("(", "[")
             or before in SPACED
             or tok.startswith("(*") or before.startswith("(*")
             or word_char(before[-1]) and word_char(tok[0])))


def pieces(toks):
    """The symbols of a statement as the pieces that a line may end after,
    each with whether a blank goes before it. A blank goes around a
    keyword, a comment, an assignment and the binary operators, after a
    ";" or "," and between two words, nowhere else; a line may end at a
    blank or after a "," or an operator."""
    out = []
    cur = ""
    blank = False
    before = None
    for tok in toks:
        if before is not None and blank_between(before, tok):
            if cur:
                out.append((cur, blank))
            cur, blank = "", True
        cur += tok
        before = tok
        if tok in (",", ":=", "+", "-", "&", "|", "..") and len(cur) > len(tok):
            out.append((cur, blank))
            cur, blank = "", False
    if cur:
        out.append((cur, blank))
    return out


def dense_lines(rng, size):
    """Statements laid out in lines of 20 to 40 characters (the two-blank
    indentation included) until they hold about `size` bytes."""
    lines = []
    cur = "  "
    total = 0
    target = rng.randint(20, 40)
    gen = Dense(rng)
    while total < size:
        gen.toks = []
        if rng.random() < 0.06:
            gen.emit(rng.choice(D_COMMENTS))
        gen.statement(0)
        gen.emit(";")
        for i, (w, blank) in enumerate(pieces(gen.toks)):
            sep = " " if (blank or i == 0) and cur != "  " else ""
            if len(cur) + len(sep) + len(w) > 40:
                lines.append(cur)
                total += len(cur) + 2
                cur, sep = "  ", ""
                target = rng.randint(20, 40)
            cur += sep + w
            if len(cur) >= target:
                lines.append(cur)
                total += len(cur) + 2
                cur = "  "
                target = rng.randint(20, 40)
    if cur != "  ":
        lines.append(cur)
    return lines


def dense_header(name):
    return (f"MODULE {name};\n\n"
            "(* A generated symbol-dense module for the benchmarks of tarnel. *)\n\n"
            "IMPORT T := Texts;\n\n"
            "CONST N* = 64; M = N-1; Z* = \"z\"; H* = 0FFH;\n\n"
            "TYPE A* = ARRAY N OF INTEGER;\n"
            "  P* = POINTER TO R;\n"
            "  R* = RECORD x*, y: INTEGER; n*: P END;\n\n"
            "VAR a*, bc, cnt, i, ij, k, max: INTEGER; v: A;\n"
            "  p*, q: P; s: SET; ch: CHAR; ok: BOOLEAN;\n\n"
            "PROCEDURE F*(x, y: INTEGER): INTEGER;\n"
            "BEGIN RETURN x*y+1 END F;\n\n"
            "PROCEDURE G(VAR x: INTEGER; y: INTEGER);\n"
            "BEGIN x:=x+y END G;\n\n"
            "PROCEDURE W(z: ARRAY OF CHAR);\n"
            "BEGIN END W;\n\n")


def dense_declared_chars(name):
    module = [name, "T", "Texts", "N", "M", "Z", "H", "A", "P", "R", "x", "y", "n", "a", "bc",
              "cnt", "i", "ij", "k", "max", "v", "p", "q", "s", "ch", "ok", "F", "x", "y", "G",
              "x", "y", "W", "z"]
    per_proc = ["Q0", "e"] + DENSE_LOCALS
    return sum(len(s) + 1 for s in module) + DENSE_PROCS * sum(len(s) + 1 for s in per_proc)


def dense(size, path, name):
    assert dense_declared_chars(name) + 177 < NAME_STORE
    rng = random.Random(1)
    parts = [dense_header(name)]
    per_proc = max(1, (size - len(parts[0]) - 100) // DENSE_PROCS)
    for p in range(DENSE_PROCS):
        parts.append(f"PROCEDURE Q{p}*(e: INTEGER);\n"
                     f"  VAR {', '.join(DENSE_LOCALS)}: INTEGER;\n"
                     "BEGIN\n"
                     "  t := e; uv := t + 1;\n"
                     + "".join(f"{l}\n" for l in dense_lines(rng, per_proc)) +
                     f"END Q{p};\n\n")
    parts.append(f"BEGIN\n  a:=0; p:=NIL\nEND {name}.\n")
    with open(path, "w", newline="") as f:
        f.write(crlf("".join(parts)))


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "--many":
        many(int(sys.argv[2]), sys.argv[3])
    elif len(sys.argv) == 4 and sys.argv[1] == "--tree":
        tree(int(sys.argv[2]), sys.argv[3])
    elif len(sys.argv) in (4, 5) and sys.argv[1] == "--dense":
        dense(int(sys.argv[2]), sys.argv[3], sys.argv[4] if len(sys.argv) > 4 else "Dense")
    elif len(sys.argv) in (3, 4):
        big(int(sys.argv[1]), sys.argv[2], sys.argv[3] if len(sys.argv) > 3 else "Big")
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
