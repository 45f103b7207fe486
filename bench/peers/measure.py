#!/usr/bin/env python3
# Runs brismond, GNU m4, nasm -E and cp on the workloads that generate.py wrote, checks
# that every tool expanded all of the work, and prints median times, peak memory, ratios.
#
# Usage: measure.py WORKDIR BRISMOND [RUNS]
# Times come from hyperfine (no shell, warm-up runs, the median of RUNS runs), the four
# programs of a workload measured in turn in five rounds of one hyperfine run each; peak memory is
# the largest resident set of one run (/usr/bin/time), the median of three runs.
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile

WORKLOADS = [
    ("calls", "(a) 20000 calls, 2 libraries of 50 macros, + 2000 plain lines"),
    ("nested", "(b) the same, bodies calling further macros 4 levels deep"),
    ("plain", "(c) pass-through, 65000 lines without calls"),
]
TOOLS = ["brismond", "m4", "nasm", "cp"]


def commands(root, brismond):
    """The command line of each tool on one workload; all paths absolute."""
    b, m, n = (os.path.join(root, t) for t in ("brismond", "m4", "nasm"))
    return {
        "brismond": [brismond, os.path.join(b, "main.src")],
        "m4": ["m4", "-P", "-I", m, os.path.join(m, "main.m4")],
        "nasm": ["nasm", "-E", "-I", n + "/", os.path.join(n, "main.nasm"), "-o",
                 os.path.join(n, "out.txt")],
        "cp": ["cp", os.path.join(b, "main.src"), os.path.join(b, "copy.txt")],
    }


def run_once(argv, cwd, stdout):
    """Runs argv; a failure ends the measurement."""
    p = subprocess.run(argv, cwd=cwd, stdout=stdout, stderr=subprocess.PIPE)
    if p.returncode != 0:
        sys.exit("%s failed (exit %d): %s"
                 % (" ".join(argv), p.returncode, p.stderr.decode(errors="replace")))


def output_lines(path, skip=None):
    with open(path, "rb") as f:
        data = f.read()
    lines = data.split(b"\r\n" if b"\r\n" in data else b"\n")
    if lines and lines[-1] == b"":
        lines.pop()
    if skip:
        lines = [line for line in lines if not line.startswith(skip)]
    return [line.decode("latin-1") for line in lines]


def filled(lines):
    return [line for line in lines if line.strip()]


def check(name, lines, want_lines, want_labels, label_re, call_re):
    labels = sum(1 for line in lines if re.search(label_re, line))
    calls_left = sum(1 for line in lines if re.search(call_re, line))
    count = len(filled(lines))
    ok = count == want_lines and labels == want_labels and calls_left == 0
    print("  %-9s %6d lines of text (want %d), %6d labels (want %d), %d calls left%s"
          % (name, count, want_lines, labels, want_labels, calls_left,
             "" if ok else "   <-- NOT EXPANDED"))
    return ok


def verify(root, cmds):
    """Runs each tool once and checks its output; returns False when one falls short."""
    with open(os.path.join(root, "expected.json")) as f:
        want = json.load(f)
    b, m, n = (os.path.join(root, t) for t in ("brismond", "m4", "nasm"))
    run_once(cmds["brismond"], root, subprocess.DEVNULL)
    with open(os.path.join(m, "out.txt"), "wb") as out:
        run_once(cmds["m4"], root, out)
    run_once(cmds["nasm"], root, subprocess.DEVNULL)
    run_once(cmds["cp"], root, subprocess.DEVNULL)
    ok = check("brismond", output_lines(os.path.join(b, "main.asm")), want["brismond"],
               want["labels"], r"^AGL\d+:", r"Lib[12]\.")
    ok &= check("m4", output_lines(os.path.join(m, "out.txt")), want["m4"], want["labels"],
                r"AGL\d+:", r"Lib[12]_")
    ok &= check("nasm -E", output_lines(os.path.join(n, "out.txt"), skip=b"%line"),
                want["nasm"], want["labels"], r"\.\.@\d+\.x:", r"Lib[12]_")
    with open(os.path.join(b, "main.src"), "rb") as f1, \
            open(os.path.join(b, "copy.txt"), "rb") as f2:
        ok &= f1.read() == f2.read()
    return ok


def median_times(root, cmds, runs, rounds=5):
    """Median wall time in ms of each tool. The runs are split into rounds of hyperfine
    over all four tools in turn, so a slow spell of the machine falls on all of them."""
    samples = {tool: [] for tool in TOOLS}
    per_round = max(3, runs // rounds)
    for _ in range(rounds):
        with tempfile.NamedTemporaryFile(suffix=".json") as report:
            argv = ["hyperfine", "-N", "--style", "none", "--warmup", "2", "--runs",
                    str(per_round), "--output", "pipe", "--export-json", report.name]
            for tool in TOOLS:
                argv += ["-n", tool, subprocess.list2cmdline(cmds[tool])]
            subprocess.run(argv, cwd=root, check=True, stdout=subprocess.DEVNULL)
            for r in json.load(open(report.name))["results"]:
                samples[r["command"]] += r["times"]
    return {tool: statistics.median(times) * 1000.0 for tool, times in samples.items()}


def peak_rss(argv, cwd):
    """The peak resident set of one run in KiB, as /usr/bin/time reports it. (The rusage
    of a child of this script would count the script's own memory: the high-water mark
    survives exec.)"""
    with tempfile.NamedTemporaryFile(mode="r", suffix=".txt") as report:
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report.name] + argv, cwd=cwd,
                       check=True, stdout=subprocess.DEVNULL)
        return int(report.read().split()[-1])


def peak_memory(root, cmds):
    peaks = {}
    for tool in TOOLS:
        peaks[tool] = sorted(peak_rss(cmds[tool], root) for _ in range(3))[1]
    return peaks


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit("usage: measure.py WORKDIR BRISMOND [RUNS]")
    work, brismond = sys.argv[1], os.path.abspath(sys.argv[2])
    runs = int(sys.argv[3]) if len(sys.argv) == 4 else 30
    rows, all_ok = [], True
    for name, title in WORKLOADS:
        root = os.path.join(work, name)
        cmds = commands(root, brismond)
        print(title)
        all_ok &= verify(root, cmds)
        rows.append((name, median_times(root, cmds, runs), peak_memory(root, cmds)))
    if not all_ok:
        sys.exit("a tool did not expand all of the work; no table")
    print_table(rows)
    print_targets(rows)


def print_table(rows):
    print()
    print("| workload | brismond | m4 | nasm -E | cp | brismond/m4 | brismond/nasm | brismond/cp "
          "| peak KiB brismond / m4 / nasm |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|---:|")
    for name, t, mem in rows:
        print("| %s | %.1f ms | %.1f ms | %.1f ms | %.1f ms | %.2f | %.2f | %.2f | %d / %d / %d |"
              % (name, t["brismond"], t["m4"], t["nasm"], t["cp"], t["brismond"] / t["m4"],
                 t["brismond"] / t["nasm"], t["brismond"] / t["cp"], mem["brismond"],
                 mem["m4"], mem["nasm"]))


# The targets: a share of m4's and nasm's time on the macro workloads, of cp's on the
# pass-through, and the peak memory on calls.
PEER_SHARE = 0.12
CP_SHARE = 1.2


def print_targets(rows):
    print()
    results = []
    for name, t, mem in rows:
        if name in ("calls", "nested"):
            results.append(("%s: brismond <= %.2f x m4" % (name, PEER_SHARE),
                            t["brismond"] <= PEER_SHARE * t["m4"]))
            results.append(("%s: brismond <= %.2f x nasm -E" % (name, PEER_SHARE),
                            t["brismond"] <= PEER_SHARE * t["nasm"]))
        if name == "plain":
            results.append(("plain: brismond <= %.1f x cp" % CP_SHARE,
                            t["brismond"] <= CP_SHARE * t["cp"]))
        if name == "calls":
            results.append(("calls: brismond peak memory <= 6 MiB",
                            mem["brismond"] <= 6 * 1024))
    for what, met in results:
        print("  %-42s %s" % (what, "met" if met else "MISSED"))


if __name__ == "__main__":
    main()
