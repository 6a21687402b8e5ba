#!/usr/bin/env python3
"""The network benchmark's NET lines as a Markdown table, the baseline's beside this tree's."""
import sys

rows = {}
labels = []
for path in sys.argv[1:]:
    for line in open(path, encoding="utf-8"):
        if not line.startswith("NET,"):
            continue
        # NET,label,rtt,road,ms,floor,connections,up,down,cover requests,cpu
        fields = line.strip().split(",")
        label = ",".join(fields[1:-9])  # a label may hold commas
        rtt, road, ms, floor, conns, up, down, covers, cpu = fields[-9:]
        if label not in labels:
            labels.append(label)
        rows.setdefault((int(rtt), road), {})[label] = (float(ms), float(floor), int(conns), int(up) + int(down),
                                                       int(covers), float(cpu))

labels.sort(key=lambda l: not l.startswith("before"))
print("| round trip | road | " + " | ".join(
    f"{l}: time (× floor), connections, bytes, cover requests, CPU" for l in labels) + " |")
print("|---|---|" + "---|" * len(labels))
for (rtt, road) in sorted(rows, key=lambda k: (k[0], ["start", "books", "warm"].index(k[1]))):
    cells = []
    for l in labels:
        f = rows[(rtt, road)].get(l)
        if not f:
            cells.append("–")
            continue
        ms, floor, conns, nbytes, covers, cpu = f
        cells.append(f"{ms:.0f} ms ({ms / floor:.2f}×), {conns}, {nbytes / 1024:.1f} KB, {covers}, {cpu:.0f} ms")
    print(f"| {rtt} ms | {road} | " + " | ".join(cells) + " |")
