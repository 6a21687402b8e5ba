#!/usr/bin/env python3
"""Resident memory of running processes by mapping, side by side.

Usage: scripts/rss-breakdown.py PID [PID ...]
Groups /proc/PID/smaps by file (shared libraries, fonts, …); anonymous memory
is grouped as [heap], [stack] or anonymous mappings by size. Prints the rows
where the processes differ most first (MB)."""
import collections
import re
import sys


def breakdown(pid):
    rows = collections.Counter()
    name, size = None, 0
    with open(f"/proc/{pid}/smaps") as f:
        for line in f:
            head = re.match(r"^([0-9a-f]+)-([0-9a-f]+) \S+ \S+ \S+ \S+\s*(.*)$", line)
            if head:
                size = int(head.group(2), 16) - int(head.group(1), 16)
                name = head.group(3).strip() or (
                    "anon >= 8 MB" if size >= 8 << 20 else "anon 1-8 MB" if size >= 1 << 20 else "anon < 1 MB")
            elif line.startswith("Rss:"):
                rows[name] += int(line.split()[1]) / 1024
    return rows


def main():
    pids = sys.argv[1:]
    tables = [breakdown(p) for p in pids]
    names = set().union(*tables)
    order = sorted(names, key=lambda n: -(max(t[n] for t in tables) - min(t[n] for t in tables)))
    print("%-60s" % "mapping" + "".join("%12s" % p for p in pids))
    print("%-60s" % "total" + "".join("%12.1f" % sum(t.values()) for t in tables))
    for n in order[:25]:
        print("%-60s" % n[-60:] + "".join("%12.1f" % t[n] for t in tables))


main()
