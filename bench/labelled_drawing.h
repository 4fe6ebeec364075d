// A large labelled drawing as the desktop program shows it, shared by the paint benchmarks.
#pragma once

#include <memory>
#include <string>

#include "kelvara/generator.h"
#include "kelvara/graph.h"

namespace kelvara::bench {

// Vertices of mixed sizes, a label on every vertex and every edge, routed by Heuristic 3.
inline std::unique_ptr<Graph> LabelledEverywhere(int vertices) {
    GenOptions o;
    o.family = Family::Random;
    o.vertices = vertices;
    o.seed = 1;
    o.minSize = 400;
    o.maxSize = 900;
    auto g = Generate(o);
    for (auto& kv : g->nodes) kv.second->label = "vertex " + std::to_string(kv.first);
    for (auto& kv : g->edges) kv.second->label = "edge " + std::to_string(kv.first);
    g->Algorithm3();
    return g;
}

// Scrolls a 1280 x 1024 window at zoom 1 so that its middle shows point c (model units).
inline void CentreWindowOn(Graph& g, Point c) {
    g.settings.posunx = c.x / 10 - 640;
    g.settings.posuny = c.y / 10 - 512;
}

}  // namespace kelvara::bench
