#!/usr/bin/env python3
"""Graphviz's example graphs (graphviz-doc) laid out with dot and neato, opened by kelvara-route and
checked against the layout read independently with gvpr: every vertex with its position, size and
label, every edge (directions are left to the reader's own tests), every cluster with its members
and frame; the GraphML export read back gives the same graph; and one pixel check for each kind of
picture (PNG, PDF, SVG).

Usage: check_corpus.py ROUTE_TOOL CACHE_DIR
"""
import importlib.util
import json
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
YELLOW = (255, 255, 0)

# gvpr prints every string as "length:text", so any label (line breaks, quotes) reads back exactly.
GVPR = r'''
BEG_G {
  printf("G %d:%s %d:%s\n", length($G.name), $G.name, length($G.bb), $G.bb);
  graph_t stack[int]; graph_t up[graph_t]; int top = 0; graph_t s, p, c; node_t n;
  for (s = fstsubg($G); s; s = nxtsubg(s)) { stack[top] = s; up[s] = $G; top = top + 1; }
  while (top > 0) {
    top = top - 1; s = stack[top];
    p = up[s];
    if (index(s.name, "cluster") == 0) {
      printf("C %d:%s %d:%s %d:%s %d:%s\n", length(s.name), s.name, length(p.name), p.name, length(s.bb), s.bb,
             length(s.label), s.label);
      for (n = fstnode(s); n; n = nxtnode_sg(s, n)) printf("M %d:%s %d:%s\n", length(s.name), s.name,
             length(n.name), n.name);
    }
    for (c = fstsubg(s); c; c = nxtsubg(c)) {
      stack[top] = c; up[c] = (index(s.name, "cluster") == 0) ? s : p; top = top + 1;
    }
  }
}
N { string declared = hasAttr($, "label") ? "1" : "0";
    printf("N %d:%s %d:%s %d:%s %d:%s %d:%s %d:%s 1:%s\n", length($.name), $.name, length($.pos), $.pos,
           length($.width), $.width, length($.height), $.height, length($.label), $.label, length($.shape), $.shape,
           declared); }
E { printf("E %d:%s %d:%s %d:%s\n", length($.tail.name), $.tail.name, length($.head.name), $.head.name,
           length($.label), $.label); }
'''


def fields(line):
    """The "length:text" fields of one gvpr record (bytes), as text."""
    out, i = [], 2
    while i < len(line):
        colon = line.index(b":", i)
        n = int(line[i:colon])
        out.append(line[colon + 1:colon + 1 + n].decode("utf-8", "replace"))
        i = colon + 1 + n + 1
    return out


def text_of(data):
    """A string as Graphviz passes it on: UTF-8, or the bytes of a Latin-1 file."""
    try:
        return data.decode("utf-8")
    except UnicodeDecodeError:
        return data.decode("latin-1")


def read_layout(path):
    """What gvpr reads from a layout: graph, nodes, edges, clusters with members."""
    raw = subprocess.run(["gvpr", GVPR, path], capture_output=True, check=True).stdout
    g = dict(nodes={}, edges=[], clusters={}, top=0.0, name="")
    records, line = [], b""
    # Records may hold line breaks inside their fields: split by the lengths, not by lines.
    i = 0
    while i < len(raw):
        kind = raw[i:i + 1]
        i += 2
        vals = []
        while raw[i:i + 1] != b"\n":
            colon = raw.index(b":", i)
            n = int(raw[i:colon])
            vals.append(text_of(raw[colon + 1:colon + 1 + n]))
            i = colon + 1 + n
            if raw[i:i + 1] == b" ":
                i += 1
        i += 1
        records.append((kind, vals))
    for kind, v in records:
        if kind == b"G":
            g["name"] = v[0]
            g["top"] = float(v[1].split(",")[3]) if v[1] else 0.0
        elif kind == b"N":
            g["nodes"][v[0]] = dict(pos=v[1], width=v[2], height=v[3], label=v[4], shape=v[5],
                                  declared=v[6] == "1")
        elif kind == b"E":
            g["edges"].append((v[0], v[1], v[2]))
        elif kind == b"C":
            g["clusters"][v[0]] = dict(parent=v[1], bb=v[2], label=v[3], nodes=set())
        elif kind == b"M":
            g["clusters"][v[0]]["nodes"].add(v[1])
    return g


def expand(text, names):
    """A plain DOT label as shown: the name escapes expanded, line breaks and blanks as one blank."""
    for k, v in names.items():
        text = text.replace("\\" + k, v)
    text = re.sub(r"\\[nlr]", " ", text).replace("\\", "")
    return " ".join(text.split())


def shown(text):
    """Our label with any line break or line mark as one blank."""
    return " ".join(text.replace("\u2424", " ").replace("\u23ce", " ").split())


def check(name, engine, layout, ours, problems):
    """Compares our graph file (json) with gvpr's reading of the layout; appends what differs."""
    where = "%s (%s)" % (name, engine)
    g = read_layout(layout)
    verts = {v.get("name", ""): v for v in ours["vertices"]}
    if set(verts) != set(g["nodes"]):
        problems.append("%s: vertices %s vs %s" % (where, sorted(set(verts) ^ set(g["nodes"]))[:5], ""))
        return
    for n, a in g["nodes"].items():
        v = verts[n]
        x, y = (float(t) for t in a["pos"].rstrip("!").split(",")[:2])
        w = v.get("width", ours["settings"].get("width", 300))
        h = v.get("height", ours["settings"].get("height", 300))
        cx, cy = v["x"] + w // 2, v["y"] + h // 2
        if abs(cx - 10 * x) > 1 or abs(cy - 10 * (g["top"] - y)) > 1:
            problems.append("%s: vertex %s at %d,%d, file %s" % (where, n, cx, cy, a["pos"]))
        if a["width"] and a["height"]:
            if abs(w - 720 * float(a["width"])) > 1 or abs(h - 720 * float(a["height"])) > 1:
                problems.append("%s: vertex %s is %dx%d, file %sx%s in" % (where, n, w, h, a["width"], a["height"]))
        label = a["label"] if a["declared"] else "\\N"  # no label attribute: the name
        if a["shape"] not in ("record", "Mrecord") and "<" not in label and "{" not in label:
            want = expand(label, {"N": n, "G": g["name"]})
            if shown(v.get("label", "")) != want:
                problems.append("%s: vertex %s label %r, file %r" % (where, n, v.get("label", ""), want))
    ids = {v["id"]: v.get("name", "") for v in ours["vertices"]}
    mine = sorted((ids[e["a"]], ids[e["b"]]) for e in ours["edges"])
    theirs = sorted((t, h) for t, h, _ in g["edges"])
    if mine != theirs:
        problems.append("%s: edges differ (%d ours, %d in the file)" % (where, len(mine), len(theirs)))
    ours_labels = sorted(shown(e.get("label", "")) for e in ours["edges"])
    file_labels = sorted(expand(l, {"E": "%s->%s" % (t, h), "T": t, "H": h, "G": g["name"]}) if "<" not in l else None
                         for t, h, l in g["edges"] if "<" not in l)
    if [l for l in ours_labels if l] != [l for l in file_labels if l] and not any("<" in l for _, _, l in g["edges"]):
        problems.append("%s: edge labels %s vs %s" % (where, ours_labels[:4], file_labels[:4]))
    groups = {gr["name"]: gr for gr in ours.get("groups", [])}
    if set(groups) != set(g["clusters"]):
        problems.append("%s: groups %s vs clusters %s" % (where, sorted(groups), sorted(g["clusters"])))
        return
    names = [gr["name"] for gr in ours.get("groups", [])]
    for c, a in g["clusters"].items():
        gr = groups[c]
        parent = names[gr["parent"]] if gr["parent"] >= 0 else g["name"]
        if parent != a["parent"]:
            problems.append("%s: group %s in %s, file %s" % (where, c, parent, a["parent"]))
        # Members directly inside: the cluster's nodes not held by a cluster inside it.
        inner = set()
        for d, b in g["clusters"].items():
            p = b["parent"]
            while p in g["clusters"]:
                if p == c:
                    inner |= b["nodes"]
                    break
                p = g["clusters"][p]["parent"]
        if {ids[m] for m in gr["members"]} != a["nodes"] - inner:
            problems.append("%s: group %s members differ" % (where, c))
        if a["bb"]:
            x0, y0, x1, y1 = (float(t) for t in a["bb"].split(","))
            want = [10 * x0, 10 * (g["top"] - y1), 10 * x1, 10 * (g["top"] - y0)]
            if "frame" not in gr or any(abs(p - q) > 1 for p, q in zip(gr["frame"], want)):
                problems.append("%s: group %s frame %s, file %s" % (where, c, gr.get("frame"), a["bb"]))
        if not a["label"].startswith("<") and shown(gr.get("label", "")) != expand(a["label"], {"G": c}):
            problems.append("%s: group %s label %r, file %r" % (where, c, gr.get("label", ""), a["label"]))


def same_graph(a, b):
    """The two graph files hold the same vertices, edges and groups (by name; ids may differ)."""
    def key(d):
        names = {v["id"]: v.get("name", "") for v in d["vertices"]}
        verts = sorted((v.get("name", ""), v["x"], v["y"], v.get("width"), v.get("height"), v.get("label", ""))
                       for v in d["vertices"])
        edges = sorted((names[e["a"]], names[e["b"]], e.get("label", ""), tuple(map(tuple, e["points"])))
                       for e in d["edges"])
        groups = sorted((g["name"], g.get("label", ""), tuple(sorted(names[m] for m in g["members"])))
                        for g in d.get("groups", []))
        return verts, edges, groups

    def drawn(d):
        """The frames kept as given: those that hold their members (the others follow the members)."""
        boxes = {v["id"]: (v["x"], v["y"], v["x"] + v.get("width", 0), v["y"] + v.get("height", 0))
                 for v in d["vertices"]}
        groups = d.get("groups", [])
        holds = [bool(g.get("frame")) and all(g["frame"][0] <= boxes[m][0] and g["frame"][1] <= boxes[m][1] and
                                              boxes[m][2] <= g["frame"][2] and boxes[m][3] <= g["frame"][3]
                                              for m in g["members"]) for g in groups]
        for i in range(len(groups) - 1, -1, -1):  # a subgroup that follows its members may leave its parent's
            p = groups[i]["parent"]
            if p >= 0 and not holds[i]:
                holds[p] = False
        return {g["name"]: g["frame"] for g, h in zip(groups, holds) if h}
    da, db = drawn(a), drawn(b)
    return key(a) == key(b) and all(db.get(k) == f for k, f in da.items())


def run(cmd):
    r = subprocess.run(cmd, capture_output=True)
    if r.returncode != 0:
        raise RuntimeError("%s: %s" % (" ".join(cmd), r.stderr.decode(errors="replace").strip()))


def pixel_checks(route, layout, work, problems):
    """The vertex fill at each vertex's place in the PNG, the PDF and the SVG."""
    from PIL import Image
    js, png, pdf, svg = (os.path.join(work, "pic." + k) for k in ("json", "png", "pdf", "svg"))
    run([route, "--runs", "0", "--out", js, "--png", png, "--pdf", pdf, "--svg", svg, layout])
    run(["pdftoppm", "-r", "72", "-png", "-singlefile", pdf, os.path.join(work, "pdf")])
    run(["rsvg-convert", "-o", os.path.join(work, "svg.png"), svg])
    ours = json.load(open(js))
    w0, h0 = ours["settings"]["width"], ours["settings"]["height"]
    boxes = [(v["x"], v["y"], v.get("width", w0), v.get("height", h0)) for v in ours["vertices"]]
    left, top = min(b[0] for b in boxes), min(b[1] for b in boxes)
    # A spot inside each box clear of its rounded corner and of its centred text.
    spots = [((b[0] - left) // 10 + 6, (b[1] - top) // 10 + 3) for b in boxes]
    for kind, path in (("PNG", png), ("PDF", os.path.join(work, "pdf.png"))):
        im = Image.open(path).convert("RGB")
        # The whole drawing is in the picture: the yellow of the boxes begins where the leftmost and
        # topmost boxes begin, and every box is yellow at its place from there.
        px = im.load()
        ys = [y for y in range(im.size[1]) for x in range(0, im.size[0], 1) if px[x, y] == YELLOW][:1]
        xs = [x for x in range(im.size[0]) for y in range(im.size[1]) if px[x, y] == YELLOW][:1]
        if not xs or not ys:
            problems.append("%s: no vertex fill at all" % kind)
            continue
        # Rounded corners: the first yellow column/row lies within the corner radius of the box edge.
        ox, oy = xs[0] - 1, ys[0] - 1
        bad = [s for s in spots if not (0 <= ox + s[0] < im.size[0] and 0 <= oy + s[1] < im.size[1])
               or px[ox + s[0], oy + s[1]] != YELLOW]
        if bad:
            problems.append("%s: %d of %d vertices without their fill at their place" % (kind, len(bad), len(spots)))
    im = Image.open(os.path.join(work, "svg.png")).convert("RGB")
    px = im.load()
    inside = [b for b in boxes if b[0] >= 0 and b[1] >= 0 and (b[0] + b[2]) // 10 < im.size[0] and
              (b[1] + b[3]) // 10 < im.size[1]]
    if not inside:
        problems.append("SVG: no vertex within the picture")
    for b in inside:
        spot = (b[0] // 10 + 6, b[1] // 10 + 3)
        if px[spot] != YELLOW:
            problems.append("SVG: no vertex fill at %s" % (spot,))


def main():
    route, cache = sys.argv[1], sys.argv[2]
    spec = importlib.util.spec_from_file_location("route_corpus", os.path.join(ROOT, "scripts", "route-corpus.py"))
    corpus = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(corpus)

    class Args:
        only = ""
        engines = ["dot", "neato"]
        layout_timeout = 60
    Args.cache = cache
    failed, problems, files = [], [], 0
    with tempfile.TemporaryDirectory() as work:
        pictured = False
        for name, engine, layout in corpus.layouts(Args, failed):
            files += 1
            js, gml, back = (os.path.join(work, "g." + k) for k in ("json", "graphml", "back.json"))
            try:
                run([route, "--runs", "0", "--out", js, "--graphml", gml, layout])
                run([route, "--runs", "0", "--out", back, gml])
            except RuntimeError as e:
                problems.append("%s (%s): %s" % (name, engine, e))
                continue
            ours = json.load(open(js))
            check(name, engine, layout, ours, problems)
            if not same_graph(ours, json.load(open(back))):
                problems.append("%s (%s): the GraphML export reads back as another graph" % (name, engine))
            if not pictured and name.endswith("clust4") and engine == "dot":
                pixel_checks(route, layout, work, problems)
                pictured = True
        if not pictured:
            problems.append("no picture checked (directed/clust4 missing)")
    for f in failed:
        print("no layout: " + f)
    for p in problems:
        print(p)
    print("%d layouts checked, %d problems" % (files, len(problems)))
    return 1 if problems or files < 100 else 0


if __name__ == "__main__":
    sys.exit(main())
