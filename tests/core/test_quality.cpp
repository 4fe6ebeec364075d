// How good Heuristic 3's routes are against bounds found independently: the shortest route that
// enters no other vertex (an exact search over the rectangles' corners) and the crossings of the
// straight-line drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <queue>

#include "kelvara/generator.h"
#include "kelvara/graph.h"
#include "kelvara/metrics.h"
#include "test_support.h"

using namespace kelvara;

namespace {
using test::through;

// The length of the shortest route from centre to centre entering no vertex but the edge's ends,
// or -1 when there is none: such a route bends only at rectangle corners (Dijkstra over them).
double shortestClean(const Graph& g, const Edge* e) {
    const std::vector<Point> pts = test::endsAndCorners(g, e);
    auto clear = [&](Point p, Point q) {
        for (const auto& kv : g.nodes)
            if (kv.second.get() != e->a && kv.second.get() != e->b && through(g, p, q, kv.second.get())) return false;
        return true;
    };
    std::vector<double> dist(pts.size(), INFINITY);
    using Item = std::pair<double, size_t>;
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
    dist[0] = 0;
    open.push({0, 0});
    while (!open.empty()) {
        auto [d, i] = open.top();
        open.pop();
        if (d > dist[i]) continue;
        if (i == 1) return d;
        for (size_t j = 0; j < pts.size(); ++j) {
            const double nd = d + std::hypot(double(pts[j].x) - pts[i].x, double(pts[j].y) - pts[i].y);
            if (nd < dist[j] && clear(pts[i], pts[j])) {
                dist[j] = nd;
                open.push({nd, j});
            }
        }
    }
    return -1;
}

double routeLength(const Edge* e) {
    const std::vector<Point> p = test::polyline(e);
    double len = 0;
    for (size_t i = 0; i + 1 < p.size(); ++i) len += std::hypot(double(p[i + 1].x) - p[i].x, double(p[i + 1].y) - p[i].y);
    return len;
}
}  // namespace

// On every family: each clean route is at most a little longer than the shortest clean route (the
// router keeps a clearance of okrajE, so it may run up to a few clearances longer), and the
// drawing does not cross itself much more often than the straight-line drawing of the same graph.
TEST(Quality, Heuristic3NearTheShortestCleanRoutesAndTheStraightCrossings) {
    for (Family f : {Family::Random, Family::Grid, Family::Clustered, Family::RandomFar, Family::ClusteredFar})
        for (uint32_t seed = 1; seed <= 2; ++seed) {
            SCOPED_TRACE(std::string(FamilyName(f)) + " seed " + std::to_string(seed));
            GenOptions o;
            o.family = f;
            o.vertices = 24;
            o.seed = seed;
            auto g = Generate(o);
            const long long straightCrossings = ComputeMetrics(*g).crossings;
            g->Algorithm3();
            const double slack = 8.0 * g->settings.okrajE;
            double sum = 0, best = 0;
            for (const auto& kv : g->edges) {
                const Edge* e = kv.second.get();
                const double shortest = shortestClean(*g, e);
                if (shortest < 0) continue;
                const double len = routeLength(e);
                EXPECT_LE(len, 1.25 * shortest + slack) << "edge " << e->id;
                sum += len;
                best += shortest;
            }
            EXPECT_LE(sum, 1.06 * best + slack) << "all clean routes together";
            EXPECT_LE(ComputeMetrics(*g).crossings, straightCrossings + straightCrossings / 4 + 4);
        }
}
