#!/usr/bin/env python3
"""include-cycles.py [--folders] [--all]

Reads every `#include "folder/module.h"` under src/ and prints the largest
cycle among the modules (a module is a header with its source file) as the
largest strongly connected component of the include graph. With --folders
the graph's nodes are the folders instead. --all lists every cycle, largest
first. Qt and system headers are left out.
"""
import os
import re
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def modules():
    graph = {}
    for folder, _, files in os.walk(ROOT):
        for name in files:
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(folder, name)
            rel = os.path.relpath(path, ROOT)
            node = os.path.splitext(rel)[0]
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read()
            targets = graph.setdefault(node, set())
            for inc in INCLUDE.findall(text):
                target = os.path.splitext(inc)[0]
                if os.path.exists(os.path.join(ROOT, inc)) and target != node:
                    targets.add(target)
    return graph


def to_folders(graph):
    folders = {}
    for node, targets in graph.items():
        f = node.split("/")[0]
        dest = folders.setdefault(f, set())
        for t in targets:
            if t.split("/")[0] != f:
                dest.add(t.split("/")[0])
    return folders


def components(graph):
    # Tarjan's algorithm, iterative.
    index, low, stack, on, result = {}, {}, [], set(), []
    counter = [0]
    for start in graph:
        if start in index:
            continue
        work = [(start, iter(sorted(graph.get(start, ()))))]
        index[start] = low[start] = counter[0]
        counter[0] += 1
        stack.append(start)
        on.add(start)
        while work:
            node, it = work[-1]
            advanced = False
            for nxt in it:
                if nxt not in graph:
                    continue
                if nxt not in index:
                    index[nxt] = low[nxt] = counter[0]
                    counter[0] += 1
                    stack.append(nxt)
                    on.add(nxt)
                    work.append((nxt, iter(sorted(graph.get(nxt, ())))))
                    advanced = True
                    break
                if nxt in on:
                    low[node] = min(low[node], index[nxt])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                comp = []
                while True:
                    n = stack.pop()
                    on.discard(n)
                    comp.append(n)
                    if n == node:
                        break
                if len(comp) > 1:
                    result.append(sorted(comp))
    return sorted(result, key=len, reverse=True)


def main():
    graph = modules()
    if "--folders" in sys.argv:
        graph = to_folders(graph)
    cycles = components(graph)
    if not cycles:
        print("no cycle")
        return
    for c in cycles if "--all" in sys.argv else cycles[:1]:
        print(f"{len(c)}: {' '.join(c)}")


main()
