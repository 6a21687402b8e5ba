#!/usr/bin/env python3
"""Turns the benchmark programs' CSV and SAMPLE lines into bench-results/.

Usage: bench/report.py OUT_DIR LOG [LOG ...]
Writes OUT_DIR/results.csv, results.md, samples.csv and distributions.svg (the
rounds of the start-up and book-window figures, client against baseline)."""
import csv
import html
import io
import sys

HEADER = ["bench", "measure", "baseline_or_goal", "method", "median", "min", "max",
          "client_median", "baseline_median", "unit", "rounds"]
PLOTTED = ["exec to first frame", "RSS on the sign-in screen",
           "book window cold (first opening)", "book window warm (second opening)"]


def rows_of(logs, prefix):
    out = []
    for log in logs:
        with open(log, encoding="utf-8", errors="replace") as f:
            for line in f:
                if line.startswith(prefix):
                    out.append(next(csv.reader(io.StringIO(line[len(prefix):].strip()))))
    return out


def markdown(rows):
    lines = ["| Measure | Client / baseline: median (min–max) | Baseline or goal | Client, baseline (median) | Rounds | Method |",
             "|---|---|---|---|---|---|"]
    for r in rows:
        d = dict(zip(HEADER, r))
        if d["baseline_median"]:
            figure = f"**{float(d['median']):.2f}×** ({float(d['min']):.2f}–{float(d['max']):.2f})"
            absolute = f"{d['client_median']}, {d['baseline_median']} {d['unit']}"
            against = d["baseline_or_goal"]
        else:
            figure = f"**{float(d['median']):.2f} {d['unit']}**"
            if d["min"] != d["max"]:
                figure += f" ({float(d['min']):.2f}–{float(d['max']):.2f})"
            absolute = ""
            against = "goal " + d["baseline_or_goal"]
        lines.append(f"| {d['measure']} | {figure} | {against} | {absolute} | {d['rounds']} | {d['method']} |")
    return "\n".join(lines) + "\n"


def svg(samples):
    panel_h, width, left = 70, 760, 230
    panels = [m for m in PLOTTED if any(s[1] == m for s in samples)]
    height = 40 + panel_h * len(panels)
    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" font-family="sans-serif" font-size="12">',
           '<rect width="100%" height="100%" fill="white"/>',
           '<text x="10" y="20" font-size="14">Rounds of one run: client (purple) against its baseline (grey); bar = median</text>']
    for i, measure in enumerate(panels):
        y0 = 40 + i * panel_h
        values = {who: [float(s[3]) for s in samples if s[1] == measure and s[2] == who] for who in ("client", "baseline")}
        everything = values["client"] + values["baseline"]
        lo, hi = 0.0, max(everything) * 1.05
        x = lambda v: left + (width - left - 20) * (v - lo) / (hi - lo or 1)
        unit = "MB" if "RSS" in measure else "ms"
        out.append(f'<text x="10" y="{y0 + 30}">{html.escape(measure)} ({unit})</text>')
        out.append(f'<line x1="{left}" y1="{y0 + 55}" x2="{width - 20}" y2="{y0 + 55}" stroke="#999"/>')
        for t in range(5):
            v = lo + (hi - lo) * t / 4
            out.append(f'<text x="{x(v):.1f}" y="{y0 + 68}" text-anchor="middle" font-size="10">{v:.0f}</text>')
        for row, (who, colour) in enumerate((("client", "#82448C"), ("baseline", "#888888"))):
            cy = y0 + 20 + row * 20
            vs = sorted(values[who])
            for v in vs:
                out.append(f'<circle cx="{x(v):.1f}" cy="{cy}" r="3.5" fill="{colour}" fill-opacity="0.6"/>')
            if vs:
                med = vs[len(vs) // 2] if len(vs) % 2 else (vs[len(vs) // 2 - 1] + vs[len(vs) // 2]) / 2
                out.append(f'<line x1="{x(med):.1f}" y1="{cy - 8}" x2="{x(med):.1f}" y2="{cy + 8}" stroke="{colour}" stroke-width="2"/>')
    out.append("</svg>")
    return "\n".join(out) + "\n"


def main():
    out_dir, logs = sys.argv[1], sys.argv[2:]
    rows = rows_of(logs, "CSV,")
    samples = rows_of(logs, "SAMPLE,")
    with open(f"{out_dir}/results.csv", "w", newline="") as f:
        w = csv.writer(f)
        w.writerow(HEADER)
        w.writerows(rows)
    with open(f"{out_dir}/samples.csv", "w", newline="") as f:
        w = csv.writer(f)
        w.writerow(["bench", "measure", "who", "value"])
        w.writerows(samples)
    with open(f"{out_dir}/results.md", "w") as f:
        f.write(markdown(rows))
    with open(f"{out_dir}/distributions.svg", "w") as f:
        f.write(svg(samples))
    sys.stdout.write(markdown(rows))


main()
