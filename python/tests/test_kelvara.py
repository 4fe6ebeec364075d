"""The Python module: routes of networkx graphs, graph files, errors, drawing, incremental moves."""

import matplotlib
import networkx as nx
import pytest

import kelvara

matplotlib.use("Agg")


def enters_interior(a, b, box):
    """Whether the segment a-b has a point strictly inside box (x0, y0, x1, y1): a segment along a
    side or touching a corner does not enter it; a degenerate box has no interior."""
    x0, y0, x1, y1 = box
    if x1 <= x0 or y1 <= y0:
        return False
    t0, t1 = 0.0, 1.0
    dx, dy = b[0] - a[0], b[1] - a[1]
    for p, q in ((-dx, a[0] - x0), (dx, x1 - a[0]), (-dy, a[1] - y0), (dy, y1 - a[1])):
        if p == 0:
            if q <= 0:  # parallel to this side and on or outside it
                return False
        else:
            t = q / p
            if p < 0:
                t0 = max(t0, t)
            else:
                t1 = min(t1, t)
    return t0 < t1


def box_of(r, v):
    (cx, cy), (w, h) = r.centre(v), r.size(v)
    return (cx - w // 2, cy - h // 2, cx - w // 2 + w, cy - h // 2 + h)


def check_ends(r):
    for e in r.edge_ids:
        a, b = r.ends(e)
        line = r.polyline(e)
        assert line[0] == r.centre(a), "edge %d starts off its vertex's centre" % e
        assert line[-1] == r.centre(b), "edge %d ends off its vertex's centre" % e


def entered(r):
    """Edges with a segment through the interior of a vertex other than their ends, as 'edge@vertex'."""
    boxes = {v: box_of(r, v) for v in r.vertex_ids}
    found = []
    for e in r.edge_ids:
        ends = set(r.ends(e))
        line = r.polyline(e)
        for v, box in boxes.items():
            if v not in ends and any(enters_interior(p, q, box) for p, q in zip(line, line[1:])):
                found.append("%d@%d" % (e, v))
    return found


def test_interior_test_itself():
    box = (0, 0, 10, 10)
    assert enters_interior((-5, 5), (15, 5), box)
    assert enters_interior((5, 5), (5, 6), box)
    assert not enters_interior((-5, 0), (15, 0), box)  # along a side
    assert not enters_interior((-5, 5), (0, 5), box)  # up to a side
    assert not enters_interior((-5, 10), (5, 20), box)  # through a corner only
    assert not enters_interior((-5, 5), (15, 5), (0, 0, 0, 10))


@pytest.fixture
def layout():
    G = nx.random_geometric_graph(18, 0.35, seed=4)
    return G, nx.spring_layout(G, seed=2)


@pytest.mark.parametrize("heuristic", [1, 2, 3])
@pytest.mark.parametrize("scale", [4000.0, None, 333.3])
def test_networkx_routes_end_at_the_node_positions(layout, heuristic, scale):
    G, pos = layout
    routes = kelvara.route(G, pos, heuristic=heuristic, scale=scale)
    assert set(routes) == set(G.edges())
    for (u, v), line in routes.items():
        assert len(line) >= 2
        for end, node in ((line[0], u), (line[-1], v)):
            assert end == (float(pos[node][0]), float(pos[node][1]))  # exactly, not rounded to the scale
    r, vertex, keys, _ = kelvara.from_networkx(G, pos, scale=scale, heuristic=heuristic)
    r.route()
    check_ends(r)
    assert sorted(keys.values()) == sorted(G.edges())
    assert r.metrics()["edges"] == G.number_of_edges()


def test_heuristic3_enters_no_other_vertex_on_a_networkx_layout(layout):
    G, pos = layout
    r, _, _, _ = kelvara.from_networkx(G, pos, scale=4000.0)
    r.route()
    assert r.warnings == ""
    assert entered(r) == []
    assert r.metrics()["violations"] == 0


@pytest.mark.parametrize("family,seed", [("random", 3), ("clustered", 5), ("grid", 1)])
def test_heuristic3_enters_no_other_vertex_on_generated_graphs(family, seed):
    r = kelvara.generate(family, 40, seed)
    r.heuristic = 3
    r.route()
    check_ends(r)
    assert entered(r) == []
    assert r.metrics()["violations"] == 0


def test_a_straight_edge_goes_around_a_vertex_in_its_way():
    r = kelvara.build([(0, 0), (3000, 0), (1500, 0)], [(0, 1)])
    straight = r.polyline(0)
    assert entered(r) == ["0@2"]  # before routing: the straight segment
    r.route()
    assert len(r.polyline(0)) > len(straight)
    assert entered(r) == []


def test_orthogonal_style_routes_horizontally_and_vertically():
    r = kelvara.generate("random", 30, 4)
    r.style = "orthogonal"
    assert r.style == "orthogonal"
    r.route()
    for e in r.edge_ids:
        line = r.polyline(e)
        # Edges sharing a side are spread apart, so an end may stand off the centre, inside its vertex.
        for end, v in ((line[0], r.ends(e)[0]), (line[-1], r.ends(e)[1])):
            x0, y0, x1, y1 = box_of(r, v)
            assert x0 <= end[0] <= x1 and y0 <= end[1] <= y1, "edge %d ends outside vertex %d" % (e, v)
        assert all(p[0] == q[0] or p[1] == q[1] for p, q in zip(line, line[1:])), "edge %d" % e


def test_a_multigraph_keeps_every_edge():
    G = nx.MultiGraph([(0, 1), (0, 1), (1, 2)])
    pos = {0: (0, 0), 1: (1, 0), 2: (1, 1)}
    routes = kelvara.route(G, pos, scale=2000.0)
    assert set(routes) == {(0, 1, 0), (0, 1, 1), (1, 2, 0)}
    assert routes[(0, 1, 0)] != routes[(0, 1, 1)]  # drawn side by side


def generated_and_routed(seed):
    r = kelvara.generate("random", 30, seed)
    r.heuristic = 3
    r.route()
    return r


def test_a_drag_reroutes_as_moves_do():
    dragged, moved = generated_and_routed(6), generated_and_routed(6)
    assert dragged.polylines() == moved.polylines()
    v = 4
    x, y = moved.centre(v)
    for step in range(1, 7):
        target = (x + 700 * step, y + 400 * step)
        dragged.drag_vertex(v, *target)
        moved.move_vertex(v, *target)
        assert dragged.polylines() == moved.polylines(), "step %d" % step
        assert moved.centre(v) == target
        check_ends(moved)
        assert entered(moved) == []
    dragged.settle()
    assert dragged.metrics() == moved.metrics()


def test_a_move_keeps_the_routes_it_does_not_affect():
    r = kelvara.build([(0, 0), (4000, 0), (0, 6000), (4000, 6000), (2000, 9000)], [(0, 1), (2, 3), (2, 4)])
    r.route()
    far = r.polyline(0)
    r.move_vertex(4, 2500, 8000)
    assert r.polyline(0) == far
    assert r.polyline(2)[-1] == (2500, 8000)
    check_ends(r)


def test_graph_files_keep_the_routes(tmp_path):
    r = generated_and_routed(2)
    path = tmp_path / "graph.json"
    r.save(str(path))
    back = kelvara.read_graph(str(path))
    assert back.polylines() == r.polylines()
    assert kelvara.parse_graph(r.to_json()).polylines() == r.polylines()


@pytest.mark.parametrize("call,error,message", [
    (lambda: kelvara.parse_graph("{", "broken.json"), kelvara.GraphFileError, "broken.json"),
    (lambda: kelvara.read_graph("/nonexistent/graph.json"), kelvara.GraphFileError, "/nonexistent/graph.json"),
    (lambda: kelvara.build([(0, 0)], [(0, 0)]).add_edge(0, 7), ValueError, "no vertex 7"),
    (lambda: setattr(kelvara.Router(), "heuristic", 4), ValueError, "heuristic 4 does not exist"),
    (lambda: setattr(kelvara.Router(), "style", "curved"), ValueError, "style \"curved\" does not exist"),
    (lambda: kelvara.Router().add_vertex(20000000, 0), ValueError, "x 20000000 is outside"),
    (lambda: kelvara.Router().add_vertex(10000000, 0), ValueError, "x 10000000 is outside"),
    (lambda: kelvara.Router().add_vertex(0, 0, 0, 300), ValueError, "width 0 is outside 1..1000000"),
    (lambda: kelvara.generate("spiral", 10), ValueError, "unknown family"),
])
def test_errors_are_exceptions_with_one_line_messages(call, error, message):
    with pytest.raises(error) as caught:
        call()
    text = str(caught.value)
    assert message in text
    assert "\n" not in text


def test_vertices_at_the_edge_of_the_range_save_and_read_back():
    r = kelvara.Router()
    m = 10000000
    ids = [r.add_vertex(-m + 150, -m + 150), r.add_vertex(m - 150, m - 150), r.add_vertex(0, 0, 1, 1),
           r.add_vertex(m - 500000, -m + 500000, 1000000, 1000000)]
    for a, b in ((0, 1), (2, 3), (3, 0), (1, 2)):
        r.add_edge(ids[a], ids[b])
    r.route()
    assert kelvara.parse_graph(r.to_json()).polylines() == r.polylines()


@pytest.mark.parametrize("call", [
    lambda r: r.route(),
    lambda r: r.add_vertex(0, 0),
    lambda r: r.polylines(),
    lambda r: r.polyline(0),
    lambda r: r.metrics(),
    lambda r: r.heuristic,
    lambda r: setattr(r, "heuristic", 2),
    lambda r: setattr(r, "style", "orthogonal"),
    lambda r: r.vertex_ids,
    lambda r: r.to_json(),
    lambda r: kelvara.draw(r),
])
def test_an_uninitialised_router_raises_type_error(call):
    r = kelvara.Router.__new__(kelvara.Router)
    with pytest.raises(TypeError, match="not initialised"):
        call(r)


def test_a_router_method_on_another_object_raises_type_error():
    with pytest.raises(TypeError):
        kelvara.Router.route(object())


def test_a_bad_graph_file_is_a_value_error():
    assert issubclass(kelvara.GraphFileError, ValueError)


def test_drawing_into_matplotlib_axes(layout):
    import matplotlib.pyplot as plt
    G, pos = layout
    fig, (left, right) = plt.subplots(1, 2)
    r, _, _, _ = kelvara.from_networkx(G, pos, scale=4000.0)
    r.route()
    assert kelvara.draw(r, left) is left
    assert len(left.lines) == G.number_of_edges()
    assert len(left.patches) == G.number_of_nodes()
    assert left.yaxis_inverted()
    routes = kelvara.route(G, pos, scale=4000.0)
    kelvara.draw_routes(G, pos, routes, right)
    assert len(right.lines) == G.number_of_edges()
    plt.close(fig)
