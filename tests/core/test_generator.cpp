// The dense far-edge and overlapping-label families: sizes, counts, overlaps and determinism.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "kelvara/generator.h"
#include "test_support.h"

using namespace kelvara;

namespace {

// Boxes are half-open, so boxes that only touch do not overlap: a at x 0 and b at x 300, both 300
// wide, give 300 < 300, which is false.
bool overlap(const Graph& g, const Node* a, const Node* b) {
    return a->x < b->x + g.widthOf(b) && b->x < a->x + g.widthOf(a) && a->y < b->y + g.heightOf(b) &&
           b->y < a->y + g.heightOf(a);
}

}  // namespace

TEST(Generator, DenseFarAndOverlapLabelsKeepTheirShape) {
    struct Case {
        Family family;
        int vertices;
        double ratio;  // 0: the family's own
        size_t edges;
        int minW, maxW, minH, maxH;
        double minOverlapping, maxOverlapping;  // share of vertices overlapping another
    };
    // Edge counts scale with the vertex count (DenseFar two per vertex, OverlapLabels 2.5, so 135
    // gives 338) but stop at n(n-1)/2: 5 vertices give 10, and 4 give 6 instead of 8.
    const std::vector<Case> cases = {
        {Family::DenseFar, 30, 0, 60, 300, 300, 300, 300, 0, 0},
        {Family::DenseFar, 200, 0, 400, 300, 300, 300, 300, 0, 0},
        {Family::DenseFar, 5, 0, 10, 300, 300, 300, 300, 0, 0},  // every pair once
        {Family::DenseFar, 4, 0, 6, 300, 300, 300, 300, 0, 0},   // no more pairs than there are
        {Family::OverlapLabels, 30, 0, 75, 600, 1500, 150, 250, 0.15, 0.55},
        {Family::OverlapLabels, 135, 0, 338, 600, 1500, 150, 250, 0.19, 0.55},
        {Family::OverlapLabels, 300, 4, 1200, 600, 1500, 150, 250, 0.19, 0.55},
    };
    for (const Case& c : cases)
        for (uint32_t seed : {1u, 2u, 3u}) {
            SCOPED_TRACE(std::string(FamilyName(c.family)) + " " + std::to_string(c.vertices) + " seed " +
                         std::to_string(seed));
            GenOptions o;
            o.family = c.family;
            o.vertices = c.vertices;
            o.seed = seed;
            o.edgeRatio = c.ratio;
            auto g = Generate(o);
            ASSERT_EQ(g->nodes.size(), size_t(c.vertices));
            EXPECT_EQ(g->edges.size(), c.edges);
            EXPECT_TRUE(g->loops.empty());
            std::set<std::pair<int, int>> pairs;
            for (const auto& kv : g->edges) {
                const Edge* e = kv.second.get();
                EXPECT_NE(e->a, e->b);
                // minmax orders the ids so that a-b and b-a count as the same pair.
                EXPECT_TRUE(pairs.insert(std::minmax(e->a->id, e->b->id)).second) << "pair joined twice";
            }
            int overlapping = 0;
            // DenseFar vertices, 300 by 300, must fit in a square of this side, about 5477 for 30
            // vertices.
            const double side = 1000 * std::sqrt(double(c.vertices));
            for (const auto& kv : g->nodes) {
                const Node* v = kv.second.get();
                EXPECT_GE(g->widthOf(v), c.minW);
                EXPECT_LE(g->widthOf(v), c.maxW);
                EXPECT_GE(g->heightOf(v), c.minH);
                EXPECT_LE(g->heightOf(v), c.maxH);
                if (c.family == Family::DenseFar) {
                    EXPECT_TRUE(v->x >= 0 && v->y >= 0 && v->x + 300 <= side && v->y + 300 <= side);
                }
                // Each vertex is counted once, at the first other vertex it overlaps, so this
                // counts vertices and not pairs.
                for (const auto& other : g->nodes)
                    if (other.second.get() != v && overlap(*g, v, other.second.get())) {
                        ++overlapping;
                        break;
                    }
            }
            // The shares become vertex counts: 30 × 0.15 = 4.5, so at least 5 of 30 must overlap.
            EXPECT_GE(overlapping, c.minOverlapping * c.vertices);
            EXPECT_LE(overlapping, c.maxOverlapping * c.vertices);
            // The seed decides everything; another seed gives another graph.
            auto again = Generate(o);
            EXPECT_EQ(test::edgeEnds(*again), test::edgeEnds(*g));
            // Nodes are looked up by the same key in the second graph, so the same seed must
            // reproduce every vertex's position and width.
            for (const auto& kv : g->nodes) {
                const Node* w = again->nodes.at(kv.first).get();
                EXPECT_TRUE(w->x == kv.second->x && w->y == kv.second->y && again->widthOf(w) == g->widthOf(kv.second.get()));
            }
            // A seed 100 further on must change the edge ends, so the seed really drives the
            // output.
            o.seed += 100;
            EXPECT_NE(test::edgeEnds(*Generate(o)), test::edgeEnds(*g));
        }
}
