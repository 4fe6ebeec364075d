"""Kelvara: edges of a graph routed around its vertices.

    import kelvara, networkx as nx
    G = nx.petersen_graph()
    pos = nx.spring_layout(G, seed=1)
    routes = kelvara.route(G, pos, heuristic=3)   # {(u, v): [(x, y), ...]} in pos units
    kelvara.draw_routes(G, pos, routes)           # needs matplotlib

`Router` is the full interface (model units: integers, y downwards, a vertex by its centre and
size, 1 to 1 000 000, its box within +-10 000 000): add vertices and edges, route, read polylines and metrics, move a vertex and re-route
incrementally. Bad graph files raise `GraphFileError` (a ValueError), other mistakes ValueError.
networkx and matplotlib are needed only by the functions that take or draw their objects.
"""

import math

from ._kelvara import GraphFileError, Router, generate, parse_graph, read_graph

__all__ = ["GraphFileError", "Router", "generate", "parse_graph", "read_graph", "build", "from_networkx", "route",
           "draw", "draw_routes"]


def build(vertices, edges, width=300, height=300, heuristic=3):
    """A Router from lists: vertex centres [(x, y), ...] in model units and edges [(i, j), ...]
    between their places in the list. Returns the router, not yet routed."""
    r = Router()
    r.heuristic = heuristic
    ids = [r.add_vertex(int(round(x)), int(round(y)), width, height) for x, y in vertices]
    for a, b in edges:
        r.add_edge(ids[a], ids[b])
    return r


def _auto_scale(pos, width):
    """Model units per layout unit: the layout's larger extent becomes about three vertex widths
    per vertex along a side of a square holding them, so a spring layout's vertices stand apart."""
    xs = [float(p[0]) for p in pos.values()]
    ys = [float(p[1]) for p in pos.values()]
    extent = max(max(xs) - min(xs), max(ys) - min(ys)) if xs else 0.0
    if extent <= 0.0:
        return 1.0
    return 3.0 * width * math.sqrt(len(xs)) / extent


def from_networkx(G, pos, width=300, height=300, scale=None, heuristic=3):
    """A Router from a networkx graph and node positions (as nx.*_layout gives them).

    A position (x, y) becomes the model point (x * scale, y * scale); without `scale` one is chosen
    from the layout's extent and the number of vertices. Returns (router, vertex id by node,
    edge key by edge id, scale); edge keys are (u, v), or (u, v, key) for a multigraph."""
    if scale is None:
        scale = _auto_scale(pos, width)
    r = Router()
    r.heuristic = heuristic
    vertex = {}
    for node in G.nodes:
        if node not in pos:
            raise ValueError("node %r has no position" % (node,))
        x, y = pos[node][0], pos[node][1]
        vertex[node] = r.add_vertex(int(round(float(x) * scale)), int(round(float(y) * scale)), width, height,
                                    str(node))
    keys = {}
    edges = G.edges(keys=True) if G.is_multigraph() else G.edges()
    for e in edges:
        keys[r.add_edge(vertex[e[0]], vertex[e[1]])] = tuple(e)
    return r, vertex, keys, scale


def route(G, pos, heuristic=3, width=300, height=300, scale=None):
    """Routes the edges of networkx graph G laid out at `pos`; returns {edge: [(x, y), ...]} in the
    units of `pos`, each polyline from the centre (position) of the edge's first node to the other's.
    Vertices are width x height model units; see from_networkx for `scale`."""
    r, vertex, keys, scale = from_networkx(G, pos, width, height, scale, heuristic)
    r.route()
    node = {v: n for n, v in vertex.items()}

    def at_node(point, v):
        # An end from the node's own position (the model rounds the centre to a unit), by its offset
        # from the centre: exactly the position where the route ends at the centre.
        (cx, cy), (x, y) = r.centre(v), pos[node[v]]
        return (float(x) + (point[0] - cx) / scale, float(y) + (point[1] - cy) / scale)

    routes = {}
    for e in r.edge_ids:
        points = r.polyline(e)
        line = [(x / scale, y / scale) for x, y in points]
        a, b = r.ends(e)
        line[0], line[-1] = at_node(points[0], a), at_node(points[-1], b)
        routes[keys[e]] = line
    return routes


def _axes(ax):
    try:
        import matplotlib.pyplot as plt
    except ImportError as err:
        raise ImportError("drawing needs matplotlib (Debian: python3-matplotlib)") from err
    return ax if ax is not None else plt.gca()


def draw(router, ax=None, color="black", face="yellow"):
    """Draws a Router's vertices (boxes) and routes into a matplotlib axes (the current one by
    default), y downwards as the model has it. Returns the axes."""
    from matplotlib.patches import Rectangle
    ax = _axes(ax)
    for v in router.vertex_ids:
        (cx, cy), (w, h) = router.centre(v), router.size(v)
        ax.add_patch(Rectangle((cx - w / 2, cy - h / 2), w, h, facecolor=face, edgecolor=color, zorder=2))
    for e in router.edge_ids:
        xs, ys = zip(*router.polyline(e))
        ax.plot(xs, ys, color=color, linewidth=1, zorder=1)
    ax.set_aspect("equal")
    if not ax.yaxis_inverted():
        ax.invert_yaxis()
    ax.autoscale_view()
    return ax


def draw_routes(G, pos, routes, ax=None, color="black", node_color="yellow"):
    """Draws the routes `route` returned, with the nodes as dots at `pos`. Returns the axes."""
    ax = _axes(ax)
    for line in routes.values():
        xs, ys = zip(*line)
        ax.plot(xs, ys, color=color, linewidth=1, zorder=1)
    xs = [pos[n][0] for n in G.nodes]
    ys = [pos[n][1] for n in G.nodes]
    ax.scatter(xs, ys, color=node_color, edgecolors=color, zorder=2)
    ax.set_aspect("equal")
    return ax
