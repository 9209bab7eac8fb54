#!/usr/bin/env python3
"""Prints every function declared in a header under src/ that nothing under
src/ refers to: the candidates for wiring into the program, for keeping as an
interface other callers use, or for removal.

A name counts as reached when it occurs anywhere under src/ (code only, not
comments or strings) other than where a function of that name is declared or
defined; so one used overload reaches all of its name, and a function whose
address is taken counts as reached. Overrides of virtual functions (called
through their base class), constructors, destructors and operators are left
out. Needs Universal Ctags.

Member functions are listed too with --members (many are a class's
accessors kept for completeness).

Usage: scripts/unreached-functions.py [--members] [source folder, default src]
"""
import collections
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ARGS = [a for a in sys.argv[1:] if a != "--members"]
MEMBERS = "--members" in sys.argv[1:]
SRC = ARGS[0] if ARGS else os.path.join(ROOT, "src")

IDENT = re.compile(r"[A-Za-z_][A-Za-z_0-9]*")


def sources():
    for folder, _, files in os.walk(SRC):
        for name in sorted(files):
            if name.endswith((".h", ".cpp")):
                yield os.path.join(folder, name)


def tags(files):
    """(name, kind, file, line, scope, pattern) of every function and prototype."""
    out = subprocess.run(
        ["ctags", "-f", "-", "--language-force=c++", "--c++-kinds=fp",
         "--fields=+nKsS", "--extras=-q"] + list(files),
        check=True, capture_output=True, text=True).stdout
    for row in out.splitlines():
        parts = row.split("\t")
        if len(parts) < 4:
            continue
        name, path, pattern = parts[0], parts[1], parts[2]
        fields = dict(p.split(":", 1) for p in parts[3:] if ":" in p)
        kind = parts[3] if ":" not in parts[3] else fields.get("kind", "")
        line = int(fields.get("line", "0"))
        scope = ""
        for key in ("class", "struct", "namespace", "union"):
            if key in fields:
                scope = fields[key]
        yield name, kind, path, line, scope, pattern


def code_lines(path):
    """The file's lines with comments and string and character literals blanked."""
    text = open(path, encoding="utf-8", errors="replace").read()
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            while i < n and text[i] != "\n":
                i += 1
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append("".join(ch if ch == "\n" else " " for ch in text[i:end]))
            i = end
        elif c == '"' and re.search(r'R$', text[max(0, i - 1):i]) and text[i + 1:i + 2] != "\\":
            m = re.match(r'"([^(\s]*)\(', text[i:])
            if not m:
                out.append(c)
                i += 1
                continue
            close = ")" + m.group(1) + '"'
            end = text.find(close, i)
            end = n if end < 0 else end + len(close)
            out.append("".join(ch if ch == "\n" else " " for ch in text[i:end]))
            i = end
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(" " * (min(j + 1, n) - i))
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out).split("\n")


def main():
    files = list(sources())
    decl_sites = collections.defaultdict(set)  # name -> {(file, line)}
    declared = {}  # (scope, name) -> (file, line, signature line) of the header declaration
    for name, kind, path, line, scope, pattern in tags(files):
        decl_sites[name].add((path, line))
        if not path.endswith(".h"):
            continue
        if name.startswith("operator") or name.startswith("~"):
            continue
        if scope and scope.split("::")[-1] == name:
            continue  # constructor
        if re.search(r"\boverride\b|\bfinal\b", pattern):
            continue
        if name.startswith("__anon"):
            continue  # a lambda ctags takes for a function
        member = scope and scope.split("::")[-1] not in ("lentiva", "test", "fuzz")
        if member and not MEMBERS:
            continue
        declared.setdefault((scope, name), (path, line))

    used = collections.Counter()
    for path in files:
        for number, line in enumerate(code_lines(path), 1):
            for m in IDENT.finditer(line):
                name = m.group(0)
                if name in decl_sites and (path, number) not in decl_sites[name]:
                    used[name] += 1

    rows = []
    for (scope, name), (path, line) in declared.items():
        if used[name] == 0:
            rows.append((os.path.relpath(path, ROOT), line, (scope + "::" if scope else "") + name))
    for path, line, name in sorted(rows):
        print(f"{path}:{line}\t{name}")
    print(f"{len(rows)} functions declared and never referred to", file=sys.stderr)


if __name__ == "__main__":
    main()
