// Heuristic 1: routing around vertices and clusters, cluster exits, pass limit, simplification.
#include <gtest/gtest.h>

#include <algorithm>

#include "kelvara/generator.h"
#include "kelvara/graph.h"
#include "kelvara/report.h"
#include "test_support.h"

using namespace kelvara;
using test::build;
using test::checkInvariants;

namespace {
const std::string kWarning = "mnoho opakovan\xC3\xAD - nekorektn\xC3\xA9 usporiadanie.";

// Checked with the test's own clipping, not the routers' segment test.
bool crossesVertex(const Graph& g, const Edge* e, const Node* v) {
    const std::vector<Point> p = test::polyline(e);
    for (size_t i = 0; i + 1 < p.size(); ++i)
        if (test::through(g, p[i], p[i + 1], v)) return true;
    return false;
}
}  // namespace

TEST(Heuristic1, ClearEdgeStaysStraight) {
    auto b = build({{0, 0}, {3000, 0}}, {{0, 1}});
    b.g->Algorithm();
    EXPECT_EQ(test::polyline(b.edge(0)), (std::vector<Point>{{150, 150}, {3150, 150}}));
    EXPECT_EQ(b.g->settings.errout, "");
    EXPECT_EQ(b.edge(0)->penality, 0.6666667f);
    EXPECT_EQ(b.g->Quality(), 0.6666667f);
}

TEST(Heuristic1, EdgeBendsAroundAVertexInItsWay) {
    for (bool simple : {true, false}) {
        auto b = build({{0, 0}, {3000, 0}, {1500, 0}}, {{0, 1}});
        b.g->settings.simple = simple;
        b.g->Algorithm();
        const Edge* e = b.edge(0);
        EXPECT_GT(e->points.size(), 2u) << simple;
        EXPECT_FALSE(crossesVertex(*b.g, e, b.node(2))) << simple;
        // Every interior point sits in a slot of one of vertex 2's boards, and that board holds the edge.
        for (auto it = std::next(e->points.begin()); it != std::prev(e->points.end()); ++it) {
            EXPECT_EQ(it->a, b.node(2));
            ASSERT_NE(it->NastenkaId, -1);
            EXPECT_TRUE(b.node(2)->nastenky.at(it->NastenkaId)->jeTamHrana(e));
        }
        EXPECT_GT(e->penality, 0.6666667f);
        EXPECT_EQ(checkInvariants(*b.g), "");
    }
}

TEST(Heuristic1, RoutingOrderFollowsPreviousPenalties) {
    auto b = build({{0, 0}, {3000, 0}, {0, 3000}, {3000, 3000}}, {{0, 1}, {2, 3}, {0, 3}});
    Graph& g = *b.g;
    b.edge(1)->penality = 5.0f;
    g.Dijkstra();
    std::vector<int> order;
    for (Edge* e : g.sortedEdges) order.push_back(e->id);
    EXPECT_EQ(order, (std::vector<int>{1, 0, 2}));
}

TEST(Heuristic1, PassLimitWarns) {
    // maxkol = 1: one pass, and every routed edge is warned about, also when it found nothing.
    auto b = build({{0, 0}, {3000, 0}, {0, 3000}}, {{0, 1}, {0, 2}});
    b.g->settings.maxkol = 1;
    b.g->Algorithm();
    EXPECT_EQ(b.g->settings.errout, kWarning + kWarning);
    for (auto& kv : b.g->edges) EXPECT_EQ(kv.second->rr, 1);
    EXPECT_EQ(b.g->selectedE, b.g->sortedEdges.back());
    b.g->settings.maxkol = 1000;
    b.g->Algorithm();
    EXPECT_EQ(b.g->settings.errout, "");
}

TEST(Heuristic1, UnlimitedPassesEndOnADenseGraph) {
    // A crowded grid with long edges across it: every loop must still end.
    std::vector<Point> corners;
    for (int i = 0; i < 36; ++i) corners.push_back({(i % 6) * 600, (i / 6) * 600});
    std::vector<std::pair<int, int>> edges;
    for (int i = 0; i < 18; ++i) edges.push_back({i, 35 - i});
    for (int maxkol : {0, -5}) {
        auto b = build(corners, edges);
        b.g->settings.maxkol = maxkol;
        b.g->Algorithm();
        EXPECT_EQ(b.g->settings.errout.size(), kWarning.size() * b.g->edges.size());
        EXPECT_EQ(checkInvariants(*b.g), "");
    }
}

TEST(Heuristic1, ClusterExitsAreNumberedOnAndUsed) {
    // Vertices 0 and 1 form a cluster with four border boards; edges leave it downwards.
    auto b = build({{0, 0}, {400, 0}, {0, 3000}, {1500, 3000}}, {{0, 2}, {3, 1}, {0, 1}});
    Graph& g = *b.g;
    g.Algorithm();
    ASSERT_EQ(g.zhluks.size(), 1u);
    const Zhluk* z = g.zhluks.begin()->second.get();
    EXPECT_GT(z->nastenky.size(), z->OkrajKonvex.size());
    for (auto& kv : z->nastenky) EXPECT_EQ(kv.first, kv.second->id);
    const Edge* out = b.edge(0);  // starts inside the cluster
    ASSERT_GE(out->points.size(), 3u);
    const VPoint& exit = *std::next(out->points.begin());
    EXPECT_EQ(exit.z, z);
    EXPECT_GE(exit.NastenkaId, 0);
    EXPECT_TRUE(z->nastenky.at(exit.NastenkaId)->jeTamHrana(out));
    const Edge* in = b.edge(1);  // ends inside the cluster
    const VPoint& entry = *std::prev(in->points.end(), 2);
    EXPECT_EQ(entry.z, z);
    EXPECT_EQ(in->points.back().a, b.node(1));
    EXPECT_EQ(in->points.back().z, z);
    EXPECT_EQ(in->points.front().a, b.node(3));
    EXPECT_EQ(checkInvariants(g), "");

    // A second run makes no new exit boards: the feet fall near the existing ones.
    size_t boards = z->nastenky.size();
    g.Dijkstra();
    EXPECT_EQ(z->nastenky.size(), boards);
}

TEST(Heuristic1, StartAndEndPointsInClusters) {
    auto b = build({{0, 0}, {400, 0}, {3000, 0}, {3400, 0}}, {{0, 3}});
    Graph& g = *b.g;
    g.Algorithm();
    const Edge* e = b.edge(0);
    EXPECT_EQ(e->points.front().a, nullptr);
    EXPECT_NE(e->points.front().z, nullptr);
    EXPECT_EQ(e->points.back().a, b.node(3));
    EXPECT_NE(e->points.back().z, nullptr);
    EXPECT_EQ(checkInvariants(g), "");
}

TEST(Heuristic1, SimplifyDropsPointsAClearLineSkips) {
    auto b = build({{0, 0}, {3000, 0}, {1500, 3000}}, {{0, 1}});
    Graph& g = *b.g;
    Edge* e = b.edge(0);
    Nastenka* far = b.node(2)->nastenky.at(1).get();
    far->pridajHranu(e, g.settings);
    VPoint detour;
    detour.point = Point(1500, 2000);
    detour.a = b.node(2);
    detour.NastenkaId = 1;
    e->points.insert(std::next(e->points.begin()), detour);
    g.Simplify(e);
    EXPECT_EQ(e->points.size(), 2u);  // start to end is clear
    EXPECT_FALSE(far->jeTamHrana(e));
    g.Simplify(e);
    EXPECT_EQ(e->points.size(), 2u);
}

// The crossing records are made once every route is done; a caller that stops the pass then still
// stops it, and the records made so far are each listed by both their edges.
TEST(Heuristic1, StoppingWhileCrossingsAreRecorded) {
    GenOptions o;
    o.family = Family::RandomFar;
    o.vertices = 60;
    o.seed = 3;
    auto full = Generate(o), stopped = Generate(o);
    full->Algorithm();
    size_t calls = 0, atEnd = 0;
    stopped->progress = [&](size_t routed, size_t total) {
        ++calls;
        if (routed == total) ++atEnd;
        return routed < total;
    };
    stopped->Algorithm();
    auto records = [](const Graph& g) {
        size_t n = 0;
        for (const auto& kv : g.edges) n += kv.second->ups.size();
        return n / 2;  // each record is listed by both its edges
    };
    // Every route (the last one says "stop"), then the first block of records.
    EXPECT_EQ(calls, stopped->edges.size() + 1);
    EXPECT_EQ(atEnd, 2u);
    EXPECT_GT(records(*stopped), 0u);
    EXPECT_LT(records(*stopped), records(*full));
    for (const auto& kv : stopped->edges)
        for (const auto& up : kv.second->ups) {
            const Edge* other = up->e1 == kv.second.get() ? up->e2 : up->e1;
            ASSERT_NE(other, nullptr);
            EXPECT_TRUE(std::any_of(other->ups.begin(), other->ups.end(),
                                    [&](const auto& x) { return x->id == up->id; }));
        }
}

TEST(Report, TextOfARun) {
    EXPECT_EQ(RunReport(1, 0.25, 1.5f), "Heuristika 1 trvala 0.250000 sek\xC3\xBAnd.\n Kvalita grafu je: 1.500000 .\n\n");
    EXPECT_EQ(RunReport(2, 1.234567, 0.0f),
              "Heuristika 2 trvala 1.234567 sek\xC3\xBAnd.\n Kvalita grafu je: 0.000000 .\n\n");
}
