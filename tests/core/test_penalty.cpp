// Penalties of finished edges and candidate chains, crossing records and the quality score.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "chain_bound.h"
#include "kelvara/graph.h"
#include "test_support.h"

using namespace kelvara;
using kelvara::test::bitsOf;
using kelvara::test::setPolyline;

namespace {
const float kPi = 3.14159265f;
}  // namespace

TEST(Penalty, FinishedEdgeTerms) {
    auto b = test::build({{0, 0}, {2000, 0}}, {{0, 1}});
    Graph& g = *b.g;
    Edge* e = b.edge(0);
    EXPECT_EQ(e->penality, 0.6666667f);  // Kd / 3 for a straight edge

    // Straight through one interior point: L = 1, Z = 1.
    setPolyline(e, {{150, 150}, {1150, 150}, {2150, 150}});
    g.UpdatePenality(e);
    EXPECT_NEAR(e->penality, (2.0f * 1 + 0.1f * 1) / 3, 1e-6);

    // A right-angled detour: L = (1000 + 1000) / 1414.2, one bend of pi/2 adds 2.
    setPolyline(e, {{0, 0}, {1000, 0}, {1000, 1000}});
    e->rr = 1;
    g.UpdatePenality(e);
    float L = 2000.0f / std::sqrt(2000000.0f);
    EXPECT_NEAR(e->penality, (2.0f * L + 0.1f * 2 + 1.0f) / 3, 1e-5);

    // Crossing terms: a right angle adds 1, an acute one pi, then averaged.
    e->ups.clear();
    g.recordCrossing(e, nullptr, Point(500, 0), kPi / 2);
    g.recordCrossing(e, nullptr, Point(600, 0), 0.5f);
    e->rr = 0;
    setPolyline(e, {{0, 0}, {1000, 0}});
    g.UpdatePenality(e);
    EXPECT_NEAR(e->penality, (2.0f + 0.3f * (1 + kPi) / 2) / 3, 1e-5);
}

TEST(Penalty, ZeroReferenceDistanceIsFinite) {
    auto b = test::build({{0, 0}, {2000, 0}}, {{0, 1}});
    Edge* e = b.edge(0);
    setPolyline(e, {{150, 150}, {150, 150}});
    b.g->UpdatePenality(e);
    EXPECT_EQ(e->penality, 0.6666667f);  // a route of length 0 between one centre counts as straight
    setPolyline(e, {{150, 150}, {650, 150}, {150, 150}});
    b.g->UpdatePenality(e);
    EXPECT_TRUE(std::isfinite(e->penality));
    EXPECT_GT(e->penality, 100.0f);  // 1000 units around and back: much worse than straight
}

// A candidate between the centres (150,150) and (2150,150), worked by hand: at (1150,1150) the
// chain runs 1000 sqrt 2 to either centre (L = sqrt 2) and turns a right angle there (Z = 2); the
// pen adds its length to the chain's. A candidate nearer the straight line scores lower.
TEST(Penalty, CandidateChain) {
    auto b = test::build({{0, 0}, {2000, 0}}, {{0, 1}});
    Graph& g = *b.g;
    Edge* e = b.edge(0);
    g.OrderEdges();
    VPoint p;
    p.point = Point(1150, 1150);
    g.UpdatePenality(&p, e, 0.0f);
    EXPECT_NEAR(p.penality, (2.0 * 1.41421356 + 0.1 * 2) / 3, 1e-5);  // 1.00947571
    g.UpdatePenality(&p, e, 1000.0f);
    EXPECT_NEAR(p.penality, (2.0 * 1.91421356 + 0.1 * 2) / 3, 1e-5);  // L = (2828.43 + 1000) / 2000
    VPoint nearer;
    nearer.point = Point(1150, 650);
    g.UpdatePenality(&nearer, e, 0.0f);
    g.UpdatePenality(&p, e, 0.0f);
    EXPECT_LT(nearer.penality, p.penality);
}

// The search bounds a new candidate's score from sums formed once per chain instead of the chain's
// own float sums. On chains of every length and scale the bound must stay at or below the score
// the chain gets, and within a few float steps of it.
TEST(Penalty, ChainBoundStaysBelowTheChainsScore) {
    struct Case {
        int span;     // coordinates within +-span of the edge's centres
        int longest;  // chain lengths 1 to this
        int jitter;   // 0: points near the straight line, so bends near 1
    };
    const Case cases[] = {{3000, 6, 3000}, {200000, 40, 200000}, {2000000, 40, 2000000}, {50000, 30, 7}};
    uint32_t state = 12345;
    auto next = [&](int span) {
        state = state * 1664525u + 1013904223u;
        return static_cast<int>(state >> 8) % (2 * span + 1) - span;
    };
    for (const Case& c : cases)
        for (int reference : {0, 1, 2000, 700000}) {
            auto b = test::build({{0, 0}, {reference, reference / 3}}, {{0, 1}});
            Graph& g = *b.g;
            Edge* e = b.edge(0);
            g.OrderEdges();  // the only edge: its chains cross nothing
            const Point A = g.centre(e->a), B = g.centre(e->b);
            for (int trial = 0; trial < 300; ++trial) {
                const int n = 1 + trial % c.longest;
                std::vector<VPoint> chain(static_cast<size_t>(n));
                for (int i = 0; i < n; ++i) {
                    const double t = (i + 1.0) / (n + 1.0);
                    chain[i].point = c.jitter < 100 ? Point(A.x + static_cast<int>(t * (B.x - A.x)) + next(c.jitter),
                                                            A.y + static_cast<int>(t * (B.y - A.y)) + next(c.jitter))
                                                      : Point(next(c.span), next(c.span));
                    chain[i].prev = i ? &chain[i - 1] : nullptr;
                }
                VPoint& head = chain.back();
                g.UpdatePenality(&head, e, 0.0f);
                ChainSums sums;
                sums.length = static_cast<double>(Graph::Dist(head.point, B)) + Graph::Dist(chain[0].point, A);
                for (int i = n - 1; i >= 0; --i) {
                    if (i) sums.length += Graph::Dist(chain[i].point, chain[i - 1].point);
                    const Point toEnd = i == n - 1 ? B : chain[i + 1].point, toStart = i ? chain[i - 1].point : A;
                    sums.bends += 3.14159265358979323846 / Graph::ComputeU(toEnd, chain[i].point, toStart);
                }
                sums.lengthTerms = static_cast<size_t>(n) + 1;
                sums.bendTerms = static_cast<size_t>(n);
                const float bound = scoreBelow(g.settings, sums, Graph::Dist(A, B), 0.0f, e->rr);
                ASSERT_LE(bound, head.penality) << "span " << c.span << " reference " << reference << " trial " << trial;
                if (reference != 0) {
                    ASSERT_NEAR(bound, head.penality, 2e-5 * head.penality) << "span " << c.span << " trial " << trial;
                }
            }
        }
}

TEST(Penalty, CrossingRecordsAreSharedAndQualityIsTheMean) {
    auto b = test::build({{0, 0}, {2000, 2000}, {0, 2000}, {2000, 0}}, {{0, 1}, {2, 3}});
    Graph& g = *b.g;
    EXPECT_EQ(g.Quality(), 0.6666667f);
    g.OrderEdges();
    Edge* later = g.sortedEdges.back();
    Edge* earlier = g.sortedEdges.front();
    g.RecordCrossings(later);
    ASSERT_EQ(later->ups.size(), 1u);
    ASSERT_EQ(earlier->ups.size(), 1u);
    EXPECT_EQ(later->ups[0], earlier->ups[0]);
    EXPECT_EQ(later->ups[0]->e1, later);
    EXPECT_EQ(later->ups[0]->e2, earlier);
    EXPECT_EQ(later->ups[0]->point, Point(1150, 1150));
    EXPECT_FLOAT_EQ(later->ups[0]->uhol, kPi / 2);
    EXPECT_EQ(g.maxupid, 1);
    earlier->penality = 3.0f;
    later->penality = 1.0f;
    EXPECT_EQ(g.Quality(), 2.0f);
    Graph empty;
    EXPECT_EQ(empty.Quality(), 0.0f);
}

// The same crossing drawing left of and above the origin: every heuristic records the crossing there
// too, and the quality does not depend on where the drawing stands.
TEST(Penalty, CrossingsAtNegativeCoordinatesAreRecorded) {
    const std::vector<Point> corners = {{0, 0}, {2000, 2000}, {0, 2000}, {2000, 0}};
    for (int h = 1; h <= 3; ++h) {
        auto run = [&](int dx, int dy) {
            std::vector<Point> shifted;
            for (Point p : corners) shifted.emplace_back(p.x + dx, p.y + dy);
            auto b = test::build(shifted, {{0, 1}, {2, 3}});
            if (h == 1) b.g->Algorithm();
            if (h == 2) b.g->Algorithm2();
            if (h == 3) b.g->Algorithm3();
            size_t records = 0;
            for (const auto& kv : b.g->edges) records += kv.second->ups.size();
            return std::make_pair(records, b.g->Quality());
        };
        auto here = run(0, 0), left = run(-21000, 0), above = run(0, -21000), both = run(-21000, -21000);
        EXPECT_EQ(here.first, 2u) << "heuristic " << h;  // one record, listed by both edges
        for (const auto& shifted : {left, above, both}) {
            EXPECT_EQ(shifted.first, here.first) << "heuristic " << h;
            EXPECT_NEAR(shifted.second, here.second, 1e-4) << "heuristic " << h;
        }
    }
}

TEST(Penalty, StableOrderOfEqualPenalties) {
    Edge a, b, c;
    a.id = 0, a.penality = 3;
    b.id = 1, b.penality = 1;
    c.id = 2, c.penality = 3;
    std::list<Edge*> l{&a, &b, &c};
    l.sort(compare_penality);
    EXPECT_EQ(l, (std::list<Edge*>{&a, &c, &b}));
}

// Every penalty sum adds its double terms in double and rounds once per addition; rounding each
// term to float first moves the last bit of the first two cases and of the chain (3.61891842,
// 0.823188961, 2.52435708) and can reorder tied edges.
TEST(Penalty, SumsRoundOncePerAddition) {
    struct Case {
        std::vector<Point> polyline;
        std::vector<float> crossingAngles;
        uint32_t bits;  // expected penalty, default settings
    };
    const Case cases[] = {
        {{{0, 0}, {100, 0}, {60, -40}, {38, -2}}, {}, 0x40679c5d},  // 3.61891866
        {{{0, 0}, {1000, 0}}, {0.82f, 1.21f, 1.06f}, 0x3f52bc82},     // 0.823188901
        {{{0, 0}, {300, 7}, {600, -5}, {900, 3}, {1200, 0}}, {}, 0x3f336ab0},
        {{{0, 0}, {1000, 0}, {1000, 1000}}, {}, 0x3f813680},
    };
    auto b = test::build({{0, 0}, {2000, 0}}, {{0, 1}});
    Edge* e = b.edge(0);
    for (const Case& c : cases) {
        setPolyline(e, c.polyline);
        e->ups.clear();
        for (float angle : c.crossingAngles) b.g->recordCrossing(e, nullptr, Point(0, 0), angle);
        b.g->UpdatePenality(e);
        EXPECT_EQ(bitsOf(e->penality), c.bits) << std::hexfloat << e->penality << " for " << c.polyline.size() << " points";
    }

    // A candidate chain p -> q -> r between the centres (150,150) and (2150,150): its bend sum.
    b.g->OrderEdges();
    VPoint r, q, p;
    r.point = Point(2185, 231);
    q.point = Point(198, -435);
    q.prev = &r;
    p.point = Point(661, 874);
    p.prev = &q;
    b.g->UpdatePenality(&p, e, 0.0f);
    EXPECT_EQ(bitsOf(p.penality), 0x40218f10u) << std::hexfloat << p.penality;  // 2.52435684, not ...708
}

namespace {
// An edge's records as values, the edges named by id (-1: none), in list order.
std::vector<std::string> recordsOf(const Edge* e) {
    std::vector<std::string> out;
    for (const UpRef up : e->ups) {
        const UpPoint p = *up;
        out.push_back(std::to_string(p.id) + "@" + std::to_string(p.point.x) + "," + std::to_string(p.point.y) + ":" +
                      std::to_string(p.e1 ? p.e1->id : -1) + "-" + std::to_string(p.e2 ? p.e2->id : -1) + ":" +
                      std::to_string(bitsOf(p.uhol)));
    }
    return out;
}
std::map<int, std::vector<std::string>> recordsOf(const Graph& g) {
    std::map<int, std::vector<std::string>> out;
    for (const auto& kv : g.edges) out[kv.first] = recordsOf(kv.second.get());
    return out;
}
}  // namespace

// 270 horizontal edges crossing 270 vertical ones: 72 900 records, more than one chunk of the
// store. Each is one record listed by its two edges, numbered in order; a copy keeps every value
// after its original is gone; records no list names are collected while the others keep their
// values and listings; a destroyed edge is named by none of the records it leaves behind.
TEST(Penalty, CrossingRecordsAreNumberedCopiedCollectedAndForgotten) {
    const int n = 270;
    std::vector<Point> corners;
    std::vector<std::pair<int, int>> ends;
    for (int i = 0; i < n; ++i) {
        corners.push_back(Point(0, 1000 + 500 * i));                // left ends
        corners.push_back(Point(2000 + 500 * n, 1000 + 500 * i));  // right ends
        ends.push_back({4 * i, 4 * i + 1});
        corners.push_back(Point(1000 + 500 * i, 0));                // top ends
        corners.push_back(Point(1000 + 500 * i, 2000 + 500 * n));  // bottom ends
        ends.push_back({4 * i + 2, 4 * i + 3});
    }
    auto b = test::build(corners, ends);
    Graph& g = *b.g;
    g.OrderEdges();
    for (Edge* e : g.sortedEdges) g.RecordCrossings(e);
    ASSERT_EQ(g.maxupid, n * n);
    // Records listed by both their edges, unless `firstListing` (the lowest id still holding its
    // records) says the other edge let go of them.
    auto checkListings = [](const Graph& gr, int firstListing) -> size_t {
        std::map<int, const void*> byId;
        for (const auto& kv : gr.edges)
            for (const UpRef up : kv.second->ups) {
                const UpPoint p = *up;
                EXPECT_TRUE(byId.emplace(p.id, up.get()).second || byId[p.id] == up.get());
                const Edge* other = p.e1 == kv.second.get() ? p.e2 : p.e1;
                if (!other) continue;
                int listed = 0;
                for (const UpRef u2 : other->ups) listed += u2 == up;
                EXPECT_EQ(listed, other->id >= firstListing ? 1 : 0) << "record " << p.id;
            }
        return byId.size();
    };
    EXPECT_EQ(checkListings(g, 0), static_cast<size_t>(n * n));

    const auto before = recordsOf(g);
    EXPECT_EQ(before.begin()->second.front().substr(0, 2), "0@");
    std::unique_ptr<Graph> copy = g.Clone();
    b.g.reset();
    EXPECT_EQ(recordsOf(*copy), before);

    // All but the last ten edges of each direction let go of their records (as a new pass does).
    std::vector<Edge*> kept;
    for (const auto& kv : copy->edges) {
        if (kv.first < 2 * (n - 10)) kv.second->ups.clear();
        else kept.push_back(kv.second.get());
    }
    std::map<int, std::vector<std::string>> keptBefore;
    for (Edge* e : kept) keptBefore[e->id] = recordsOf(e);
    copy->recordCrossing(kept[1], kept[0], Point(7, 7), 1.25f);  // collects first
    uint32_t highest = 0;
    for (Edge* e : kept) {
        std::vector<std::string> now = recordsOf(e);
        if (e == kept[0] || e == kept[1]) {
            ASSERT_FALSE(now.empty());
            EXPECT_EQ(now.back().substr(0, std::to_string(n * n).size() + 1), std::to_string(n * n) + "@");
            now.pop_back();
        }
        EXPECT_EQ(now, keptBefore[e->id]) << "edge " << e->id;
        for (const UpRef up : e->ups) highest = std::max(highest, up.index());
    }
    EXPECT_LT(highest, 20u * n) << "records no list named were kept";
    checkListings(*copy, 2 * (n - 10));

    // A destroyed edge: the records it shared are still listed by the other edge, naming no edge there.
    Edge* gone = kept[0];
    const int goneId = gone->id;
    size_t sharedStill = 0;  // gone's records another edge still lists
    for (const UpRef up : gone->ups) {
        const UpPoint p = *up;
        const Edge* other = p.e1 == gone ? p.e2 : p.e1;
        for (const UpRef u2 : other->ups) sharedStill += u2 == up;
    }
    EXPECT_EQ(sharedStill, 11u);  // the ten kept edges across it, and the new record
    copy->DestroyE(gone);
    size_t orphans = 0;
    for (const auto& kv : copy->edges)
        for (const UpRef up : kv.second->ups) {
            const UpPoint p = *up;
            EXPECT_TRUE(p.e1 == kv.second.get() || p.e2 == kv.second.get());
            if (!p.e1 || !p.e2) ++orphans;
            for (const Edge* named : {p.e1, p.e2}) {
                if (named) {
                    EXPECT_NE(named->id, goneId);
                }
            }
        }
    EXPECT_EQ(orphans, sharedStill);
}

// A candidate chain whose two segments cross five routed walls: its crossing sum adds each double
// term in double and rounds once per addition. Rounding each term to float before adding moves
// the chain's penalty (pinned bits below; the sum rounded twice gives another value). The chain is
// scored while the pass stands after the walls, before the last edge, so the walls are the routed
// edges ahead of it.
TEST(Penalty, ChainCrossingSumRoundsOncePerAddition) {
    std::vector<Point> corners = {{0, 0}, {2000, 0}};
    std::vector<std::pair<int, int>> edges;
    for (int x : {400, 700, 1000, 1300, 1600}) {
        corners.push_back({x, -2000});
        corners.push_back({x, 2000});
        edges.emplace_back(static_cast<int>(corners.size()) - 2, static_cast<int>(corners.size()) - 1);
    }
    edges.emplace_back(0, 1);  // routed last: every edge starts with the same penalty, ids keep order
    auto b = test::build(corners, edges);
    Graph& g = *b.g;
    Edge* e = b.edge(5);
    VPoint r, q, p;
    r.point = Point(150, 200);
    q.point = Point(900, -629);
    q.prev = &r;
    p.point = Point(1729, -900);
    p.prev = &q;
    size_t asked = 0, crossings = 0;
    g.progress = [&](size_t routed, size_t) {
        if (routed == 5) {
            ++asked;
            // The chain crosses the routed walls (however they bend) several times.
            for (const auto& [u, v] : {std::pair<Point, Point>{p.point, q.point}, {q.point, r.point}})
                for (int w = 0; w < 5; ++w) {
                    const std::vector<Point> wall = test::polyline(b.edge(w));
                    for (size_t i = 0; i + 1 < wall.size(); ++i) crossings += g.Intersectp(u, v, wall[i], wall[i + 1]).has_value();
                }
            // Only the crossing term weighs, so its last bit shows in the score.
            const Sett kept = g.settings;
            g.settings.Kd = g.settings.Kz = g.settings.Ke = 0.0f;
            g.settings.Ku = 3.0f;
            g.UpdatePenality(&p, e, 0.0f);
            g.settings = kept;
        }
        return true;
    };
    g.Algorithm();
    ASSERT_EQ(asked, 1u);
    EXPECT_GE(crossings, 4u);
    EXPECT_EQ(bitsOf(p.penality), 0x3fead8a6u) << std::hexfloat << p.penality;  // 0x3fead8a7 rounded twice
}
