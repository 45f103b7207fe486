#!/usr/bin/env python3
# Generates the same macro work for brismond, GNU m4 and nasm -E, one directory per tool
# and workload, with the line counts each expanded output must have.
#
# Workloads:
#   calls   20000 call lines from two libraries of 50 macros, each call 3 output lines
#           (parameters 1 and 2, one local label used twice), and 2000 plain lines
#   nested  the same 20000 calls, but each body calls a macro of the other library, four
#           levels deep; the levels together still give 3 output lines per call
#   plain   a pass-through of 65000 lines without any call
#
# Usage: generate.py OUTDIR   (writes OUTDIR/<workload>/{brismond,m4,nasm}/ and
#                              OUTDIR/<workload>/expected.json)
import json
import os
import sys

MACROS = 50
CALLS = 20000
PLAIN = 2000
PASS_THROUGH = 65000
REGISTERS = ["ax", "bx", "cx", "dx", "si", "di", "bp"]


def plain_line(i):
    """A source line with no "." outside comments and quotes, no macro name, no quote."""
    kinds = [
        "        mov {r}, {n}",
        "        add {r}, word ptr [bx+{n}]",
        "lbl{n}:",
        "        push {r}",
        "        ; a comment line number {n}",
        "",
        "        cmp {r}, {n}h",
        "        int 21h",
    ]
    return kinds[i % len(kinds)].format(r=REGISTERS[i % len(REGISTERS)], n=i)


def arguments(i):
    return REGISTERS[i % 7], REGISTERS[(i * 3 + 1) % 7]


class Macro:
    """One macro: its library (1 or 2), its index, its lines and the macro it calls."""

    def __init__(self, library, index, own, callee=None):
        self.library, self.index, self.own, self.callee = library, index, own, callee


def flat_macros():
    # Each body: a labelled line, a line with both parameters, a jump to the label.
    macros = []
    for library in (1, 2):
        for i in range(MACROS):
            own = [("label", "mov", "@1, @2"), ("plain", "add", "@1, %d" % (i + library)),
                   ("plain", "jnz", "@L")]
            macros.append(Macro(library, i, own))
    return macros


def nested_macros():
    # Level of macro i is i % 4 + 1; a macro of level k > 1 calls the macro of level k - 1
    # with the next lower index in the other library. Own lines: level 4 the labelled
    # line, level 3 the add, level 2 none (it only passes its arguments on), level 1 the
    # jump; so a call of a level-4 macro gives 3 lines in all.
    macros = []
    for library in (1, 2):
        for i in range(MACROS):
            level = i % 4 + 1
            own = {4: [("label", "mov", "@1, @2")],
                   3: [("plain", "add", "@1, %d" % (i + library))],
                   2: [],
                   1: [("plain", "jnz", "@L")]}[level]
            callee = (3 - library, i - 1) if level > 1 else None
            macros.append(Macro(library, i, own, callee))
    return macros


def body_line(kind, op, operands, style):
    """One body line in the style of a tool: parameters and the local label."""
    if style == "brismond":
        ops = operands.replace("@L", "@Lx")
        return ("@Lx:    %s %s" % (op, ops)) if kind == "label" else "        %s %s" % (op, ops)
    if style == "m4":
        ops = operands.replace("@1", "$1").replace("@2", "$2").replace("@L", "LBL")
        return ("LBL:    %s %s" % (op, ops)) if kind == "label" else "        %s %s" % (op, ops)
    ops = operands.replace("@1", "%1").replace("@2", "%2").replace("@L", "%%x")
    return ("%%%%x:    %s %s" % (op, ops)) if kind == "label" else "        %s %s" % (op, ops)


def call_text(library, index, a, b, style):
    if style == "brismond":
        return "Lib%d.M%d(%s,%s)" % (library, index, a, b)
    if style == "m4":
        return "Lib%d_M%d(%s,%s)" % (library, index, a, b)
    return "Lib%d_M%d %s, %s" % (library, index, a, b)


def library_text(macros, library, style):
    lines = []
    if style == "m4":
        lines.append("m4_define(`LBLN', 0)m4_dnl")
    for m in (m for m in macros if m.library == library):
        body = [body_line(kind, op, ops, style) for kind, op, ops in m.own]
        if m.callee:
            args = {"brismond": ("@2", "@1"), "m4": ("$2", "$1"), "nasm": ("%2", "%1")}[style]
            body.insert(len(body) if m.own and m.own[0][0] == "label" else 0,
                        "        " + call_text(m.callee[0], m.callee[1], args[0], args[1], style))
        if style == "brismond":
            lines.append("M%d(a,b)" % m.index)
            lines.extend(body)
            lines.append(".")
        elif style == "m4":
            # The counter names the label; pushdef keeps it for this expansion only.
            uses_label = any("LBL" in line for line in body)
            prefix = "m4_pushdef(`LBL', AGL`'LBLN)m4_define(`LBLN', m4_incr(LBLN))" \
                if uses_label else ""
            suffix = "`'m4_popdef(`LBL')" if uses_label else ""
            lines.append("m4_define(`Lib%d_M%d', `%s%s%s')m4_dnl"
                         % (library, m.index, prefix, "\n".join(body), suffix))
        else:
            lines.append("%%macro Lib%d_M%d 2" % (library, m.index))
            lines.extend(body)
            lines.append("%endmacro")
    return lines


def top_calls(macros):
    """The (library, index) of each of the CALLS call lines: the macros of the longest
    call chains (every macro when none calls another)."""
    by_key = {(m.library, m.index): m for m in macros}

    def depth(m):
        return 1 + (depth(by_key[m.callee]) if m.callee else 0)

    deepest = max(depth(m) for m in macros)
    tops = [m for m in macros if depth(m) == deepest]
    return [(tops[i % len(tops)].library, tops[i % len(tops)].index) for i in range(CALLS)]


def source_lines(macros, style):
    lines = []
    calls = top_calls(macros)
    every = CALLS // PLAIN
    for i, (library, index) in enumerate(calls):
        if i % every == 0:
            lines.append(plain_line(i // every))
        a, b = arguments(i)
        lines.append("        " + call_text(library, index, a, b, style))
    return lines


def write(path, lines, crlf):
    end = "\r\n" if crlf else "\n"
    with open(path, "w", encoding="ascii", newline="") as f:
        f.write("".join(line + end for line in lines))


def expected_counts(plain_lines, calls):
    """Lines that are not empty in each tool's output, and the labels every output must
    hold. nasm -E drops comments, so a comment line comes out empty there."""
    filled = [line for line in plain_lines if line.strip()]
    code = [line for line in filled if not line.strip().startswith(";")]
    return {"brismond": calls * 3 + len(filled), "m4": calls * 3 + len(filled),
            "nasm": calls * 3 + len(code), "labels": calls}


def write_macro_workload(root, macros):
    expected = expected_counts([plain_line(i) for i in range(PLAIN)], CALLS)
    for style in ("brismond", "m4", "nasm"):
        d = os.path.join(root, style)
        os.makedirs(d, exist_ok=True)
        src = source_lines(macros, style)
        crlf = style == "brismond"
        if style == "brismond":
            write(os.path.join(d, "Lib1.mac"), library_text(macros, 1, style), crlf)
            write(os.path.join(d, "Lib2.mac"), library_text(macros, 2, style), crlf)
            write(os.path.join(d, "main.src"), src, crlf)
        elif style == "m4":
            write(os.path.join(d, "lib1.m4"), library_text(macros, 1, style), crlf)
            write(os.path.join(d, "lib2.m4"), library_text(macros, 2, style), crlf)
            write(os.path.join(d, "main.m4"),
                  ["m4_include(`lib1.m4')m4_include(`lib2.m4')m4_dnl"] + src, crlf)
        else:
            write(os.path.join(d, "lib1.inc"), library_text(macros, 1, style), crlf)
            write(os.path.join(d, "lib2.inc"), library_text(macros, 2, style), crlf)
            write(os.path.join(d, "main.nasm"),
                  ['%include "lib1.inc"', '%include "lib2.inc"'] + src, crlf)
    with open(os.path.join(root, "expected.json"), "w") as f:
        json.dump(expected, f)


def write_plain_workload(root):
    lines = [plain_line(i) for i in range(PASS_THROUGH)]
    for style in ("brismond", "m4", "nasm"):
        d = os.path.join(root, style)
        os.makedirs(d, exist_ok=True)
        name = {"brismond": "main.src", "m4": "main.m4", "nasm": "main.nasm"}[style]
        write(os.path.join(d, name), lines, style == "brismond")
    with open(os.path.join(root, "expected.json"), "w") as f:
        json.dump(expected_counts(lines, 0), f)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: generate.py OUTDIR")
    out = sys.argv[1]
    write_macro_workload(os.path.join(out, "calls"), flat_macros())
    write_macro_workload(os.path.join(out, "nested"), nested_macros())
    write_plain_workload(os.path.join(out, "plain"))


if __name__ == "__main__":
    main()
