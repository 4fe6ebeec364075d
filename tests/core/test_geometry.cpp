// Slopes, intercepts, distances, angles and the intersection tests, as tables of cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "kelvara/graph.h"
#include "test_support.h"

using kelvara::Graph;
using kelvara::Point;

TEST(Smernica, SlopesAndTheVerticalSignal) {
    EXPECT_EQ(Graph::Smernica({0, 0}, {0, 0}), 0.0f);
    EXPECT_EQ(Graph::Smernica({2, 4}, {7, 4}), 0.0f);
    EXPECT_EQ(Graph::Smernica({0, 0}, {3, 1}), 0.33333334f);
    EXPECT_EQ(Graph::Smernica({3, 1}, {0, 0}), 0.33333334f);
    try {
        Graph::Smernica({5, 1}, {5, 9});
        FAIL() << "a vertical line must raise its x";
    } catch (int x) {
        EXPECT_EQ(x, 5);
    }
    kelvara::Line l = Graph::MakeLine({5, 1}, {5, 9});
    EXPECT_TRUE(l.vertical);
    EXPECT_EQ(l.vx, 5);
}

TEST(Smernica, PosunDistAndComputeU) {
    EXPECT_EQ(Graph::Posun(0.5f, {4, 7}), 5.0f);
    EXPECT_EQ(Graph::Posun(0.0f, {4, 7}), 7.0f);
    EXPECT_EQ(Graph::Dist({0, 0}, {3, 4}), 5.0f);
    EXPECT_EQ(Graph::Dist({7, 7}, {7, 7}), 0.0f);
    // Differences far beyond int squares stay exact in floating point.
    EXPECT_FLOAT_EQ(Graph::Dist({-2000000000, 0}, {2000000000, 0}), 4.0e9f);

    struct Case { Point a, b, c; float want; };
    const Case cases[] = {
        {{0, 0}, {10, 0}, {20, 0}, 3.1415927f},          // straight on
        {{0, 0}, {10, 0}, {10, 10}, 1.5707964f},         // right angle
        {{0, 0}, {10, 0}, {0, 0}, 0.5f},                 // reversal
        {{0, 0}, {10, 0}, {-10, 1}, 0.5f},               // sharper than 0.5 from reversal
        {{4, 4}, {4, 4}, {9, 1}, 0.5f},                  // degenerate a = b
        {{0, 0}, {60000, 0}, {120000, 0}, 3.1415927f},   // products beyond 32 bits
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(Graph::ComputeU(c.a, c.b, c.c), c.want) << c.b.x;
        EXPECT_EQ(Graph::ComputeU(c.a, c.b, c.c), Graph::ComputeU(c.c, c.b, c.a));
    }
    EXPECT_EQ(Graph::ComputeU({0, 0}, {10, 0}, {20, 0}), 3.1415927f);
}

TEST(Intersect, FourPointTable) {
    Graph g;
    struct Case { Point a, b, aa, bb; bool want; const char* what; };
    const Case cases[] = {
        {{0, 0}, {10, 10}, {0, 10}, {10, 0}, true, "X crossing"},
        {{0, 0}, {10, 0}, {10, 0}, {20, 0}, true, "end contact on one line"},
        {{0, 0}, {10, 0}, {11, 0}, {20, 0}, false, "gap on one line"},
        {{0, 0}, {10, 10}, {5, 5}, {20, 20}, false, "collinear oblique"},
        {{0, 0}, {10, 0}, {5, 0}, {5, 10}, true, "T contact"},
        //  (0,4)-.
        //        '--(6,3)   the rounded lines cross at (5,2): outside the second segment
        //  (0,0)----'
        {{0, 0}, {6, 3}, {0, 4}, {6, 3}, false, "shared end lost to rounding"},
        {{3, 0}, {3, 10}, {3, 5}, {3, 20}, true, "vertical overlap"},
        {{3, 0}, {3, 10}, {4, 0}, {4, 10}, false, "parallel verticals"},
        {{0, 2}, {10, 2}, {0, 3}, {10, 3}, false, "parallel horizontals"},
    };
    for (const Case& c : cases) EXPECT_EQ(g.Intersect(c.a, c.b, c.aa, c.bb), c.want) << c.what;
}

TEST(Intersect, IntersectpTable) {
    Graph g;
    const std::optional<Point> none;
    EXPECT_EQ(g.Intersectp({0, 0}, {10, 10}, {0, 10}, {10, 0}), Point(5, 5));
    // Lines crossing just past the end of a segment still count, 15 units of tolerance.
    EXPECT_EQ(g.Intersectp({0, 0}, {100, 100}, {115, 0}, {115, 400}), Point(115, 115));
    EXPECT_EQ(g.Intersectp({0, 0}, {100, 100}, {116, 0}, {116, 400}), none);
    EXPECT_EQ(g.Intersectp({3, 0}, {3, 10}, {3, 5}, {3, 20}), none);   // both vertical
    EXPECT_EQ(g.Intersectp({0, 2}, {10, 2}, {5, 2}, {20, 2}), none);   // both horizontal
    EXPECT_EQ(g.Intersectp({0, 0}, {10, 10}, {0, 1}, {10, 11}), none); // parallel oblique
    // Crossings left of or above the origin are crossings like any other.
    EXPECT_EQ(g.Intersectp({-2010, -10}, {-1990, 10}, {-2010, 10}, {-1990, -10}), Point(-2000, 0));
    EXPECT_EQ(g.Intersectp({-1, -50}, {-1, 50}, {-60, 0}, {40, 0}), Point(-1, 0));
}

TEST(Intersect, IntersectnTable) {
    Graph g;
    struct Case { Point a, b, aa, bb; bool want; const char* what; };
    const Case cases[] = {
        {{0, 0}, {10, 10}, {5, 5}, {20, 20}, true, "nearly the same line: x-range rule"},
        {{0, 0}, {10, 10}, {0, 5}, {10, 5}, false, "horizontal second segment never crosses"},
        {{0, 0}, {10, 10}, {5, 0}, {5, 10}, false, "vertical second segment never crosses"},
        {{0, 0}, {10, 10}, {10, 0}, {0, 10}, true, "oblique crossing"},
        {{4, 4}, {4, 4}, {0, 0}, {9, 9}, false, "a = b"},
        {{0, 0}, {10, 3}, {7, 7}, {0, 0}, true, "bb = a"},
        {{0, 0}, {10, 0}, {0, 0}, {-10, 0}, true, "horizontal, touching at aa"},
        {{0, 0}, {0, 10}, {0, 0}, {0, -10}, false, "vertical, open at aa"},
    };
    for (const Case& c : cases) EXPECT_EQ(g.Intersectn(c.a, c.b, c.aa, c.bb), c.want) << c.what;
}

// The slope rule may only rule out spokes beside the segment's y-range that Intersectn rejects.
// Random segments and spokes: both on lattice lines through the origin (intercepts within the
// rule's 0.1, slopes on both sides of 0.1 apart), the spoke at the segment's far end where the
// lines have drifted apart beside its y-range; or anywhere, steep ones included.
TEST(Intersect, SlopeRuleNeverHidesACut) {
    Graph g;
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> coord(-30000, 30000), len(-400, 400), pick(0, 2), step(1, 20),
        rise(-60, 60), from(20, 400), span(100, 2000), turn(-3, 3), shift(-3, 3), sign(0, 1);
    int sameLine = 0, ruledOut = 0;
    for (int i = 0; i < 400000; ++i) {
        Point a, b, aa, bb;
        if (pick(rng) < 2) {
            const int ux = step(rng), uy = rise(rng), m1 = from(rng), m2 = m1 + span(rng);
            a = Point(m1 * ux, m1 * uy);
            b = Point(m2 * ux, m2 * uy);
            const int vx = step(rng), vy = (uy * vx) / ux + turn(rng);
            const int n = (m2 * ux) / vx + shift(rng);
            bb = Point(n * vx, n * vy);
            aa = sign(rng) ? Point((n + 1) * vx, (n + 1) * vy) : Point((n - 1) * vx, (n - 1) * vy);
        } else {
            a = Point(coord(rng), coord(rng));
            b = Point(a.x + len(rng) * 20, a.y + len(rng) * 20);
            bb = Point(coord(rng), coord(rng));
            aa = Point(bb.x + len(rng), bb.y + len(rng));
        }
        const kelvara::SegmentProbe probe(a, b);
        const bool beside = std::max(aa.y, bb.y) < probe.y0 || probe.y1 < std::min(aa.y, bb.y);
        const bool cut = g.Intersectn(a, b, aa, bb);
        if (beside && cut) ++sameLine;
        if (!beside || probe.slopeMayMatch(aa, bb)) continue;
        ++ruledOut;
        ASSERT_FALSE(cut) << a.x << "," << a.y << " " << b.x << "," << b.y << " / " << aa.x << "," << aa.y
                          << " " << bb.x << "," << bb.y;
    }
    EXPECT_GT(sameLine, 1000);  // the nearly-same-line rule was met beside the y-range
    EXPECT_GT(ruledOut, 100000);
}

TEST(Intersect, RectanglesOfAVertex) {
    auto b = kelvara::test::build({{0, 0}});
    Graph& g = *b.g;
    const kelvara::Node* v = b.node(0);
    EXPECT_FALSE(g.Intersect(Point(-200, 150), Point(-101, 150), v));
    EXPECT_TRUE(g.Intersect(Point(-200, 150), Point(-100, 150), v));  // the grown rectangle starts at -100
    EXPECT_TRUE(g.Intersectbez(Point(-200, 150), Point(0, 150), v));
    EXPECT_FALSE(g.Intersectbez(Point(-200, 150), Point(-1, 150), v));
    EXPECT_TRUE(g.Intersectbez(Point(10, 10), Point(20, 20), v));     // both ends inside
    EXPECT_TRUE(g.Intersectbez(Point(0, 0), Point(300, 0), v));       // along the top side
}

TEST(Intersect, CloseVerticesAreSymmetric) {
    struct Case { Point n, nn; bool want; };
    const Case cases[] = {
        {{0, 0}, {500, 500}, true}, {{0, 0}, {501, 0}, false}, {{0, 0}, {0, -500}, true},
        {{0, 0}, {-500, 501}, false}, {{0, 0}, {100, 100}, true},
    };
    for (const Case& c : cases) {
        auto b = kelvara::test::build({c.n, c.nn});
        EXPECT_EQ(b.g->Intersect(b.node(0), b.node(1)), c.want) << c.nn.x << "," << c.nn.y;
        EXPECT_EQ(b.g->Intersect(b.node(1), b.node(0)), c.want);
    }
}
