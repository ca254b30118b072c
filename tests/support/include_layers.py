"""Fails when folders of the program include each other round in a circle (core/data and
core/app, or a window and the main window that opens it): each folder's files may include
only folders below it. Prints every edge of a circle with the files that make it."""
import collections
import os
import re
import sys

root = sys.argv[1]
edges = collections.defaultdict(set)
made_by = collections.defaultdict(list)
for folder, _, names in os.walk(root):
    for name in names:
        if not name.endswith((".h", ".cpp")):
            continue
        path = os.path.join(folder, name)
        parts = os.path.relpath(path, root).split(os.sep)
        if len(parts) < 3:
            continue
        source = "/".join(parts[:2])
        with open(path, encoding="utf-8") as f:
            for m in re.finditer(r'#include "((?:core|ui)/[a-z_]+)/', f.read()):
                if m.group(1) != source:
                    edges[source].add(m.group(1))
                    made_by[(source, m.group(1))].append(os.path.relpath(path, root))


def reachable(start):
    seen, todo = set(), [start]
    while todo:
        for nxt in edges.get(todo.pop(), ()):
            if nxt not in seen:
                seen.add(nxt)
                todo.append(nxt)
    return seen


circles = [(a, b) for a in sorted(edges) for b in sorted(edges[a]) if a in reachable(b)]
for a, b in circles:
    print("%s includes %s, which leads back: %s" % (a, b, ", ".join(sorted(set(made_by[(a, b)]))[:5])))
sys.exit(1 if circles else 0)
