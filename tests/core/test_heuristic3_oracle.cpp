// Heuristic 3's polyline routes against the brute-force shortest routes that keep clearance.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "kelvara/generator.h"
#include "kelvara/graph.h"
#include "shortest_clean.h"
#include "test_support.h"

using namespace kelvara;
using test::CleanRoute;

// The oracle on hand-made layouts. A and B are 300 x 300 at (0, 0) and (3000, 0); C is one more
// vertex somewhere, okrajE 100.
//
//   [A]     [C]     [B]      C in the way: round its grown corners
TEST(ShortestCleanRoute, HandMadeCases) {
    struct Case {
        const char* name;
        Point c;  // C's top-left corner
        bool sameClusterAsA;  // A and C in one cluster, and the oracle told to spare it
        bool exists;
        double length;
    };
    const double around = 2 * std::hypot(1250.0, 250.0) + 500;  // via (1400, -100) and (1900, -100)
    const double aroundPlain = 2 * std::hypot(1350.0, 150.0) + 300;  // via (1500, 0) and (1800, 0)
    const std::vector<Case> cases = {
        {"nothing in the way", {1500, 2000}, false, true, 3000},
        {"C in the way", {1500, 0}, false, true, around},
        {"C in the way, in A's cluster, its clearance spared", {1500, 0}, true, true, aroundPlain},
        {"the straight line along C's grown side", {1500, 250}, false, true, 3000},
        {"the straight line a unit inside C's grown side", {1500, 249}, false, true, -1},
        {"A's centre inside C's grown rectangle", {200, 200}, false, false, 0},
        {"B's centre inside C", {3100, 100}, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = test::build({{0, 0}, {3000, 0}, c.c}, {{0, 1}});
        ASSERT_EQ(b.g->settings.okrajE, 100);
        if (c.sameClusterAsA) b.node(0)->inZhluk = b.node(2)->inZhluk = 0;
        const CleanRoute r = test::shortestCleanRoute(*b.g, b.edge(0), 100, c.sameClusterAsA);
        ASSERT_EQ(r.exists, c.exists);
        if (!c.exists) continue;
        if (c.length >= 0) EXPECT_NEAR(r.length, c.length, 1e-9);
        else EXPECT_GT(r.length, 3000);
        EXPECT_NEAR(test::routeLength(r.points), r.length, 1e-9);
        EXPECT_TRUE(test::keepsClearance(*b.g, b.edge(0), r.points, 100, c.sameClusterAsA));
        EXPECT_EQ(test::keepsClearance(*b.g, b.edge(0), r.points, 100), !c.sameClusterAsA);
        EXPECT_EQ(r.points.front(), b.g->centre(b.node(0)));
        EXPECT_EQ(r.points.back(), b.g->centre(b.node(1)));
    }
}

// Where a route keeping okrajE from every vertex but the ends exists, Heuristic 3 takes one, and
// the family's routes are as short as the shortest such routes (1 % allowed, for rounding and
// the weights of bends and crossings). Lengths are compared over the routes that keep clearance.
// The clearance of the ends' cluster mates is spared, as the quality figures spare it. A clean
// route longer than three straight lines and the ends' sizes (each its longer side) winds round
// piles and is not wanted: such edges are left out.
TEST(Heuristic3Oracle, AsShortAsTheShortestCleanRoutesOnEveryFamily) {
    struct Case {
        Family family;
        int vertices;
    };
    const std::vector<Case> cases = {
        {Family::Random, 24},   {Family::Grid, 16},         {Family::Clustered, 24},     {Family::RandomFar, 24},
        {Family::ClusteredFar, 24}, {Family::Overlapping, 24}, {Family::DenseFar, 24}, {Family::OverlapLabels, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(FamilyName(c.family));
        int withRoute = 0, unclean = 0, longer = 0;
        double ratioSum = 0, maxRatio = 0, routed = 0, shortest = 0;
        for (uint32_t seed = 1; seed <= 3; ++seed) {
            auto g = test::generated(c.family, c.vertices, seed);
            g->settings.style = RouteStyle::Polyline;
            g->Algorithm3();
            const int k = g->settings.okrajE;
            for (const auto& kv : g->edges) {
                const Edge* e = kv.second.get();
                const CleanRoute best = test::shortestCleanRoute(*g, e, k, true);
                const Point a = g->centre(e->a), b = g->centre(e->b);
                const double longest = 3 * std::hypot(double(a.x) - b.x, double(a.y) - b.y) +
                                       std::max(g->widthOf(e->a), g->heightOf(e->a)) +
                                       std::max(g->widthOf(e->b), g->heightOf(e->b));
                if (!best.exists || best.length > longest) continue;
                ++withRoute;
                const std::vector<Point> route = test::polyline(e);
                // A route that cuts through a clearance is counted there, not as a short route.
                if (!test::keepsClearance(*g, e, route, k, true)) {
                    ++unclean;
                    continue;
                }
                const double length = test::routeLength(route), ratio = length / best.length;
                ratioSum += ratio;
                maxRatio = std::max(maxRatio, ratio);
                longer += ratio > 1.01;
                routed += length;
                shortest += best.length;
            }
        }
        ASSERT_GT(withRoute, unclean);
        const double mean = ratioSum / (withRoute - unclean);
        std::printf("%-14s edges with a clean route %4d, not clean %3d, longer than 1.01x %3d, mean %.4f, "
                    "total %.4f, max %.3f\n",
                    FamilyName(c.family), withRoute, unclean, longer, mean, routed / shortest, maxRatio);
        EXPECT_EQ(unclean, 0);
        EXPECT_LE(mean, 1.01);
        EXPECT_LE(routed / shortest, 1.01);
    }
}

// Two bends in a row round one side of a vertex are one bend where the lines into and out of the
// side meet just beyond it: a few units longer, one bend fewer. A, B as above; C in the way.
//
//            X                 one bend at X = (1650, -150) instead of two at C's grown corners
//   [A]    [ C ]    [B]
// Three such vertices side by side: the side is long, the meeting point far above it, and the
// detour costs more than the bend saved, so both bends stay.
TEST(Heuristic3Oracle, TwoBendsRoundASideBecomeOneWhereItPays) {
    struct Case {
        const char* name;
        std::vector<Point> corners;  // A, B, then the vertices in the way (300 x 300)
        size_t bends;
    };
    const std::vector<Case> cases = {
        {"round the top of C", {{0, 0}, {3000, 0}, {1500, 0}}, 1},
        {"round the top of a side too long to cut", {{0, 0}, {3000, 0}, {1200, 0}, {1500, 0}, {1800, 0}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = test::build(c.corners, {{0, 1}});
        b.g->settings.style = RouteStyle::Polyline;
        b.g->Algorithm3();
        const Edge* e = b.edge(0);
        const std::vector<Point> route = test::polyline(e);
        EXPECT_EQ(route.size() - 2, c.bends);
        EXPECT_TRUE(test::keepsClearance(*b.g, e, route, 100));
        const CleanRoute best = test::shortestCleanRoute(*b.g, e, 100);
        ASSERT_TRUE(best.exists);
        EXPECT_LE(test::routeLength(route), 1.01 * best.length);
    }
}
