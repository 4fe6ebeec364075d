// Whatever Kelvara makes and routes saves into a graph file and a GraphML file that read back as saved.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "kelvara/dot_file.h"
#include "kelvara/graph_file.h"
#include "kelvara/graphml_file.h"
#include "kelvara/router.h"
#include "test_support.h"

using namespace kelvara;

namespace {

struct Case {
    const char* name;
    std::function<std::unique_ptr<Graph>()> make;  // not yet routed
};

std::unique_ptr<Graph> parsed(const char* text) { return ReadGraph(text, "case.json"); }

// Vertices at both ends of the file's range, one as wide as the file allows: the boards around them
// lie beyond the vertices' range.
const char* const kAtTheLimit = R"({"vertices": [
    {"x": -10000000, "y": 0, "width": 10000000, "height": 300}, {"x": 1000, "y": -10000000},
    {"x": 10000000, "y": 10000000, "width": 10000000, "height": 10000000}, {"x": 0, "y": 5000},
    {"x": -10000000, "y": -10000000}, {"x": 9000000, "y": -3000}],
  "edges": [{"a": 0, "b": 2}, {"a": 1, "b": 3}, {"a": 4, "b": 2}, {"a": 5, "b": 0}, {"a": 1, "b": 5}, {"a": 3, "b": 4}]})";

// A Router's graph: vertices at the edge of what it takes, one of the least size.
std::unique_ptr<Graph> routerAtTheLimit() {
    Router r;
    const int m = Router::kMaxCoordinate;
    const int a = r.addVertex(-m + 150, -m + 150), b = r.addVertex(m - 150, m - 150);
    const int c = r.addVertex(0, 0, 1, 1), d = r.addVertex(-m + 500000, m - 500000, 1000000, 1000000);
    const int e = r.addVertex(m - 150, -m + 150);
    for (auto [x, y] : {std::pair{a, b}, {c, d}, {e, d}, {a, e}, {b, c}}) r.addEdge(x, y);
    return ReadGraph(WriteGraph(r.graph()), "router.json");
}

// Vertices dragged and resized as far as the canvas lets them go.
std::unique_ptr<Graph> editedAtTheLimit() {
    auto g = std::make_unique<Graph>();
    for (int i = 0; i < 4; ++i) g->AddVAt(1000 * i, 3000 * (i % 2));
    for (int i = 0; i < 3; ++i) g->AddEdge(g->nodes.at(i).get(), g->nodes.at(i + 1).get());
    g->settings.zoom = 0.001f;
    g->selectedV = g->nodes.at(0).get();
    g->MoveV(Point(-2000000, -2000000));  // far beyond the range up-left: clamped
    g->selectedV = g->nodes.at(3).get();
    g->MoveV(Point(2000000, 2000000));
    g->ResizeV(g->nodes.at(3).get(), 1, 1);  // keeps its centre, beyond the range
    g->ResizeV(g->nodes.at(1).get(), 10000000, 10000000);
    return g;
}

// A DOT layout beyond the range, scaled to fit exactly: its outermost vertices touch the range.
std::unique_ptr<Graph> dotScaledToFit() {
    ImportOptions fit;
    fit.fitToRange = true;
    // Edges c-d and e-f pass through a, the leftmost vertex: routed around it, on either side.
    return ReadDot(R"(graph { a [pos="-5000000,0"]; b [pos="5000000,4000000"]; c [pos="-5000000,3000"];
                             d [pos="-5000000,-3000"]; e [pos="-4999990,3000"]; f [pos="-5000010,-3000"];
                             g [pos="-4999000,0"]; a -- b; c -- d; e -- f; g -- b })",
                   "far.dot", nullptr, fit);
}

// Sizes from the settings may be negative (the settings take them as typed): the boxes are mirrored.
std::unique_ptr<Graph> negativeSettingsSize() {
    auto g = parsed(R"({"settings": {"width": -400, "height": -300}, "vertices": [{"x": 0, "y": 0}, {"x": 3000, "y": 0},
                       {"x": 1500, "y": 100}, {"x": 1500, "y": 3000, "width": 500, "height": 500}],
                       "edges": [{"a": 0, "b": 1}, {"a": 2, "b": 3}, {"a": 0, "b": 3}]})");
    return g;
}

std::unique_ptr<Graph> orthogonal(std::unique_ptr<Graph> g) {
    g->settings.style = RouteStyle::Orthogonal;
    return g;
}

const Case kCases[] = {
    {"orthogonal clustered 14 4", [] { return orthogonal(test::generated(Family::Clustered, 14, 4)); }},
    {"orthogonal clustered 60 2 with sizes", [] { return orthogonal(test::generated(Family::Clustered, 60, 2, 200, 900, 20)); }},
    {"graph file at the limit", [] { return parsed(kAtTheLimit); }},
    {"orthogonal at the limit", [] { return orthogonal(parsed(kAtTheLimit)); }},
    {"Router at the limit", routerAtTheLimit},
    {"edited at the limit", editedAtTheLimit},
    {"DOT scaled to fit", dotScaledToFit},
    {"negative settings size", negativeSettingsSize},
};

void route(Graph& g, int heuristic) {
    if (heuristic == 1) g.Algorithm();
    else if (heuristic == 2) g.Algorithm2();
    else g.Algorithm3();
}

// Vertices by id with the same centres and boxes; edges in id order with the same routes, point by point.
void expectSame(const Graph& back, const Graph& g, const std::string& what) {
    ASSERT_EQ(back.nodes.size(), g.nodes.size()) << what;
    for (const auto& kv : g.nodes) {
        const Node* n = back.nodes.at(kv.first).get();
        EXPECT_EQ(back.centre(n), g.centre(kv.second.get())) << what << ", vertex " << kv.first;
        EXPECT_EQ(std::abs(back.widthOf(n)), std::abs(g.widthOf(kv.second.get()))) << what << ", vertex " << kv.first;
        EXPECT_EQ(std::abs(back.heightOf(n)), std::abs(g.heightOf(kv.second.get()))) << what << ", vertex " << kv.first;
    }
    ASSERT_EQ(back.edges.size(), g.edges.size()) << what;
    auto e = back.edges.begin();
    for (const auto& kv : g.edges) {
        EXPECT_EQ(test::polyline(e->second.get()), test::polyline(kv.second.get())) << what << ", edge " << kv.first;
        ++e;
    }
}

}  // namespace

// Every case routed by every heuristic (orthogonal cases by Heuristic 3 alone) is saved in both
// formats; each reads back without a warning, with the same vertices and the same routes.
TEST(RoundTrip, WhatIsSavedReadsBackAsSaved) {
    for (const Case& c : kCases) {
        for (int heuristic : {1, 2, 3}) {
            std::unique_ptr<Graph> g;
            try {
                g = c.make();
            } catch (const std::exception& e) {
                ADD_FAILURE() << c.name << ": not made: " << e.what();
                break;
            }
            if (g->settings.style == RouteStyle::Orthogonal && heuristic != 3) continue;
            route(*g, heuristic);
            const std::string what = std::string(c.name) + ", Heuristic " + std::to_string(heuristic);
            try {
                expectSame(*ReadGraph(WriteGraph(*g), "saved.json"), *g, what + ", graph file");
            } catch (const GraphFileError& e) {
                ADD_FAILURE() << what << ": the saved graph file is refused: " << e.what();
            }
            try {
                std::vector<std::string> warnings;
                expectSame(*ReadGraphML(WriteGraphML(*g), "saved.graphml", &warnings), *g, what + ", GraphML");
                EXPECT_EQ(warnings, std::vector<std::string>()) << what;
            } catch (const GraphFileError& e) {
                ADD_FAILURE() << what << ": the saved GraphML is refused: " << e.what();
            }
        }
    }
}

// The orthogonal cases do test ends off the centres: routes between facing vertices run straight.
TEST(RoundTrip, OrthogonalRoutesEndOffTheCentres) {
    auto g = orthogonal(test::generated(Family::Clustered, 14, 4));
    g->Algorithm3();
    int off = 0;
    for (const auto& kv : g->edges) {
        const Edge* e = kv.second.get();
        off += (e->points.front().point != g->centre(e->a)) + (e->points.back().point != g->centre(e->b));
    }
    EXPECT_GT(off, 0);
}
