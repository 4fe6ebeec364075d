// The quality figures of --metrics and --compare against counts worked out by hand.
#include <gtest/gtest.h>

#include <cmath>

#include "kelvara/graph.h"
#include "kelvara/metrics.h"
#include "test_support.h"

using namespace kelvara;
using test::build;

TEST(Metrics, ThroughAndClearanceOnKnownLayouts) {
    // One edge from centre (150, 150) to centre (3150, 150) past a vertex at (1500, y): its
    // rectangle spans y .. y + 300, its clearance rectangle (okrajE 100) y - 100 .. y + 400.
    // `via` bends the edge at that point instead of running straight.
    struct Case {
        const char* name;
        int y;
        Point via;
        int through, clearance;
        double ratio;
    };
    const Point straight(-1, -1);
    const std::vector<Case> cases = {
        {"through the vertex", 0, straight, 1, 1, 1.0},
        {"inside its clearance only", 200, straight, 0, 1, 1.0},
        {"along the clearance border", 250, straight, 0, 0, 1.0},
        {"far off", 600, straight, 0, 0, 1.0},
        {"bent round it, keeping clearance", 0, Point(1650, -300), 0, 0, 2 * std::hypot(1500.0, 450.0) / 3000},
        {"bent round it, grazing it", 0, Point(1650, -50), 0, 1, 2 * std::hypot(1500.0, 200.0) / 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = build({{0, 0}, {3000, 0}, {1500, c.y}}, {{0, 1}});
        ASSERT_EQ(b.g->settings.okrajE, 100);
        ASSERT_EQ(b.g->settings.width, 300);
        Edge* e = b.edge(0);
        if (c.via == straight) test::setPolyline(e, {Point(150, 150), Point(3150, 150)});
        else test::setPolyline(e, {Point(150, 150), c.via, Point(3150, 150)});
        const Metrics m = ComputeMetrics(*b.g);
        EXPECT_EQ(m.violations, c.through);
        EXPECT_EQ(m.clearance, c.clearance);
        EXPECT_NEAR(m.meanRatio, c.ratio, 1e-9);
        EXPECT_EQ(m.meanBends, c.via == straight ? 0.0 : 1.0);
    }
}

// Two edges drawn on top of each other for a stretch count once; touching end to end, crossing,
// running parallel a unit apart or sharing a single point does not count.
TEST(Metrics, CollinearOverlaps) {
    struct Case {
        const char* name;
        std::vector<Point> first, second;
        long long overlaps;
    };
    const std::vector<Case> cases = {
        {"a shared stretch", {{150, 150}, {1000, 150}, {1000, 3150}}, {{500, 3150}, {500, 150}, {3150, 150}}, 1},
        {"one inside the other", {{150, 150}, {3150, 150}}, {{1000, 3150}, {1000, 150}, {2000, 150}, {2000, 3150}}, 1},
        {"end to end", {{150, 150}, {1000, 150}, {1000, 3150}}, {{500, 3150}, {1200, 3150}, {1200, 150}, {1000, 150}}, 0},
        {"a unit apart", {{150, 150}, {3150, 150}}, {{1000, 3150}, {1000, 151}, {2000, 151}, {2000, 3150}}, 0},
        {"crossing", {{150, 150}, {3150, 150}}, {{1000, 3150}, {1000, -500}}, 0},
        {"slanted, on one line", {{0, 0}, {3000, 3000}}, {{1000, 1000}, {2000, 2000}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = build({{0, 0}, {3000, 0}, {0, 3000}, {3000, 3000}}, {{0, 1}, {2, 3}});
        test::setPolyline(b.edge(0), c.first);
        test::setPolyline(b.edge(1), c.second);
        EXPECT_EQ(ComputeMetrics(*b.g).overlaps, c.overlaps);
    }
}

// The through and clearance counts look only at vertices near each segment; on every family, with
// vertices of one size and of sizes of their own, they equal a count over every vertex made with
// the test support's own clipping. Straight drawings cross many vertices and clearances; routed
// ones few.
TEST(Metrics, ThroughAndClearanceEqualACountOverEveryVertex) {
    for (Family f : {Family::Random, Family::Grid, Family::Clustered, Family::RandomFar, Family::ClusteredFar,
                     Family::Overlapping})
        for (bool sized : {false, true})
            for (bool routed : {false, true}) {
                SCOPED_TRACE(std::string(FamilyName(f)) + (sized ? " own sizes" : "") + (routed ? " routed" : ""));
                auto g = test::generated(f, 60, 3, sized ? 20 : 0, sized ? 2000 : 0);
                if (routed) g->Algorithm3();
                int through = 0, clearance = 0;
                for (const auto& kv : g->edges) {
                    const Edge* e = kv.second.get();
                    const std::vector<Point> pts = test::polyline(e);
                    bool in = false, near = false;
                    for (size_t i = 1; i < pts.size(); ++i)
                        for (const auto& nk : g->nodes) {
                            const Node* n = nk.second.get();
                            if (n == e->a || n == e->b) continue;
                            in = in || test::through(*g, pts[i - 1], pts[i], n);
                            const bool ownCluster =
                                n->inZhluk != -1 && (n->inZhluk == e->a->inZhluk || n->inZhluk == e->b->inZhluk);
                            near = near || (!ownCluster && test::through(*g, pts[i - 1], pts[i], n, g->settings.okrajE));
                        }
                    through += in;
                    clearance += near;
                }
                const Metrics m = ComputeMetrics(*g);
                EXPECT_EQ(m.violations, through);
                EXPECT_EQ(m.clearance, clearance);
                if (!routed) {
                    EXPECT_GT(m.clearance, 0) << "a drawing that tests nothing";
                }
            }
}

// Entries count vertex by vertex, once per route however many of its segments enter; a loop
// drawn through a neighbour counts as any edge does. The straight lines go centre to centre
// whatever the routes are.
//
//   [4]                      vertex 4 above vertex 0, where the loop may pass
//   [0]   [2]   [3]   [1]    edge 0-1 along the row
TEST(Metrics, VertexEntriesOfRoutesLoopsAndStraightLines) {
    struct Case {
        const char* name;
        std::vector<Point> route;
        bool loopThroughNeighbour;
        long long entries;
        int through;  // edges and loops with an entry
    };
    const std::vector<Case> cases = {
        {"straight through two", {{150, 150}, {3150, 150}}, false, 2, 1},
        {"into one and out again", {{150, 150}, {1150, 150}, {1150, -1000}, {3150, -1000}, {3150, 150}}, false, 1, 1},
        {"round both", {{150, 150}, {150, 600}, {3150, 600}, {3150, 150}}, false, 0, 0},
        {"round both, the loop through its neighbour", {{150, 150}, {150, 600}, {3150, 600}, {3150, 150}}, true, 1, 1},
        {"through two, the loop too", {{150, 150}, {3150, 150}}, true, 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = test::build({{0, 0}, {3000, 0}, {1000, 0}, {2000, 0}, {0, -500}}, {{0, 1}});
        test::setPolyline(b.edge(0), c.route);
        Edge* loop = b.g->AddFileEdge(b.node(0), b.node(0));
        ASSERT_EQ(b.g->loops.size(), 1u);
        // Up from the centre through vertex 4 (y -500 .. -200), or out to the left of vertex 0.
        if (c.loopThroughNeighbour) test::setPolyline(loop, {{150, 150}, {150, -350}, {-150, -350}, {150, 150}});
        else test::setPolyline(loop, {{150, 150}, {-150, 150}, {-150, 400}, {150, 150}});
        const Metrics m = ComputeMetrics(*b.g);
        EXPECT_EQ(m.entries, c.entries);
        EXPECT_EQ(m.violations, c.through);
        EXPECT_EQ(m.edges, 2);
        const Metrics s = ComputeMetrics(*b.g, Lines::Straight);
        EXPECT_EQ(s.entries, 2 + (c.loopThroughNeighbour ? 1 : 0));
        EXPECT_EQ(s.meanRatio, 1.0);
        EXPECT_EQ(s.meanBends, 0.0);
    }
}
