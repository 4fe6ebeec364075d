// How good Heuristic 3's routes are against bounds found independently: the shortest route that
// enters no other vertex (an exact search over the rectangles' corners), the fewest bends of such a
// route (a breadth-first search over the same corners) and the crossings of the straight-line
// drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <queue>

#include "kelvara/generator.h"
#include "kelvara/graph.h"
#include "kelvara/metrics.h"
#include "shortest_clean.h"
#include "test_support.h"

using namespace kelvara;

namespace {
// The length of the shortest route from centre to centre entering no vertex but the edge's ends,
// or -1 when there is none: such a route bends only at rectangle corners (Dijkstra over them).
double shortestClean(const Graph& g, const Edge* e) {
    const std::vector<Point> pts = test::endsAndCorners(g, e);
    auto clear = [&](Point p, Point q) { return test::entered(g, e, p, q) == 0; };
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

// The bends of e's route.
int bendsOf(const Edge* e) { return static_cast<int>(e->points.size()) - 2; }

// The fewest bends of a clean route from centre to centre, bending at corners, or -1 when there is
// none. It need not keep any clearance: a route that does may bend more.
int fewestBends(const Graph& g, const Edge* e) {
    const int segments = test::fewestCleanSegments(g, e);
    return segments > 0 ? segments - 1 : -1;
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
            auto g = test::generated(f, 24, seed);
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


// On every family, with vertices of one size and of sizes of their own: an edge's route bends at
// most a few times more than the fewest, and all routes together at most about twice as often
// (the routes weigh bends against length, and take a clearance from the vertices they pass).
TEST(Quality, Heuristic3BendsNearTheFewestOnEveryFamily) {
    for (Family f : {Family::Random, Family::Grid, Family::Clustered, Family::RandomFar, Family::ClusteredFar,
                     Family::Overlapping}) {
        SCOPED_TRACE(FamilyName(f));
        int edges = 0, bends = 0, fewest = 0;
        for (uint32_t seed = 1; seed <= 4; ++seed)
            for (int sized : {0, 1}) {
                auto g = test::generated(f, 24, seed, sized ? 100 : 0, sized ? 3000 : 0);
                g->Algorithm3();
                for (const auto& kv : g->edges) {
                    const Edge* e = kv.second.get();
                    const int least = fewestBends(*g, e);
                    if (least < 0) continue;
                    EXPECT_LE(bendsOf(e), least + 6) << "seed " << seed << " sized " << sized << " edge " << e->id;
                    ++edges;
                    bends += bendsOf(e);
                    fewest += least;
                }
            }
        EXPECT_LE(bends, 2 * fewest + edges / 20) << edges << " edges";
    }
}

namespace {
struct BendCase {
    const char* name;
    std::vector<Point> corners;  // vertex 0 and 1 are the ends of the one edge
    float bendWeight;            // Kz
};

std::vector<Point> wall(std::vector<Point> v, int x, std::initializer_list<int> tops) {
    for (int y : tops) v.push_back(Point(x, y));
    return v;
}

//   a  |  '  b  two walls, open below the first and above the second: the short route snakes
//      .  |     round both (4 bends), one round the far end of the first bends twice
std::vector<Point> offsetWalls() {
    return wall(wall({{0, 0}, {3000, 0}}, 1000, {-1200, -900, -600, -300, 0}), 2000, {0, 300, 600, 900, 1200});
}
}  // namespace

// A gap of 150 on the straight line, narrower than two clearances: a route round the wall keeps
// the clearance, so it is taken although it is longer and bends more than the way through the gap.
//   a  =|=  b
TEST(Quality, Heuristic3KeepsTheClearanceRoundAWallWithANarrowGap) {
    auto b = test::build(wall({{0, 0}, {2000, 0}}, 1000, {-825, -525, -225, 225, 525, 825}), {{0, 1}});
    b.g->Algorithm3();
    const Edge* e = b.edge(0);
    const test::CleanRoute best = test::shortestCleanRoute(*b.g, e, b.g->settings.okrajE);
    ASSERT_TRUE(best.exists);
    EXPECT_TRUE(test::keepsClearance(*b.g, e, test::polyline(e), b.g->settings.okrajE));
    EXPECT_LE(routeLength(e), 1.01 * best.length);
}

// Layouts where a route with more bends is at hand: the route bends no more than the fewest a clean
// route bending at corners needs.
TEST(Quality, Heuristic3BendsNoMoreThanTheFewestOnNamedLayouts) {
    const std::vector<BendCase> cases = {
        //   a  .  |  b  a small vertex on the straight line before a wall: the search aims round the
        //               small one first, and the corners it needed no longer are left out
        {"small vertex before a wall",
         wall({{0, 0}, {4000, 0}, {1000, -130}}, 2500, {-1000, -700, -400, -100, 200, 500, 800}), 0.1f},
        {"offset walls, bends weighed heavily", offsetWalls(), 20.0f},
    };
    for (const BendCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = test::build(c.corners, {{0, 1}});
        b.g->settings.Kz = c.bendWeight;
        b.g->Algorithm3();
        const Edge* e = b.edge(0);
        const std::vector<Point> p = test::polyline(e);
        for (size_t i = 0; i + 1 < p.size(); ++i)
            EXPECT_EQ(test::entered(*b.g, e, p[i], p[i + 1]), 0) << "segment " << i;
        const int least = fewestBends(*b.g, e);
        ASSERT_GE(least, 0);
        EXPECT_LE(bendsOf(e), least);
    }
}

// The bend weight trades length for bends: with bends free the offset walls' route is the short
// snake, weighed heavily it is the one with fewer bends; over the families, a heavy weight bends less.
TEST(Quality, Heuristic3HeavierBendWeightBendsLess) {
    auto routed = [](float weight) {
        auto b = test::build(offsetWalls(), {{0, 1}});
        b.g->settings.Kz = weight;
        b.g->Algorithm3();
        return b;
    };
    const test::Built free = routed(0.0f), heavy = routed(20.0f);
    EXPECT_GT(bendsOf(free.edge(0)), bendsOf(heavy.edge(0)));
    EXPECT_LT(routeLength(free.edge(0)), routeLength(heavy.edge(0)));

    int usual = 0, fewer = 0;
    for (Family f : {Family::Clustered, Family::RandomFar, Family::ClusteredFar, Family::Overlapping})
        for (uint32_t seed = 1; seed <= 4; ++seed) {
            auto g = test::generated(f, 24, seed);
            auto h = test::generated(f, 24, seed);
            h->settings.Kz = 5.0f;
            g->Algorithm3();
            h->Algorithm3();
            for (const auto& kv : g->edges) usual += bendsOf(kv.second.get());
            for (const auto& kv : h->edges) fewer += bendsOf(kv.second.get());
        }
    EXPECT_LE(fewer, usual - usual / 20) << "bends at the usual weight " << usual;
}
