// Boards: slot order by penalty, free flags through neighbour distances.
#include <gtest/gtest.h>

#include <memory>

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
