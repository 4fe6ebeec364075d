// Heuristic 2: visibility pairs, blocking, best-first routes and the indexed construction.
#include <gtest/gtest.h>

#include <algorithm>

#include "kelvara/generator.h"
#include "kelvara/graph.h"
#include "test_support.h"

using namespace kelvara;
using test::build;
using test::checkInvariants;

namespace {
struct PairDesc {
    int id;
    int n1, b1, z1, n2, b2, z2;
    bool self;
    bool operator==(const PairDesc& o) const {
        return id == o.id && n1 == o.n1 && b1 == o.b1 && z1 == o.z1 && n2 == o.n2 && b2 == o.b2 && z2 == o.z2 &&
               self == o.self;
    }
};
std::vector<PairDesc> pairs(const Graph& g) {
    std::vector<PairDesc> out;
    for (auto& kv : g.viss) {
        const Nastenka* a = kv.second->sus2->nas;
        const Nastenka* b = kv.second->sus1->nas;
        out.push_back({kv.first, a->nid, a->id, a->zid, b->nid, b->id, b->zid, kv.second->sus1->self});
    }
    return out;
}
}  // namespace

TEST(Visibility, SingleVertexHasFourSidePairs) {
    auto b = build({{0, 0}});
    b.g->Algorithm2();
    auto p = pairs(*b.g);
    ASSERT_EQ(p.size(), 4u);
    const int want[4][2] = {{0, 1}, {0, 2}, {1, 3}, {2, 3}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(p[i].id, i + 1);
        EXPECT_EQ(p[i].b1, want[i][0]);
        EXPECT_EQ(p[i].b2, want[i][1]);
        EXPECT_TRUE(p[i].self);
    }
}

TEST(Visibility, ClusteredVerticesContributeNoPairs) {
    auto b = build({{0, 0}, {400, 0}, {3000, 0}});
    b.g->Algorithm2();
    for (int v : {0, 1})
        for (auto& kv : b.node(v)->nastenky) {
            EXPECT_TRUE(kv.second->neighbours.empty());
            EXPECT_TRUE(kv.second->volna);
        }
    for (const PairDesc& p : pairs(*b.g)) EXPECT_TRUE(p.n1 != 0 && p.n1 != 1 && p.n2 != 0 && p.n2 != 1);
    EXPECT_FALSE(b.node(2)->nastenky.at(0)->neighbours.empty());
}

TEST(Visibility, SameClusterChordBlockedByAThirdSpoke) {
    // Border boards 0..3 of a two-member cluster: opposite corners' chord passes the other spokes.
    auto b = build({{0, 0}, {400, 0}});
    b.g->Algorithm2();
    const Zhluk* z = b.g->zhluks.begin()->second.get();
    auto listed = [&](int i, int j) { return z->nastenky.at(i)->listsNeighbour(z->nastenky.at(j).get()); };
    EXPECT_TRUE(listed(0, 1));
    EXPECT_TRUE(listed(1, 2));
    EXPECT_FALSE(listed(0, 2));
    EXPECT_FALSE(listed(1, 3));
}

TEST(Visibility, FindZatarasyAddsAndRemoves) {
    auto b = build({{0, 0}, {3000, 0}});
    Graph& g = *b.g;
    g.Algorithm2();
    // The pair 1-upper-left to 0-lower-right's sight lines: pick a long pair and count its crossings.
    Sus* s = nullptr;
    int crossings = 0;
    for (auto& kv : g.viss) {
        int n = 0;
        for (auto& o : g.viss)
            if (o.first != kv.first &&
                g.Intersect(kv.second->sus1->nas->last, kv.second->sus2->nas->last, o.second->sus1->nas->last,
                            o.second->sus2->nas->last))
                ++n;
        if (n >= 3) {
            s = kv.second.get();
            crossings = n;
            break;
        }
    }
    ASSERT_NE(s, nullptr);
    g.pomocnyvypis.clear();
    g.findZatarasy(s, true);
    g.findZatarasy(s, true);
    std::string one = std::to_string(s->id) + ",";
    EXPECT_EQ(g.pomocnyvypis.size(), one.size() * crossings * 2);
    int listed = 0;
    for (auto& kv : g.viss) {
        for (int id : kv.second->sus1->zatarasy) listed += id == s->id;
        for (int id : kv.second->sus2->zatarasy) listed += id == s->id;
    }
    EXPECT_EQ(listed, crossings * 4);
    g.findZatarasy(s, false);
    for (auto& kv : g.viss) {
        for (int id : kv.second->sus1->zatarasy) EXPECT_NE(id, s->id);
        for (int id : kv.second->sus2->zatarasy) EXPECT_NE(id, s->id);
    }
}

TEST(Heuristic2, StraightRoutesAfterShorteningAndWaypointsWithout) {
    auto b = build({{0, 0}, {3000, 0}}, {{0, 1}});
    b.g->Algorithm2();
    EXPECT_EQ(test::polyline(b.edge(0)), (std::vector<Point>{{150, 150}, {3150, 150}}));
    b.g->settings.simple = false;
    b.g->Algorithm2();
    const Edge* e = b.edge(0);
    ASSERT_GE(e->points.size(), 3u);
    EXPECT_EQ(std::next(e->points.begin())->a, b.node(0));  // a board of the start vertex
    EXPECT_EQ(std::prev(e->points.end(), 2)->a, b.node(1));   // and one of the end vertex
    EXPECT_EQ(checkInvariants(*b.g), "");
}

TEST(Heuristic2, NoExpansionRunsThroughTheBestStartCandidate) {
    auto b = build({{0, 0}, {3000, 0}, {1500, 0}}, {{0, 1}});
    b.g->settings.maxkol = 0;
    b.g->settings.simple = false;
    b.g->Algorithm2();
    const Edge* e = b.edge(0);
    ASSERT_EQ(e->points.size(), 3u);
    EXPECT_EQ(std::next(e->points.begin())->a, b.node(0));
    EXPECT_EQ(checkInvariants(*b.g), "");
}

TEST(Heuristic2, StartInsideAClusterAndCrowdedEnds) {
    auto b = build({{0, 0}, {400, 0}, {0, 3000}, {3000, 3000}}, {{0, 2}, {1, 3}, {0, 3}, {2, 3}});
    Graph& g = *b.g;
    g.Algorithm2();
    EXPECT_EQ(checkInvariants(g), "");
    for (auto& kv : g.edges) EXPECT_EQ(kv.second->points.front().point, g.centre(kv.second->a));

    // Crowd every board of vertex 3 so that none is free: edges ending there keep a valid route.
    g.settings.margin = 100000;
    g.Algorithm2();
    EXPECT_EQ(checkInvariants(g), "");
    for (auto& kv : g.edges) {
        EXPECT_EQ(kv.second->points.front().point, g.centre(kv.second->a));
        EXPECT_EQ(kv.second->points.back().point, g.centre(kv.second->b));
    }
}

TEST(Heuristic2, ShOneRoutesInThePenaltyOrderOfHeuristicOne) {
    GenOptions o;
    o.family = Family::Clustered;
    o.vertices = 30;
    o.seed = 7;
    auto withSh1 = Generate(o);
    withSh1->settings.sh1 = true;
    withSh1->Algorithm2();
    auto h1 = Generate(o);
    h1->Algorithm();
    std::vector<Edge*> byPenalty;
    for (auto& kv : h1->edges) byPenalty.push_back(kv.second.get());
    std::stable_sort(byPenalty.begin(), byPenalty.end(), compare_penality);
    std::vector<int> want, got;
    for (Edge* e : byPenalty) want.push_back(e->id);
    for (Edge* e : withSh1->sortedEdges) got.push_back(e->id);
    EXPECT_EQ(got, want);
    EXPECT_EQ(checkInvariants(*withSh1), "");
}

// The search closes a board by its identity (owner and number): closing board 2 of the first
// vertex must not close board 2 of every other vertex, or the route below could not pass under
// the middle vertex through its boards 0 and 2.
TEST(Route2, ClosedBoardsAreKeptApartByTheirOwner) {
    auto b = build({{0, 0}, {1500, 0}, {3000, 0}}, {{0, 2}});
    b.g->settings.simple = false;
    b.g->Algorithm2();
    const Edge* e = b.edge(0);
    EXPECT_EQ(test::polyline(e), (std::vector<Point>{{150, 150}, {400, 400}, {1400, 400}, {1900, 400}, {2900, 400}, {3150, 150}}));
    std::vector<std::pair<int, int>> boards;  // (vertex, board) of each waypoint
    for (const VPoint& p : e->points)
        if (p.a && p.NastenkaId >= 0) boards.emplace_back(p.a->id, p.NastenkaId);
    EXPECT_EQ(boards, (std::vector<std::pair<int, int>>{{0, 2}, {1, 0}, {1, 2}, {2, 0}}));
    EXPECT_EQ(e->penality, 0x1.80cf02p-1f) << std::hexfloat << e->penality;  // 0.75157934
}
