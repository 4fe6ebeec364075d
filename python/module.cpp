// The compiled part of the Python module `kelvara`: the Router, graph files and generated graphs.
// Caller mistakes (std::invalid_argument) become ValueError, bad graph files kelvara.GraphFileError,
// with the library's one-line messages.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <stdexcept>

#include "kelvara/generator.h"
#include "kelvara/graph_file.h"
#include "kelvara/router.h"

namespace py = pybind11;
using kelvara::Router;

namespace {

// Builds a fresh Python list of (x, y) tuples in the order the router's polyline gives them; both
// "polyline" and "polylines" go through it, so a single edge and the whole dict always agree.
py::list polylineOf(const Router& r, int edge) {
    py::list out;
    for (kelvara::Point p : r.polyline(edge)) out.append(py::make_tuple(p.x, p.y));
    return out;
}

// Copies each Metrics field under a snake_case key, then adds "quality" from r.quality(), which
// Metrics itself does not carry; a new Metrics field reaches Python only once a key is added here.
py::dict metricsOf(const Router& r) {
    const kelvara::Metrics m = r.metrics();
    py::dict d;
    d["edges"] = m.edges;
    d["violations"] = m.violations;
    d["entries"] = m.entries;
    d["clearance"] = m.clearance;
    d["crossings"] = m.crossings;
    d["overlaps"] = m.overlaps;
    d["mean_bends"] = m.meanBends;
    d["max_bends"] = m.maxBends;
    d["mean_ratio"] = m.meanRatio;
    d["max_ratio"] = m.maxRatio;
    d["long_routes"] = m.longRoutes;
    d["quality"] = r.quality();
    return d;
}

// Returns the style ParseRouteStyle fills in; any name it rejects throws std::invalid_argument, so
// setting router.style = "curved" raises ValueError naming the two accepted styles.
kelvara::RouteStyle styleNamed(const std::string& name) {
    kelvara::RouteStyle s;
    if (kelvara::ParseRouteStyle(name, s)) return s;
    throw std::invalid_argument("style \"" + name + "\" does not exist (polyline or orthogonal)");
}


}  // namespace

// register_exception with PyExc_ValueError as the base makes GraphFileError a ValueError subclass,
// so Python code catching ValueError also catches bad graph files.
PYBIND11_MODULE(_kelvara, m) {
    m.doc() = "Edge routing around vertices (the Kelvara core).";
    py::register_exception<kelvara::GraphFileError>(m, "GraphFileError", PyExc_ValueError);

    // add_vertex falls back to a 300 by 300 box with an empty name when only x and y are given.
    py::class_<Router>(m, "Router", "A graph whose edges are routed around its vertices (model units, y down).")
        .def(py::init<>())
        .def("add_vertex", &Router::addVertex, py::arg("x"), py::arg("y"), py::arg("width") = 300,
             py::arg("height") = 300, py::arg("name") = "", "A vertex centred at (x, y); returns its id.")
        .def("add_edge", &Router::addEdge, py::arg("a"), py::arg("b"), "An edge from vertex a to b; returns its id.")
        .def_property("heuristic", &Router::heuristic, &Router::setHeuristic, "1, 2 or 3 (the default).")
        .def_property(
            "style", [](const Router& r) { return kelvara::RouteStyleName(r.style()); },
            [](Router& r, const std::string& s) { r.setStyle(styleNamed(s)); }, "How Heuristic 3's routes are drawn: \"polyline\" or \"orthogonal\".")
        .def("route", &Router::route, "Routes every edge with the chosen heuristic.")
        .def("move_vertex", &Router::moveVertex, py::arg("vertex"), py::arg("x"), py::arg("y"),
             "Moves a vertex's centre and re-routes (Heuristic 3: only the edges the move affects).")
        .def("drag_vertex", &Router::dragVertex, py::arg("vertex"), py::arg("x"), py::arg("y"),
             "As move_vertex, with crossings and penalties settled only by settle().")
        .def("settle", &Router::settle)
        .def_property_readonly("vertex_ids", &Router::vertexIds)
        .def_property_readonly("edge_ids", &Router::edgeIds)
        .def("centre", [](const Router& r, int v) { const kelvara::Point c = r.centre(v); return py::make_tuple(c.x, c.y); },
             py::arg("vertex"))
        .def("size",
             [](const Router& r, int v) {
                 // The check has to run before nodeById, so widthOf and heightOf only ever see the
                 // node of an existing vertex.
                 r.centre(v);  // checks the id
                 const kelvara::Graph& g = r.graph();
                 const kelvara::Node* n = g.nodeById(v);
                 return py::make_tuple(g.widthOf(n), g.heightOf(n));
             },
             py::arg("vertex"))
        .def("name", [](const Router& r, int v) { r.centre(v); return r.graph().vertexName(r.graph().nodeById(v)); },
             py::arg("vertex"))
        .def("ends", [](const Router& r, int e) { return py::make_tuple(r.edgeSource(e), r.edgeTarget(e)); },
             py::arg("edge"), "The edge's two vertex ids.")
        .def("polyline", &polylineOf, py::arg("edge"), "The route as (x, y) tuples, centre to centre.")
        .def("polylines",
             [](const Router& r) {
                 // Keys are Python ints taken from edgeIds, so d[3] is edge 3's route, in the same
                 // form polyline returns.
                 py::dict d;
                 for (int e : r.edgeIds()) d[py::int_(e)] = polylineOf(r, e);
                 return d;
             },
             "Every edge's route by edge id.")
        .def("metrics", &metricsOf, "Quality figures of the current routes, with the quality score.")
        .def_property_readonly("warnings", &Router::warnings)
        .def("to_json", [](const Router& r) { return kelvara::WriteGraph(r.graph()); }, "The graph file's text.")
        .def(
            "save",
            [](const Router& r, const std::string& path) {
                // SaveGraphFile's error text becomes the GraphFileError message, so Python sees
                // the library's one-line reason rather than a bare false.
                std::string error;
                if (!kelvara::SaveGraphFile(r.graph(), path, &error)) throw kelvara::GraphFileError(error);
            },
            py::arg("path"), "Writes the graph file (replaced only after a complete write).");

    // The loaded graph is wrapped in a new Router and handed to Python by value, ready for
    // route().
    m.def(
        "read_graph", [](const std::string& path) { return Router(kelvara::LoadGraphFile(path)); }, py::arg("path"),
        "Reads a graph file.");
    // `name` only labels error messages; the graph is read from `text` alone.
    m.def(
        "parse_graph",
        [](const std::string& text, const std::string& name) { return Router(kelvara::ReadGraph(text, name)); },
        py::arg("text"), py::arg("name") = "<text>", "Reads a graph file's text; `name` starts error messages.");
    m.def(
        "generate",
        [](const std::string& family, int vertices, uint32_t seed) {
            // Starts from GenOptions' defaults and overrides only the family, the vertex count and
            // the seed.
            kelvara::GenOptions o;
            // The family is checked before the count, so generate("nope", -1) reports the unknown
            // family.
            if (!kelvara::ParseFamily(family, o.family))
                throw std::invalid_argument("unknown family \"" + family + "\"");
            // The bounds are inclusive: 0 and 100000 both pass, while 100001 raises ValueError.
            if (vertices < 0 || vertices > 100000)
                throw std::invalid_argument("vertices must be a number from 0 to 100000");
            o.vertices = vertices;
            o.seed = seed;
            // The generated graph is wrapped in a Router just as read_graph wraps a loaded one.
            return Router(kelvara::Generate(o));
        },
        py::arg("family"), py::arg("vertices"), py::arg("seed") = 1,
        "A generated graph, as kelvara-gen makes it (random, grid, clustered, random-far, ...).");
}
