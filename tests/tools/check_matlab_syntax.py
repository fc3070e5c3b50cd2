#!/usr/bin/python3
"""Fails on syntax that Octave takes and MATLAB does not, in the .m files
that a MATLAB user runs (the build function, the help files, the demo).

Comments and quoted text are skipped; what is left must not use Octave's
extensions: ! and != for negation, # comments, ++ and the other operator
assignments, printf, rows and columns, endif and the other end words,
unwind_protect, double-quoted text (a string object in MATLAB, not a char
array), and indexing the result of a call, f(x)(k).

Usage: check_matlab_syntax.py FILE...   or   check_matlab_syntax.py --self-test
"""
import re
import sys

FORBIDDEN = [
    (re.compile(r"!"), "! (use ~)"),
    (re.compile(r"#"), "# comment (use %)"),
    (re.compile(r"\+\+|--(?!-)|[-+*/^|&]="), "operator assignment or ++"),
    (re.compile(r"(?<![\w.])(printf|puts|fputs|rows|columns)\s*\("), "Octave-only function"),
    (re.compile(r"\b(endif|endfor|endwhile|endfunction|endswitch|end_try_catch|unwind_protect\w*)\b"),
     "Octave-only keyword"),
    (re.compile(r"\)\s*[({]"), "indexing a call's result"),
]


def code_of(line):
    """The line without its comment and with quoted text blanked, or the
    problem when it holds double-quoted text."""
    out = []
    k = 0
    while k < len(line):
        c = line[k]
        if c == "%":
            break
        if c == '"':
            return None, 'double-quoted text (use single quotes)'
        # A quote right after a name, a closing bracket or a quote is a
        # transpose; after a space or an operator it starts text.
        prev = out[-1] if out else ""
        if c == "'" and not (prev.isalnum() or prev in ")]}_.'"):
            end = k + 1
            while end < len(line):
                if line[end] == "'" and line[end + 1:end + 2] == "'":
                    end += 2
                elif line[end] == "'":
                    break
                else:
                    end += 1
            out.append("''")
            k = end + 1
            continue
        out.append(c)
        k += 1
    return "".join(out), None


def problems(text):
    found = []
    block = False
    for number, line in enumerate(text.splitlines(), 1):
        stripped = line.strip()
        if stripped == "%{":
            block = True
        if block:
            block = stripped != "%}"
            continue
        code, problem = code_of(line)
        if problem:
            found.append((number, problem, line))
            continue
        for pattern, what in FORBIDDEN:
            if pattern.search(code):
                found.append((number, what, line))
    return found


def self_test():
    bad = ["if ! x", "if x != 1", "x += 1", "k++;", "printf('a')", "n = rows(a);", "endif",
           "s = \"text\";", "v = f(x)(2);", "y = 1  # note", "unwind_protect"]
    good = ["if ~x", "x = y';", "fprintf('%d!\\n', k)", "s = 'it''s # fine'", "n = size(a, 1);",
            "c{1}(2)", "z = a.' + b';", "% printf(x) != y", "x = [a' b'];", "f([old ' -std=c++17'])"]
    wrong = [b for b in bad if not problems(b)] + [g for g in good if problems(g)]
    for w in wrong:
        print("self-test misjudges:", w)
    return 1 if wrong else 0


def main(paths):
    failed = 0
    for path in paths:
        with open(path, encoding="utf-8") as f:
            for number, what, line in problems(f.read()):
                print(f"{path}:{number}: {what}: {line.strip()}")
                failed = 1
    if not failed:
        print(f"{len(paths)} files use syntax that MATLAB and Octave both parse")
    return failed


if __name__ == "__main__":
    sys.exit(self_test() if sys.argv[1:] == ["--self-test"] else main(sys.argv[1:]))
