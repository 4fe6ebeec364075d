#!/usr/bin/env python3
"""Lays out Graphviz's example graphs with dot and neato and routes each with Heuristic 3 in both
styles; prints time and route quality per file beside the straight lines' figures, and totals.

Usage: scripts/route-corpus.py [--build DIR] [--cache DIR] [--timeout S] [--layout-timeout S]
                               [--engines dot,neato] [--styles polyline,orthogonal] [--only NAME]
                               [--families] [--markdown]

--families routes the generated hard families instead (overlap-labels 135/600/1500 with 2.7,
2.0 and 4 edges per vertex, dense-far 200/2000, seed 1). --markdown prints table rows.
The example graphs come from Debian's graphviz-doc (scripts/install-deps.sh installs it); the
layouts are kept in the cache folder (default build/corpus) and made only once.
"""
import argparse
import gzip
import json
import os
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
EXAMPLES = "/usr/share/doc/graphviz/examples/graphs"
FAMILIES = [("overlap-labels", 135, "2.7"), ("overlap-labels", 600, "2"), ("overlap-labels", 1500, "4"),
            ("dense-far", 200, "2"), ("dense-far", 2000, "2")]


def examples():
    if not os.path.isdir(EXAMPLES):
        subprocess.run([os.path.join(ROOT, "scripts", "install-deps.sh")], check=True)
    for sub in sorted(os.listdir(EXAMPLES)):
        folder = os.path.join(EXAMPLES, sub)
        for name in sorted(os.listdir(folder)):
            if name.endswith(".gv") or name.endswith(".gv.gz"):
                yield sub + "/" + name.replace(".gv.gz", "").replace(".gv", ""), os.path.join(folder, name)


def layouts(args, failed):
    """(name, engine, layout file) of every example that lays out within the time bound."""
    for name, path in examples():
        if args.only and args.only not in name:
            continue
        src = os.path.join(args.cache, "src", name + ".gv")
        if not os.path.exists(src):
            os.makedirs(os.path.dirname(src), exist_ok=True)
            opener = gzip.open if path.endswith(".gz") else open
            with opener(path, "rb") as f, open(src, "wb") as out:
                out.write(f.read())
        for engine in args.engines:
            dst = os.path.join(args.cache, engine, name + ".dot")
            if not os.path.exists(dst):
                os.makedirs(os.path.dirname(dst), exist_ok=True)
                try:
                    r = subprocess.run([engine, "-Tdot", "-o", dst + ".part", src], capture_output=True,
                                       timeout=args.layout_timeout)
                    ok = r.returncode == 0
                    why = r.stderr.decode(errors="replace").strip().splitlines()[-1:] if not ok else []
                except subprocess.TimeoutExpired:
                    ok, why = False, ["no layout within %g s" % args.layout_timeout]
                if not ok:
                    failed.append("%s (%s): %s" % (name, engine, " ".join(why) or "failed"))
                    if os.path.exists(dst + ".part"):
                        os.remove(dst + ".part")
                    continue
                os.replace(dst + ".part", dst)
            yield name, engine, dst


def generated(args):
    gen = os.path.join(args.build, "cli", "kelvara-gen")
    folder = os.path.join(args.cache, "families")
    os.makedirs(folder, exist_ok=True)
    for family, n, ratio in FAMILIES:
        dst = os.path.join(folder, "%s-%d.json" % (family, n))
        if not os.path.exists(dst):
            subprocess.run([gen, family, str(n), "1", dst, "--edges-per-vertex", ratio], check=True)
        yield "%s %d" % (family, n), "gen", dst


def route(args, path, style):
    """(straight figures, routed figures or None, seconds or None when stopped, error)."""
    cmd = [os.path.join(args.build, "cli", "kelvara-route"), "--heuristic", "3", "--style", style,
           "--metrics-straight", "--metrics", path]
    try:
        r = subprocess.run(cmd, capture_output=True, timeout=args.timeout)
        out, err, stopped = r.stdout, r.stderr, False
        if r.returncode != 0:
            return None, None, None, err.decode(errors="replace").strip().splitlines()[:1]
    except subprocess.TimeoutExpired as e:
        out, err, stopped = e.stdout or b"", b"", True
    lines = [json.loads(l) for l in out.decode(errors="replace").splitlines() if l.startswith("{")]
    straight = next((l for l in lines if l["heuristic"] == 0), None)
    routed = next((l for l in lines if l["heuristic"] == 3), None)
    return straight, routed, None if stopped else routed["seconds"], []


HEAD = ("graph", "engine", "style", "V", "E", "seconds", "ratio", "max", "bends", "cross", "overl", "entries",
        "through", "clear", "s.entries", "s.cross")


def show(args, cells):
    if args.markdown:
        print("| " + " | ".join(str(c) for c in cells) + " |")
    else:
        print("%-28s %-6s %-10s %5s %6s %8s %6s %7s %5s %7s %6s %7s %7s %6s %9s %7s" % tuple(cells))
    sys.stdout.flush()


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--build", default=os.path.join(ROOT, "build"))
    p.add_argument("--cache", default=None)
    p.add_argument("--timeout", type=float, default=60)
    p.add_argument("--layout-timeout", type=float, default=60)
    p.add_argument("--engines", default="dot,neato")
    p.add_argument("--styles", default="polyline,orthogonal")
    p.add_argument("--only", default="")
    p.add_argument("--families", action="store_true")
    p.add_argument("--markdown", action="store_true")
    args = p.parse_args()
    args.cache = args.cache or os.path.join(args.build, "corpus")
    args.engines = args.engines.split(",")
    styles = args.styles.split(",")
    failed, unread = [], []
    totals = {}
    show(args, HEAD)
    if args.markdown:
        print("|" + "---|" * len(HEAD))
    for name, engine, path in (generated(args) if args.families else layouts(args, failed)):
        for style in styles:
            straight, routed, seconds, err = route(args, path, style)
            if straight is None:
                unread.append("%s (%s): %s" % (name, engine, " ".join(err)))
                break
            t = totals.setdefault((engine, style), dict(files=0, V=0, E=0, seconds=0.0, ratio=0.0, bends=0.0,
                                                        cross=0, overl=0, entries=0, sentries=0, scross=0,
                                                        stopped=0))
            if routed is None:
                show(args, (name, engine, style, straight["vertices"], straight["edges"],
                            ">%g" % args.timeout, "-", "-", "-", "-", "-", "-", "-", "-",
                            straight["entries"], straight["crossings"]))
                t["stopped"] += 1
                continue
            e = routed["edges"]
            show(args, (name, engine, style, routed["vertices"], e, "%.3f" % seconds,
                        "%.3f" % routed["mean_length_ratio"], "%.2f" % routed["max_length_ratio"],
                        "%.2f" % routed["mean_bends"], routed["crossings"], routed["overlaps"], routed["entries"],
                        routed["violations"], routed["clearance"], straight["entries"], straight["crossings"]))
            t["files"] += 1
            t["V"] += routed["vertices"]
            t["E"] += e
            t["seconds"] += seconds
            t["ratio"] += routed["mean_length_ratio"] * e
            t["bends"] += routed["mean_bends"] * e
            for k, src in (("cross", "crossings"), ("overl", "overlaps"), ("entries", "entries")):
                t[k] += routed[src]
            t["sentries"] += straight["entries"]
            t["scross"] += straight["crossings"]
    for (engine, style), t in sorted(totals.items()):
        e = max(1, t["E"])
        label = "TOTAL %d routed, %d stopped" % (t["files"], t["stopped"])
        show(args, (label, engine, style, t["V"], t["E"], "%.3f" % t["seconds"], "%.3f" % (t["ratio"] / e), "",
                    "%.2f" % (t["bends"] / e), t["cross"], t["overl"], t["entries"], "", "", t["sentries"],
                    t["scross"]))
    print("Totals: over the routed files only (edge-weighted ratio and bends); s.entries and s.cross are the\n"
          "straight lines' vertex entries and crossings of those files.")
    for kind, items in (("No layout", failed), ("Not read", unread)):
        for item in items:
            print("%s: %s" % (kind, item))
    return 0


if __name__ == "__main__":
    sys.exit(main())
