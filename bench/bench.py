#!/usr/bin/env python3
"""The benchmarks of tarnel and leaflo; bench/run builds the programs and
calls this. Measures, prints a table of figures beside their targets, and
never fails on a figure: the exit code is 0 unless a benchmark could not
run at all.

  bench.py --bin DIR [--work DIR] [--profile-bin DIR] [--quick]

DIR holds tarnel, leaflo and leaflo_keys (one Release build). Inputs are
generated into the work directory (a fresh temporary one by default).
--profile-bin names a RelWithDebInfo build whose tarnel is profiled with
callgrind_annotate after the table, with the bytes that leaflo sent for
each key. --quick takes fewer repetitions (for a first look only).
"""
import argparse
import os
import re
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
MB = 1_000_000


def log(msg):
    print(f"... {msg}", file=sys.stderr, flush=True)


def run(cmd, **kw):
    return subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                          check=True, **kw)


def wall(cmd, **kw):
    """Wall time and CPU time (user and system, the command and all that it
    waited for) of one run."""
    r0 = resource.getrusage(resource.RUSAGE_CHILDREN)
    t0 = time.perf_counter()
    run(cmd, **kw)
    t1 = time.perf_counter()
    r1 = resource.getrusage(resource.RUSAGE_CHILDREN)
    return t1 - t0, (r1.ru_utime - r0.ru_utime) + (r1.ru_stime - r0.ru_stime)


class Paired:
    """Medians of wall and CPU times of a and b, run alternately A B A B."""

    def __init__(self, a, b, pairs, warm=2, before=None, **kw):
        runs = {"a": [], "b": []}
        for i in range(warm + pairs):
            if before:
                before()
            x = wall(a, **kw)
            y = wall(b, **kw)
            if i >= warm:
                runs["a"].append(x)
                runs["b"].append(y)
        self.wall_a = statistics.median(w for w, _ in runs["a"])
        self.wall_b = statistics.median(w for w, _ in runs["b"])
        self.cpu_a = statistics.median(c for _, c in runs["a"])
        self.cpu_b = statistics.median(c for _, c in runs["b"])


def generate_module(size, path, dense=False):
    run([sys.executable, os.path.join(HERE, "gen_module.py"), *(["--dense"] if dense else []),
         str(size), path])
    return os.path.getsize(path)


class Table:
    def __init__(self):
        self.rows = []

    def add(self, figure, measured, target, ok):
        verdict = "—" if ok is None else ("OK" if ok else "over")
        self.rows.append((figure, measured, target, verdict))

    def section(self, title):
        self.rows.append((title, None, None, None))

    def print(self):
        w = [max(len(r[i]) for r in self.rows if r[1] is not None) for i in range(4)]
        w[0] = max(w[0], len("figure"))
        line = f"{'figure':<{w[0]}}  {'measured':>{w[1]}}  {'target':>{w[2]}}  verdict"
        print(line)
        print("-" * len(line))
        for f, m, t, v in self.rows:
            if m is None:
                print(f"[{f}]")
            else:
                print(f"{f:<{w[0]}}  {m:>{w[1]}}  {t:>{w[2]}}  {v}")


# --- tarnel -----------------------------------------------------------------

def tarnel_check(tarnel, path):
    """Runs tarnel once; the interface file must hold no syntax report."""
    rc = subprocess.run([tarnel, path], stdout=subprocess.DEVNULL,
                        stderr=subprocess.DEVNULL).returncode
    dfn = os.path.splitext(path)[0] + ".DFN"
    with open(dfn, "rb") as f:
        text = f.read()
    if rc != 0 or b"Invalid syntax" in text or not text.rstrip().startswith(b"DEFINITION"):
        sys.exit(f"bench: tarnel does not read {path} cleanly (exit {rc}); see {dfn}")


def callgrind(tarnel, path, work, tag):
    out = os.path.join(work, f"callgrind.{tag}")
    run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}", tarnel, path])
    with open(out) as f:
        for line in f:
            m = re.match(r"(?:summary|totals):\s+(\d+)", line)
            if m:
                return int(m.group(1)), out
    sys.exit(f"bench: no instruction total in {out}")


def more_or_less(difference, unit):
    """A difference in words: "12 µs more", or "3 µs less" when it is negative."""
    return f"{abs(difference):.0f} {unit} {'less' if difference < 0 else 'more'}"


def throughput(t, tarnel, path, what, work, tag, quick, report):
    """tarnel's wall time against wc -w's on one module, with the same in
    CPU time, and its instructions per source byte; returns those."""
    size = os.path.getsize(path)
    pairs = 5 if quick else 21
    env = dict(os.environ, LC_ALL="C")
    p = Paired([tarnel, path], ["wc", "-w", path], pairs, env=env)
    ta, tw = p.wall_a, p.wall_b
    ratio = ta / tw
    t.add(f"wall time / wc -w's, {size / MB:.1f} MB {what} (median of {pairs} pairs)",
          f"{ratio:.2f}", "≤ 0.80", ratio <= 0.8)
    t.add("  the same in CPU time (user + system)", f"{p.cpu_a / p.cpu_b:.2f}", "—", None)
    report.append(f"{what}: tarnel {ta * 1000:.1f} ms, wc -w {tw * 1000:.1f} ms on {size} "
                  f"bytes ({size / ta / MB:.0f} MB/s against {size / tw / MB:.0f} MB/s); CPU "
                  f"{p.cpu_a * 1000:.1f} ms against {p.cpu_b * 1000:.1f} ms")
    ir, _ = callgrind(tarnel, path, work, tag)
    ipb = ir / size
    t.add(f"instructions per source byte, {size / MB:.1f} MB {what} (callgrind)", f"{ipb:.1f}",
          "≤ 20", ipb <= 20)
    return ipb, ir, size


def bench_tarnel(t, tarnel, work, quick, report):
    t.section("tarnel throughput")
    big = os.path.join(work, "Big.Mod")
    generate_module(8 * MB, big)
    tarnel_check(tarnel, big)
    per_byte = {8: throughput(t, tarnel, big, "module", work, "8MB", quick, report)}
    for mb in (1, 2, 4):
        path = os.path.join(work, f"Big{mb}.Mod")
        n = generate_module(mb * MB, path)
        tarnel_check(tarnel, path)
        ir, _ = callgrind(tarnel, path, work, f"{mb}MB")
        per_byte[mb] = (ir / n, ir, n)
    per_byte = dict(sorted(per_byte.items()))
    costs = [v[0] for v in per_byte.values()]
    spread = max(costs) / min(costs) - 1
    t.add("instructions per byte, 1/2/4/8 MB module: spread", f"{spread * 100:.1f} %",
          "≤ 10 %", spread <= 0.10)
    report.append("instructions per byte: " + ", ".join(
        f"{mb} MB {v[0]:.2f} ({v[1]:,} in {v[2]:,} bytes)" for mb, v in per_byte.items()))

    dense = os.path.join(work, "Dense.Mod")
    generate_module(8 * MB, dense, dense=True)
    tarnel_check(tarnel, dense)
    ipb, ir, n = throughput(t, tarnel, dense, "symbol-dense module", work, "dense",
                          quick, report)
    with open(dense, "rb") as f:
        lines = f.read().count(b"\n")
    report.append(f"symbol-dense module: {n:,} bytes in {lines:,} lines, {ipb:.2f} "
                  f"instructions per byte ({ir:,})")

    t.section("tarnel start-up")
    many = os.path.join(work, "many")
    os.mkdir(many)
    count = 300
    run([sys.executable, os.path.join(HERE, "gen_module.py"), "--many", str(count), many])
    mods = sorted(os.path.join(many, f) for f in os.listdir(many) if f.endswith(".Mod"))
    for m in mods:
        tarnel_check(tarnel, m)
    loop = 'for f in "$0"/*.Mod; do "$1" "$f" >/dev/null; done'
    pairs = 3 if quick else 9
    avg = sum(os.path.getsize(m) for m in mods) / len(mods)

    def no_interfaces():
        for m in mods:
            os.remove(os.path.splitext(m)[0] + ".DFN")

    for fresh in (True, False):
        p = Paired(["bash", "-c", loop, many, tarnel], ["bash", "-c", loop, many, "cat"],
                   pairs, warm=1, before=no_interfaces if fresh else None)
        ta, tc = p.wall_a, p.wall_b
        ratio = ta / tc
        what = "new interface files" if fresh else "interface files replaced"
        t.add(f"{count} modules, {what}: time / cat's (median of {pairs} pairs)",
              f"{ratio:.2f}", "≤ 1.20", ratio <= 1.2)
        t.add("  the same in CPU time (user + system)", f"{p.cpu_a / p.cpu_b:.2f}", "—", None)
        report.append(f"{count} modules of {avg:.0f} bytes on average, {what}: tarnel loop "
                      f"{ta * 1000:.0f} ms, cat loop {tc * 1000:.0f} ms "
                      f"({more_or_less((ta - tc) / count * 1e6, 'µs')} per module); CPU "
                      f"{p.cpu_a * 1000:.0f} ms against {p.cpu_b * 1000:.0f} ms")
    ir, _ = callgrind(tarnel, mods[0], work, "small")
    ir_cat, _ = callgrind(shutil.which("cat"), mods[0], work, "cat")
    t.add(f"instructions for one module of {os.path.getsize(mods[0])} bytes, / cat's",
          f"{ir / ir_cat:.1f}", "—", None)
    report.append(f"one small module: tarnel {ir:,} instructions, cat {ir_cat:,}")

    t.section("tarnel over a tree of modules")
    # In memory where the system has a tmpfs: the figure is tarnel's, not
    # the disk's (ext4 makes a file replaced by truncation wait for its
    # blocks to be written when it is closed).
    shm = "/dev/shm" if os.path.isdir("/dev/shm") and os.access("/dev/shm", os.W_OK) else work
    place = tempfile.mkdtemp(prefix="tarnel-tree-", dir=shm)
    tree = os.path.join(place, "src")
    os.mkdir(tree)
    count = 1000 if quick else 5000
    run([sys.executable, os.path.join(HERE, "gen_module.py"), "--tree", str(count), tree])
    srcs = sorted(os.path.join(tree, f) for f in os.listdir(tree) if f.endswith(".Mod"))
    size = sum(os.path.getsize(m) for m in srcs)
    env = dict(os.environ, LC_ALL="C")
    pairs = 3 if quick else 9
    wc = ["wc", "-w", *srcs]
    for what, args, target in (("interface files", ["-o", os.path.join(place, "dfn")], 1.0),
                               ("--html pages", ["--html", os.path.join(place, "html")], 2.0)):
        p = Paired([tarnel, *args, *srcs], wc, pairs, warm=1, env=env)
        ratio = p.wall_a / p.wall_b
        t.add(f"{count} modules, {size / MB:.0f} MB, {what}: time / wc -w's (median of {pairs} "
              "pairs)", f"{ratio:.2f}", f"≤ {target:.2f}", ratio <= target)
        t.add("  the same in CPU time (user + system)", f"{p.cpu_a / p.cpu_b:.2f}", "—", None)
        report.append(f"tree of {count} modules ({size:,} bytes), {what}: tarnel "
                      f"{p.wall_a * 1000:.0f} ms, wc -w {p.wall_b * 1000:.0f} ms; CPU "
                      f"{p.cpu_a * 1000:.0f} ms against {p.cpu_b * 1000:.0f} ms")
    shutil.rmtree(place)

    out = subprocess.run(["ldd", tarnel], capture_output=True, text=True).stdout
    # A static program has no libraries: ldd says so in a line of its own.
    libs = [l.split()[0] for l in out.splitlines()
            if l.strip() and "statically linked" not in l and "not a dynamic" not in l]
    curses = [l for l in libs if re.search(r"curses|tinfo", l)]
    t.add("tarnel links ncurses or tinfo", "yes" if curses else "no", "no", not curses)
    t.add("tarnel's dynamic libraries", str(len(libs)), "—", None)
    report.append("tarnel's dynamic libraries: " + (", ".join(libs) or "none (static)"))
    return big


# --- leaflo in a terminal ---------------------------------------------------

class Tmux:
    """A private tmux server (its socket in the work directory) running one
    command in an 80 x 25 pane."""

    def __init__(self, work, cwd, command):
        self.sock = os.path.join(work, "tmux.sock")
        env = dict(os.environ)
        env.pop("TMUX", None)
        self.env = env
        self.tmux("new-session", "-d", "-x", "80", "-y", "25", "-e", "TERM=tmux-256color",
                  "-e", "LANG=C.UTF-8", "-c", cwd, command, ";",
                  "set-option", "status", "off")

    def tmux(self, *args):
        return subprocess.run(["tmux", "-S", self.sock, "-f", "/dev/null", *args],
                              capture_output=True, text=True, env=self.env).stdout

    def close(self):
        self.tmux("kill-server")
        if os.path.exists(self.sock):
            os.unlink(self.sock)


def cpu_ns(pid):
    """The time the process has run on a CPU, user and system, in ns."""
    with open(f"/proc/{pid}/schedstat") as f:
        return int(f.read().split()[0])


def settle(path, quiet=0.2, limit=10.0):
    """Waits until the file has stopped growing for `quiet` seconds."""
    end = time.monotonic() + limit
    size = os.path.getsize(path) if os.path.exists(path) else 0
    since = time.monotonic()
    while time.monotonic() < end:
        time.sleep(0.01)
        now = os.path.getsize(path) if os.path.exists(path) else 0
        if now != size:
            size, since = now, time.monotonic()
        elif time.monotonic() - since >= quiet:
            return size
    return size


# The keys in the order they are pressed, with tmux's names. Each entry:
# (figure, tmux keys, target bytes or None). Byte targets 0 are the keys
# that change nothing.
SEQUENCE = [
    ("Up at the top", ["Up"], 0),
    ("Left at column 0", ["Left"], 0),
    ("Home at the top", ["Home"], 0),
    ("PgUp at the top", ["PPage"], 0),
    ("Down", ["Down"], 128),
    ("Up", ["Up"], 144),
    ("PgDn", ["NPage"], 2230),
    ("PgDn", ["NPage"], 2230),
    ("PgUp", ["PPage"], 2360),
    ("End", ["End"], 2190),
    ("Home", ["Home"], 2365),
    ("Right", ["Right"], 600),
    ("Left", ["Left"], 600),
]
ROUND = ["Down", "Up", "PgDn", "PgUp", "End", "Home", "Right", "Left"]
TMUX_NAME = {"Down": "Down", "Up": "Up", "PgDn": "NPage", "PgUp": "PPage", "End": "End",
             "Home": "Home", "Right": "Right", "Left": "Left"}
SEARCH = "zqxjv#wk"  # not in the text


def search_text(path):
    """A text of lower-case words and blanks, at least 12 characters, that
    only one line of the file holds, from a line in the file's second half:
    a search for it moves the page, and it means the same to a program that
    reads it as a regular expression."""
    with open(path) as f:
        lines = f.read().splitlines()
    whole = "\n".join(lines)
    for i in range(len(lines) // 2, len(lines)):
        for m in re.finditer(r"[a-z]+(?: [a-z]+)+", lines[i]):
            t = m.group()
            if len(t) >= 12 and whole.count(t) == 1:
                return t
    sys.exit(f"bench: no text for a search in {path}")


def record_keys(work, command, text, quick, quit_key, save=None, check_first=True,
                failed=True):
    """Runs command TEXT in a private tmux pane and presses the keys of
    SEQUENCE, then rounds of ROUND, then Home and a search for a text that
    one line in the second half holds (/, the text, Enter: counted from the
    / to the page after Enter), and (with failed) failed searches,
    recording what the program writes. Returns the bytes of the start-up and
    of each key (every time it was pressed), and the program's CPU time for
    each key (ns)."""
    pipe = os.path.join(work, "pane.out")
    if os.path.exists(pipe):
        os.unlink(pipe)
    # The pane waits for the go-ahead, so that recording starts first.
    session = Tmux(work, os.path.dirname(text),
                   f"tmux -S {work}/tmux.sock wait-for go; exec {command} {text}")
    bytes_of, cpu_of = {}, {}
    try:
        pid = session.tmux("display-message", "-p", "#{pane_pid}").strip()
        session.tmux("pipe-pane", "-o", f"cat > '{pipe}'")
        time.sleep(0.1)
        session.tmux("wait-for", "-S", "go")
        size = settle(pipe, quiet=0.3)
        row0 = session.tmux("capture-pane", "-p").splitlines()[0]
        with open(text) as f:
            first = f.readline()[:79].rstrip()
        if check_first and row0.rstrip() != first:
            sys.exit(f"bench: {command} shows {row0!r} on row 0, not the text's first line")
        with open(pipe, "rb") as f:
            data = f.read()
        if save:
            save("start-up", data)
        bytes_of["start-up"] = [size]

        def press(name, keys, *more):
            nonlocal size
            c0 = cpu_ns(pid)
            session.tmux("send-keys", *keys)
            for k in more:
                session.tmux("send-keys", *k)
            now = settle(pipe)
            c1 = cpu_ns(pid)
            with open(pipe, "rb") as f:
                f.seek(size)
                chunk = f.read(now - size)
            if save:
                save(name, chunk)
            bytes_of.setdefault(name, []).append(now - size)
            cpu_of.setdefault(name, []).append(c1 - c0)
            size = now

        for name, keys, _ in SEQUENCE:
            press(name, keys)
        rounds = 3 if quick else 10
        for _ in range(rounds):
            for name in ROUND:
                press(name, [TMUX_NAME[name]])
        session.tmux("send-keys", "Home")
        size = settle(pipe)
        press("search", ["/"], ["-l", search_text(text)], ["Enter"])
        if failed:
            for _ in range(rounds):
                session.tmux("send-keys", "/")
                session.tmux("send-keys", "-l", SEARCH)
                size = settle(pipe)
                press("failed search", ["Enter"])
        session.tmux("send-keys", quit_key)
        settle(pipe)
    finally:
        session.close()
    return bytes_of, cpu_of


def bench_leaflo_terminal(t, leaflo, work, quick, captures):
    text = os.path.join(work, "text.txt")
    run([sys.executable, os.path.join(HERE, "gen_text.py"), "2000", text])
    keep = os.path.join(work, "captures")
    os.makedirs(keep, exist_ok=True)

    def save(name, data):
        captures.append((name, data))
        n = len(os.listdir(keep)) + 1
        with open(os.path.join(keep, f"{n:03d}-{name.replace(' ', '-')}.out"), "wb") as f:
            f.write(data)
    bytes_of, cpu_of = record_keys(work, leaflo, text, quick, "Escape", save)

    t.section("leaflo bytes per key (80 x 25, tmux-256color)")
    targets = {"start-up": 2500}
    for name, _, target in SEQUENCE:
        targets.setdefault(name, target)
    for name, target in targets.items():
        b = max(bytes_of[name])
        var = "" if len(set(bytes_of[name])) == 1 else f" (min {min(bytes_of[name])})"
        t.add(name, f"{b:,}{var}", "—" if target is None else f"≤ {target:,}",
              None if target is None else b <= target)
    return text, cpu_of, bytes_of


# The keys compared with less, each by the most it took in the run.
COMPARED = ["start-up", "Down", "Up", "PgDn", "PgUp", "End", "Home", "Right", "Left", "search"]


def bench_leaflo_against_less(t, leaflo, work, quick, log_text, log_bytes):
    """leaflo against less -S -#1 in the same tmux, key for key, on a
    source-like file and on the long-line text; every key at most what less
    writes for it."""
    less = shutil.which("less")
    t.section("leaflo bytes per key against less -S -#1 (same tmux, 80 x 25, tmux-256color)")
    if less is None:
        t.add("less is not installed", "—", "—", None)
        return
    source = os.path.join(work, "source.txt")
    run([sys.executable, os.path.join(HERE, "gen_text.py"), "--source", "8000", source])
    files = [("source-like, 8000 lines of 20-70 characters", source,
              record_keys(work, leaflo, source, quick, "Escape")[0]),
             ("long lines, 2000 of 90-110 characters", log_text, log_bytes)]
    for what, path, mine in files:
        theirs, _ = record_keys(work, f"{less} -S -#1", path, quick, "q", check_first=False,
                                failed=False)
        t.add(what, "leaflo", "less", None)
        for name in COMPARED:
            a, b = max(mine[name]), max(theirs[name])
            t.add(f"  {name}", f"{a:,}", f"≤ {b:,}", a <= b)


def bench_leaflo_latency(t, keys_prog, text, cpu_of, quick):
    t.section("leaflo CPU time from a key to the presented page (leaflo in tmux)")
    for name in ROUND + ["failed search"]:
        ms = statistics.median(cpu_of[name]) / 1e6
        t.add(f"{name} (median of {len(cpu_of[name])})", f"{ms:.3f} ms", "≤ 0.5 ms",
              ms <= 0.5)
    t.section("viewer alone, headless: keys to the grid, no presenter")
    out = subprocess.run([keys_prog, text, "300" if quick else "3000"], capture_output=True,
                         text=True, check=True).stdout
    for line in out.splitlines():
        name, median, _ = line.split("\t")
        us = int(median) / 1000
        t.add(f"{name}", f"{us:.1f} µs", "≤ 500 µs" if name != "nothing" else "—",
              None if name == "nothing" else us <= 500)


# --- leaflo on a large file --------------------------------------------------

# Runs the command as its child and writes the child's CPU time (user and
# system, seconds) and peak resident size (KiB) to the file named first.
RUSAGE = """import os, subprocess, sys
p = subprocess.Popen(sys.argv[2:])
_, status, r = os.wait4(p.pid, 0)
with open(sys.argv[1] + ".tmp", "w") as f:
    f.write(f"{r.ru_utime + r.ru_stime} {r.ru_maxrss} {os.waitstatus_to_exitcode(status)}")
os.rename(sys.argv[1] + ".tmp", sys.argv[1])
"""


def wait_pane(session, ready, what, limit=120.0):
    """Polls the pane until ready(rows) holds in two captures in a row."""
    end = time.monotonic() + limit
    last = None
    while time.monotonic() < end:
        rows = session.tmux("capture-pane", "-p").split("\n")
        if ready(rows) and rows == last:
            return rows
        last = rows if ready(rows) else None
        time.sleep(0.02)
    sys.exit(f"bench: leaflo did not show {what}")


def leaflo_run(leaflo, work, command, first, last, search=None, limit=120.0):
    """Runs leaflo (command: what the pane runs, leaflo at its end) in a
    private tmux pane under the rusage wrapper: waits for the first page,
    presses End, then (with search) Home and a search for the last line,
    then ESC. Returns leaflo's CPU time (s), its peak resident size (bytes),
    whether End showed the last line on row 22 and whether the search put
    it on row 0."""
    wrapper = os.path.join(work, "rusage.py")
    with open(wrapper, "w") as f:
        f.write(RUSAGE)
    result = os.path.join(work, "leaflo.rusage")
    if os.path.exists(result):
        os.unlink(result)
    session = Tmux(work, work, f"tmux -S {work}/tmux.sock wait-for go; "
                               + command.replace("{run}",
                                                 f"{sys.executable} {wrapper} {result} {leaflo}"))
    found = None
    try:
        session.tmux("wait-for", "-S", "go")
        wait_pane(session, lambda r: r[0].rstrip() == first, "the first page", limit)
        session.tmux("send-keys", "End")
        rows = wait_pane(session, lambda r: r[0].rstrip() != first, "the page after End", limit)
        whole = len(rows) > 22 and rows[22].rstrip() == last
        if search is not None:
            session.tmux("send-keys", "Home")
            wait_pane(session, lambda r: r[0].rstrip() == first, "the first page again", limit)
            session.tmux("send-keys", "/")
            wait_pane(session, lambda r: r[0].startswith("Search for:"), "the prompt", limit)
            session.tmux("send-keys", "-l", search)
            session.tmux("send-keys", "Enter")
            rows = wait_pane(session, lambda r: not r[0].startswith("Search for:"),
                             "the search's page", limit)
            found = rows[0].rstrip() == last
        session.tmux("send-keys", "Escape")
        end = time.monotonic() + 60
        while not os.path.exists(result) and time.monotonic() < end:
            time.sleep(0.02)
    finally:
        session.close()
    if not os.path.exists(result):
        sys.exit("bench: leaflo did not end after ESC")
    with open(result) as f:
        cpu, rss, code = f.read().split()
    if int(code) != 0:
        sys.exit(f"bench: leaflo ended with {code}")
    return float(cpu), int(rss) * 1024, whole, found


def first_and_last(path):
    with open(path, "rb") as f:
        first = f.readline()
        f.seek(-200, os.SEEK_END)
        last = f.read().splitlines()[-1]
    return first.decode()[:79].rstrip(), last.decode()[:79].rstrip()


def lines_of(path):
    n = 0
    with open(path, "rb") as f:
        while chunk := f.read(1 << 24):
            n += chunk.count(b"\n")
    return n


# Memory beyond the text and its line ends: the program, its libraries,
# the terminal's state.
FEW_MB = 8 * MB


def memory_figure(t, what, rss, text_bytes, lines):
    """The peak memory against the text's size plus 8 bytes a line."""
    needed = text_bytes + 8 * lines
    t.add(f"{what}: peak memory - (text + 8 bytes a line)",
          f"{(rss - needed) / MB:.1f} MB", f"≤ {FEW_MB / MB:.0f} MB", rss - needed <= FEW_MB)


def bench_leaflo_big(t, leaflo, work, quick, report):
    """leaflo on a file of 100 MB in 2 million lines: opened, its first
    page shown, End, ESC; its CPU time against wc -l's on the same file,
    and its peak memory against the file's size and against the text's
    size plus its line ends."""
    t.section("leaflo on a 100 MB file of 2 million lines: open, first page, End, ESC")
    big = os.path.join(work, "big.txt")
    run([sys.executable, os.path.join(HERE, "gen_text.py"), "--size", str(100 * MB),
         "2000000", big])
    size = os.path.getsize(big)
    first, last = first_and_last(big)
    runs = []
    whole = True
    for _ in range(1 if quick else 3):
        cpu, rss, shown, _ = leaflo_run(leaflo, work, "exec {run} big.txt", first, last)
        whole = whole and shown
        runs.append((cpu, rss))
    wc = [wall(["wc", "-l", big], env=dict(os.environ, LC_ALL="C"))[1]
          for _ in range(3 if quick else 9)]
    cpu = statistics.median(c for c, _ in runs)
    rss = max(r for _, r in runs)
    wc_cpu = statistics.median(wc)
    ratio = cpu / wc_cpu if wc_cpu > 0 else float("inf")
    t.add(f"CPU time / wc -l's (median of {len(runs)} and {len(wc)})", f"{ratio:.2f}",
          "≤ 3.00", ratio <= 3.0)
    t.add("peak memory / file size", f"{rss / size:.2f}", "≤ 2.50", rss <= 2.5 * size)
    memory_figure(t, "100 MB file", rss, size, 2_000_000)
    t.add("End shows the file's last line", "yes" if whole else "no", "yes", whole)
    report.append(f"large file: {size:,} bytes in 2,000,000 lines; leaflo {cpu * 1000:.1f} ms "
                  f"CPU, peak {rss / MB:.1f} MB; wc -l {wc_cpu * 1000:.1f} ms CPU" +
                  ("" if whole else "; End showed another line than the file's last, so "
                                    "leaflo did not read the whole file"))


def bench_leaflo_huge(t, leaflo, work, report):
    """leaflo on 1 GB from a pipe (gen_text.py --stream: made as it is read,
    never on disk) and on a file of 100 million lines (seq): End and a
    search to the last line, and the peak memory against the text plus 8
    bytes a line."""
    t.section("leaflo on a 1 GB pipe and on a file of 100 million lines: End, a search")
    gen = f"{sys.executable} {os.path.join(HERE, 'gen_text.py')} --stream"
    first = subprocess.run(gen.split() + ["100"], capture_output=True, text=True,
                           check=True).stdout.splitlines()[0][:79].rstrip()
    last = "Zebra: the last line of the pipe"
    counts = os.path.join(work, "pipe.counts")
    cpu, rss, whole, found = leaflo_run(
        leaflo, work, f"{{ {gen} {1000 * MB} 2>{counts}; echo '{last}'; }} | "
        + "{run} /dev/stdin", first, last, search="Zebra")
    with open(counts) as f:
        size, lines = (int(n) for n in f.read().split())
    size, lines = size + len(last) + 1, lines + 1
    t.add("1 GB pipe: End shows the last line", "yes" if whole else "no", "yes", whole)
    t.add("1 GB pipe: a search finds the last line", "yes" if found else "no", "yes", found)
    memory_figure(t, "1 GB pipe", rss, size, lines)
    report.append(f"1 GB pipe: {size:,} bytes in {lines:,} lines; leaflo {cpu:.2f} s CPU, "
                  f"peak {rss / MB:.1f} MB")
    many = os.path.join(work, "lines.txt")
    with open(many, "wb") as f:
        subprocess.run(["seq", "1", "100000000"], stdout=f, check=True)
    size = os.path.getsize(many)
    try:
        cpu, rss, whole, found = leaflo_run(leaflo, work, "exec {run} lines.txt", "1",
                                            "100000000", search="100000000")
    finally:
        os.unlink(many)
    t.add("100,000,000 lines: End shows the last line", "yes" if whole else "no", "yes", whole)
    t.add("100,000,000 lines: a search finds the last line", "yes" if found else "no", "yes",
          found)
    memory_figure(t, "100,000,000 lines", rss, size, 100_000_000)
    report.append(f"100,000,000 lines: {size:,} bytes; leaflo {cpu:.2f} s CPU, "
                  f"peak {rss / MB:.1f} MB")


# --- profiles ---------------------------------------------------------------

def visible(data, limit):
    s = data[:limit].decode("utf-8", "backslashreplace")
    s = s.replace("\x1b", "\\E").replace("\r", "\\r").replace("\n", "\\n")
    s = re.sub(r"[\x00-\x1f]", lambda m: f"^{chr(ord(m.group()) + 64)}", s)
    return s + (" ..." if len(data) > limit else "")


CSI_NAMES = {"m": "SGR (colours)", "H": "cursor position", "r": "scroll region",
             "L": "insert lines", "M": "delete lines", "S": "scroll up", "T": "scroll down",
             "K": "erase in line", "J": "erase in display", "X": "erase chars",
             "h": "modes set", "l": "modes reset", "A": "cursor up", "B": "cursor down",
             "C": "cursor right", "D": "cursor left", "G": "cursor column",
             "d": "cursor row", "b": "repeat char", "@": "insert chars", "P": "delete chars"}
SEQ = re.compile(rb"\x1b\[[0-9;?>]*[ -/]*[@-~]|\x1b[()][0-9A-Za-z]|\x1b.", re.S)


def kinds(data):
    """Counts the bytes of a capture by what they do."""
    counts = {}
    pos = 0
    for m in SEQ.finditer(data):
        counts["text"] = counts.get("text", 0) + m.start() - pos
        seq = m.group()
        if seq[1:2] == b"[":
            key = CSI_NAMES.get(seq[-1:].decode(), "CSI ..." + seq[-1:].decode())
        elif seq[1:2] in (b"(", b")"):
            key = "charset"
        else:
            key = "ESC " + seq[1:].decode("latin-1")
        counts[key] = counts.get(key, 0) + len(seq)
        pos = m.end()
    counts["text"] = counts.get("text", 0) + len(data) - pos
    return counts


def tidy(line, tarnel):
    """Drops the build's and the source tree's paths from a profile line."""
    line = line.replace(f" [{tarnel}]", "")
    source = os.environ.get("BENCH_SOURCE_DIR")
    if source:
        line = line.replace(os.path.join(source, ""), "")
    return line


def profile(prof_bin, big, work, captures):
    print()
    print("== where tarnel's instructions go (callgrind, RelWithDebInfo, "
          f"{os.path.getsize(big):,} bytes) ==")
    tarnel = os.path.join(prof_bin, "tarnel")
    _, out = callgrind(tarnel, big, work, "profile")
    ann = subprocess.run(["callgrind_annotate", "--inclusive=no", out], capture_output=True,
                         text=True).stdout
    lines = ann.splitlines()
    start = next((i for i, l in enumerate(lines) if "file:function" in l), 0)
    for l in lines[max(0, start - 4):start + 26]:
        print(tidy(l, tarnel))
    ann = subprocess.run(["callgrind_annotate", "--inclusive=yes", out], capture_output=True,
                         text=True).stdout
    lines = ann.splitlines()
    start = next((i for i, l in enumerate(lines) if "file:function" in l), 0)
    print("-- inclusive --")
    shown = []
    for l in lines[start:]:
        l = tidy(l, tarnel)
        if l not in shown:
            shown.append(l)
        if len(shown) == 20:
            break
    print("\n".join(shown))
    print()
    print("== what leaflo sends per key (first pass; \\E is ESC) ==")
    seen = set()
    for name, data in captures:
        if name in seen:
            continue
        seen.add(name)
        k = ", ".join(f"{a} {b}" for a, b in sorted(kinds(data).items(), key=lambda x: -x[1])
                      if b)
        print(f"-- {name}: {len(data):,} bytes: {k or 'nothing'}")
        if data:
            print("   " + visible(data, 600))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", required=True)
    ap.add_argument("--work")
    ap.add_argument("--profile-bin")
    ap.add_argument("--quick", action="store_true")
    a = ap.parse_args()
    for tool in ("valgrind", "tmux", "wc", "cat", "ldd"):
        if shutil.which(tool) is None:
            sys.exit(f"bench: {tool} is needed")
    work = a.work or tempfile.mkdtemp(prefix="bench.")
    os.makedirs(work, exist_ok=True)
    binp = lambda n: os.path.join(a.bin, n)
    t = Table()
    report = []
    captures = []
    log("tarnel")
    big = bench_tarnel(t, binp("tarnel"), work, a.quick, report)
    log("leaflo in tmux")
    text, cpu_of, log_bytes = bench_leaflo_terminal(t, binp("leaflo"), work, a.quick, captures)
    log("leaflo against less")
    bench_leaflo_against_less(t, binp("leaflo"), work, a.quick, text, log_bytes)
    log("leaflo headless")
    bench_leaflo_latency(t, binp("leaflo_keys"), text, cpu_of, a.quick)
    log("leaflo on a large file")
    bench_leaflo_big(t, binp("leaflo"), work, a.quick, report)
    log("leaflo on 1 GB and on 100 million lines")
    bench_leaflo_huge(t, binp("leaflo"), work, report)
    print()
    t.print()
    print()
    for r in report:
        print(r)
    if a.profile_bin:
        profile(a.profile_bin, big, work, captures)
    if not a.work:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
