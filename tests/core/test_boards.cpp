// Boards: slot order by penalty, free flags through neighbour distances.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <list>
#include <memory>
#include <random>
#include <vector>

#include "kelvara/graph.h"
#include "test_support.h"

using namespace kelvara;

namespace {
struct BoardFixture : ::testing::Test {
    test::Built b = test::build({{1000, 1000}, {5000, 1000}, {9000, 1000}});
    Sett s;
    Edge e1, e2;
    void SetUp() override {
        e1.id = 1;
        e1.penality = 2.0f;
        e2.id = 2;
        e2.penality = 5.0f;
    }
    Nastenka* board(int v, int i) { return b.node(v)->nastenky.at(i).get(); }
};
}  // namespace

TEST_F(BoardFixture, PlacementOfVertexBoards) {
    EXPECT_EQ(board(0, 1)->first, Point(900, 900));
    EXPECT_EQ(board(0, 1)->medzera, Point(-80, -80));
    EXPECT_EQ(board(0, 2)->first, Point(1400, 1400));
    EXPECT_EQ(board(0, 2)->medzera, Point(80, 80));
}

TEST_F(BoardFixture, SlotsFollowPenaltyOrder) {
    Nastenka* n = board(0, 2);
    n->pridajHranu(&e1, s);
    n->pridajHranu(&e2, s);
    EXPECT_EQ(n->najdiMedzeru(&e2), n->first);
    EXPECT_EQ(n->najdiMedzeru(&e1), Point(1480, 1480));
    EXPECT_EQ(n->last, Point(1560, 1560));
    e1.penality = 6.0f;  // slots follow penalties that changed since
    EXPECT_EQ(n->najdiMedzeru(&e1), n->first);
    EXPECT_EQ(n->najdiMedzeru(&e2), Point(1480, 1480));
    Edge stranger;
    stranger.id = 9;
    EXPECT_EQ(n->najdiMedzeru(&stranger), n->last);
    EXPECT_EQ(n->najdiMedzeruL(0), n->last);
    EXPECT_EQ(n->najdiMedzeruL(1), Point(1640, 1640));
    n->vymazHranu(&e1, s);
    EXPECT_EQ(n->last, Point(1480, 1480));
    n->clearNastenka(s);
    EXPECT_EQ(n->last, n->first);
    EXPECT_TRUE(n->edgess.empty());
}

// "Holds this edge" goes by id and follows every change of the edge list, also one made directly.
TEST_F(BoardFixture, HoldsAnEdgeByIdThroughEveryChange) {
    Nastenka* n = board(0, 2);
    Edge twin;  // another record with e1's id
    twin.id = 1;
    EXPECT_FALSE(n->jeTamHrana(&e1));
    n->pridajHranu(&e1, s);
    n->pridajHranu(&e2, s);
    EXPECT_TRUE(n->jeTamHrana(&e1));
    EXPECT_TRUE(n->jeTamHrana(&twin));
    n->pridajHranu(&e1, s);  // a second entry of e1
    n->vymazHranu(&e1, s);   // takes every entry off
    EXPECT_FALSE(n->jeTamHrana(&e1));
    EXPECT_TRUE(n->jeTamHrana(&e2));
    n->edgess.push_back(&twin);  // changed behind the board's back
    EXPECT_TRUE(n->jeTamHrana(&e1));
    n->edgess.clear();
    EXPECT_FALSE(n->jeTamHrana(&e2));
    n->pridajHranu(&e2, s);
    n->clearNastenka(s);
    EXPECT_FALSE(n->jeTamHrana(&e2));
}

TEST_F(BoardFixture, FreeFlagsFollowNeighbourDistances) {
    // Two boards exactly `margin` apart are free; one edge brings them closer.
    s.margin = 80;
    Nastenka* p = board(0, 2);
    Nastenka* q = board(1, 0);
    p->updateNastenka(Point(0, 0), s);
    q->updateNastenka(Point(160, 0), s);
    p->medzera = Point(80, 0);
    std::unique_ptr<Sused> r1(p->pridajSuseda(q, true, 1));
    std::unique_ptr<Sused> r2(q->pridajSuseda(p, true, 1));
    EXPECT_EQ(p->pridajSuseda(q, 2), nullptr);  // already a neighbour
    EXPECT_EQ(p->neighbours.size(), 1u);
    p->pridajHranu(&e1, s);  // last moves to (80, 0): exactly margin away
    EXPECT_TRUE(p->volna);
    EXPECT_TRUE(q->volna);
    p->pridajHranu(&e2, s);  // last at (160, 0): 0 apart
    EXPECT_FALSE(p->volna);
    EXPECT_FALSE(q->volna);
    EXPECT_EQ(r2->dist, 0.0f);
    p->clearNastenka(s);
    EXPECT_EQ(r1->dist, 160.0f);
    EXPECT_TRUE(p->volna);
    p->neighbours.clear();
    q->neighbours.clear();
}

TEST_F(BoardFixture, PairedRecordRefreshKeepsDistanceAndFreeFlag) {
    // q lists w, then p through a pair (records twinned). Moving p refreshes q's record of p even
    // where w alone already keeps q from being free, and q is free exactly while no record is close.
    struct Case {
        int wx;        // w's place on the x axis; q sits at the origin
        int pEdges;    // edges put on p, each moving it 150 toward q from x = 400
        float toP;     // q's distance to p afterwards
        bool qFree;
    };
    const Case cases[] = {{1000, 1, 250.0f, true}, {1000, 2, 100.0f, true}, {1000, 3, 50.0f, false},
                          {50, 1, 250.0f, false},  {50, 2, 100.0f, false},  {50, 3, 50.0f, false}};
    s.margin = 80;
    Edge e3;
    e3.id = 3;
    e3.penality = 7.0f;
    Edge* put[] = {&e1, &e2, &e3};
    for (const Case& c : cases) {
        Nastenka* p = board(0, 2);
        Nastenka* q = board(1, 0);
        Nastenka* w = board(2, 0);
        p->updateNastenka(Point(400, 0), s);
        q->updateNastenka(Point(0, 0), s);
        w->updateNastenka(Point(c.wx, 0), s);
        p->medzera = Point(-150, 0);
        std::unique_ptr<Sused> toW(q->pridajSuseda(w, 1));
        std::unique_ptr<Sused> r2(q->pridajSuseda(p, 2));
        std::unique_ptr<Sused> r1(p->pridajSuseda(q, 2));
        r1->twin = r2.get();
        r2->twin = r1.get();
        for (int i = 0; i < c.pEdges; ++i) p->pridajHranu(put[i], s);
        EXPECT_EQ(r2->dist, c.toP) << "w at " << c.wx << ", " << c.pEdges << " edges";
        EXPECT_EQ(q->volna, c.qFree) << "w at " << c.wx << ", " << c.pEdges << " edges";
        p->clearNastenka(s);
        p->neighbours.clear();
        q->neighbours.clear();
    }
}

TEST_F(BoardFixture, NeighboursSortByDistanceAndIdentityCoversOwner) {
    Nastenka* p = board(0, 0);
    std::unique_ptr<Sused> far(p->pridajSuseda(board(2, 0), 1));
    std::unique_ptr<Sused> near(p->pridajSuseda(board(1, 0), 2));
    ASSERT_EQ(p->neighbours.size(), 2u);
    EXPECT_EQ(p->neighbours.front(), near.get());
    EXPECT_TRUE(board(1, 0)->sameBoard(board(1, 0)));
    EXPECT_FALSE(board(1, 0)->sameBoard(board(2, 0)));  // same id, other vertex
    p->neighbours.clear();
}

namespace {
// The edge list as the plain rules keep it: a list, repeated entries removed, list::sort, which
// is skipped when no neighbouring pair is out of order (with a NaN penalty, which is not ordered
// against anything, a merge sort could still move entries then).
struct ListModel {
    std::list<Edge*> l;
    void order() {
        if (!std::is_sorted(l.begin(), l.end(), compare_penality)) l.sort(compare_penality);
    }
    void add(Edge* e) {
        l.push_back(e);
        l.unique();
        order();
    }
    void remove(Edge* e) {
        l.remove(e);
        order();
    }
    long slotOf(const Edge* e) {
        l.unique();
        order();
        long pos = 0;
        for (const Edge* x : l) {
            if (x->id == e->id) break;
            ++pos;
        }
        return pos;
    }
};
}  // namespace

// Random additions, removals, slot queries and penalty changes behind the board's back, with
// many equal penalties (their order is the order of arrival) and, in some cases, NaN penalties
// (not ordered at all): the board's list, its slots and "holds" answers follow the list model.
TEST_F(BoardFixture, EdgeListFollowsTheListRulesThroughRandomChanges) {
    struct Case {
        unsigned seed;
        int edges;
        bool withNaN;
    };
    const Case cases[] = {{1, 6, false}, {2, 40, false}, {3, 200, false}, {4, 12, true}, {5, 60, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        std::mt19937 rng(c.seed);
        std::vector<std::unique_ptr<Edge>> pool;
        for (int i = 0; i < c.edges; ++i) {
            pool.push_back(std::make_unique<Edge>());
            pool.back()->id = i;
        }
        auto penalty = [&]() -> float {
            if (c.withNaN && rng() % 8 == 0) return std::numeric_limits<float>::quiet_NaN();
            return static_cast<float>(rng() % 5);  // few values: many ties
        };
        for (auto& e : pool) e->penality = penalty();
        Nastenka* n = board(0, 2);
        n->clearNastenka(s);
        ListModel model;
        for (int step = 0; step < 3000; ++step) {
            Edge* e = pool[rng() % pool.size()].get();
            switch (rng() % 5) {
                case 0:
                case 1:
                    if (!n->jeTamHrana(e)) {
                        n->pridajHranu(e, s);
                        model.add(e);
                    }
                    break;
                case 2:
                    n->vymazHranu(e, s);
                    model.remove(e);
                    break;
                case 3: {
                    const int k = static_cast<int>(model.slotOf(e));
                    EXPECT_EQ(n->najdiMedzeru(e), Point(n->first.x + k * n->medzera.x, n->first.y + k * n->medzera.y));
                    break;
                }
                default:
                    e->penality = penalty();  // slots follow penalties that changed since
                    if (rng() % 40 == 0)
                        for (auto& x : pool) x->penality = penalty();  // far out of order
                    break;
            }
            ASSERT_EQ(std::vector<Edge*>(model.l.begin(), model.l.end()), n->edgess) << "step " << step;
            EXPECT_EQ(n->jeTamHrana(e), std::find(model.l.begin(), model.l.end(), e) != model.l.end());
        }
        n->clearNastenka(s);
    }
}
