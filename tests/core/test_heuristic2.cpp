// Heuristic 2: visibility pairs, blocking, best-first routes and the indexed construction.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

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

// What a construction and blocking passes decided, as text: every pair with its boards, every
// board's records (pair id, distance bits, crossing ids) and free flag, and the log.
std::string visibilityState(const Graph& g) {
    std::string s;
    for (const PairDesc& p : pairs(g))
        s += "p" + std::to_string(p.id) + " " + std::to_string(p.n1) + "/" + std::to_string(p.z1) + "." +
             std::to_string(p.b1) + " " + std::to_string(p.n2) + "/" + std::to_string(p.z2) + "." +
             std::to_string(p.b2) + (p.self ? " self\n" : "\n");
    auto board = [&](const Nastenka* b) {
        s += "b" + std::to_string(b->nid) + "/" + std::to_string(b->zid) + "." + std::to_string(b->id) +
             (b->volna ? " free" : "");
        for (const Sused* r : b->neighbours) {
            s += " " + std::to_string(r->id) + ":" + std::to_string(test::bitsOf(r->dist)) + "[";
            for (int id : r->zatarasy) s += std::to_string(id) + ",";
            s += "]";
        }
        s += "\n";
    };
    for (const auto& kv : g.nodes)
        for (const auto& b : kv.second->nastenky) board(b.second.get());
    for (const auto& kv : g.zhluks)
        for (const auto& b : kv.second->nastenky) board(b.second.get());
    return s + "log " + g.pomocnyvypis;
}

// The construction tests a board's sight lines in the order of their direction and the blocking
// pass skips pairs away from all its lines at once; the plain ones test every pair of boards in
// the row's order and every pair against each line. Both must make the same pairs with the same
// ids and records, on generated layouts and on hand-made ones with boards on one line, exactly on
// sector borders (equal |dx| and |dy|), far from the origin and around it.
TEST(Visibility, DirectionOrderedConstructionAndBlockingMatchThePlainOnes) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<Graph>()> make;
    };
    auto byHand = [](std::vector<Point> corners) {
        return [corners] { return std::move(build(corners).g); };
    };
    auto generatedGraph = [](Family f, int n, uint32_t seed) {
        return [=] { return test::generated(f, n, seed); };
    };
    const Case cases[] = {
        {"random 40", generatedGraph(Family::Random, 40, 3)},
        {"grid 36", generatedGraph(Family::Grid, 36, 5)},
        {"clustered 40", generatedGraph(Family::Clustered, 40, 7)},
        {"random-far 40", generatedGraph(Family::RandomFar, 40, 11)},
        {"clustered-far 40", generatedGraph(Family::ClusteredFar, 40, 13)},
        {"a row", byHand({{0, 0}, {3000, 0}, {6000, 0}, {9000, 0}, {12000, 0}})},
        {"a column", byHand({{0, 0}, {0, 3000}, {0, 6000}, {0, 9000}})},
        {"diagonals and axes", byHand({{0, 0}, {3000, 3000}, {-3000, 3000}, {3000, -3000}, {-3000, -3000},
                                       {0, 3000}, {3000, 0}, {0, -3000}, {-3000, 0}})},
        {"far from the origin", byHand({{-2000000, -2000000}, {2000000, -1500000}, {-1000000, 2500000},
                                        {1500000, 1500000}, {7, -5}, {2003000, -1500000}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Graph> graphs[2] = {c.make(), c.make()};
        graphs[1]->plain = true;
        std::string state[2];
        for (int k = 0; k < 2; ++k) {
            Graph& g = *graphs[k];
            g.FindZ();
            g.MakeVisibility();
            // Every board with a pair has its lines blocked against all others, as routing does
            // when an edge takes the board.
            g.pomocnyvypis.clear();
            auto blockLines = [&](const Nastenka* b) {
                std::vector<Sus*> lines;
                for (const Sused* r : b->neighbours) lines.push_back(g.viss.at(r->id).get());
                if (g.plain) {
                    for (Sus* line : lines) g.findZatarasy(line, true);
                } else {
                    g.findZatarasy(lines);
                }
            };
            for (const auto& kv : g.nodes)
                for (const auto& b : kv.second->nastenky) blockLines(b.second.get());
            for (const auto& kv : g.zhluks)
                for (const auto& b : kv.second->nastenky) blockLines(b.second.get());
            state[k] = visibilityState(g);
        }
        EXPECT_GT(graphs[0]->viss.size(), 0u);
        EXPECT_NE(graphs[0]->pomocnyvypis, "");
        EXPECT_EQ(state[0], state[1]);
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

// The diagnostic text of a pass is kept to its head and its tail with one line saying how much
// was left out; a text within the bound stays whole. The routes do not depend on the bound.
TEST(Heuristic2Log, DiagnosticTextKeepsHeadAndTailWithinItsBound) {
    GenOptions o;
    o.family = Family::DenseFar;  // long edges: many sight lines blocked, 13 kB of text
    o.vertices = 60;
    o.seed = 4;
    auto whole = Generate(o);
    whole->settings.maz = true;
    whole->diagnosticLimit = static_cast<size_t>(-1);
    whole->Algorithm2();
    const std::string full = whole->pomocnyvypis;
    ASSERT_GT(full.size(), 3000u) << "the graph must write more than the bound below";
    ASSERT_EQ(full.find('\n'), std::string::npos);

    auto bounded = Generate(o);
    bounded->settings.maz = true;
    bounded->diagnosticLimit = 2000;
    bounded->Algorithm2();
    const std::string& log = bounded->pomocnyvypis;
    EXPECT_LE(log.size(), 2000u + 80u);
    const size_t line = log.find('\n');
    ASSERT_NE(line, std::string::npos);
    const size_t lineEnd = log.find('\n', line + 1);
    ASSERT_NE(lineEnd, std::string::npos);
    const std::string head = log.substr(0, line), tail = log.substr(lineEnd + 1);
    EXPECT_EQ(full.compare(0, head.size(), head), 0);
    ASSERT_LE(tail.size(), 1000u);
    EXPECT_EQ(full.compare(full.size() - tail.size(), tail.size(), tail), 0);
    EXPECT_EQ(tail.back(), ',');  // whole entries: the tail starts after a comma of the full text
    EXPECT_EQ(full[full.size() - tail.size() - 1], ',');
    const std::string omitted = std::to_string(full.size() - head.size() - tail.size());
    EXPECT_NE(log.substr(line, lineEnd - line).find(" vynechan\xC3\xBD" "ch " + omitted + " znakov diagnostiky"), std::string::npos)
        << log.substr(line, lineEnd - line);
    for (const auto& kv : whole->edges) EXPECT_EQ(test::polyline(kv.second.get()), test::polyline(bounded->edges.at(kv.first).get()));

    auto roomy = Generate(o);  // a bound above the text's size keeps it whole
    roomy->settings.maz = true;
    roomy->diagnosticLimit = 2 * full.size();
    roomy->Algorithm2();
    EXPECT_EQ(roomy->pomocnyvypis, full);
}
