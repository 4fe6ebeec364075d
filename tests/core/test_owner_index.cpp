// The owner index: every owner with a spoke the segment cuts (Intersectn) is among the candidates,
// also after slots move, so pruning by the index never loses a cut spoke.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <utility>

#include "kelvara/board.h"
#include "kelvara/graph.h"
#include "owner_index.h"

using namespace kelvara;

namespace {

struct Owners {
    std::vector<std::unique_ptr<Node>> nodes;
    std::vector<Point> centres;

    // A vertex at `centre` with one board per slot.
    void add(Point centre, const std::vector<Point>& slots) {
        nodes.push_back(std::make_unique<Node>());
        Node* n = nodes.back().get();
        n->id = static_cast<int>(nodes.size()) - 1;
        for (size_t i = 0; i < slots.size(); ++i) {
            VPoint hp;
            hp.point = slots[i];
            hp.medzera = Point(80, 40);
            Nastenka::create(n, static_cast<int>(i), hp);
        }
        centres.push_back(centre);
    }

    std::vector<OwnerIndex::Owner> list() const {
        std::vector<OwnerIndex::Owner> out;
        for (size_t i = 0; i < nodes.size(); ++i) out.push_back({centres[i], &nodes[i]->nastenky, &nodes[i]->spokes});
        return out;
    }

    // Owners with a spoke a-b cuts, by the exact test.
    std::vector<int> cut(const Graph& g, Point a, Point b) const {
        std::vector<int> out;
        for (size_t i = 0; i < nodes.size(); ++i)
            for (const auto& kv : nodes[i]->nastenky)
                if (g.Intersectn(a, b, kv.second->last, centres[i])) {
                    out.push_back(static_cast<int>(i));
                    break;
                }
        return out;
    }
};

// Every owner the exact test finds is a candidate (or the index gives up and all are tried),
// asked for all owners and for the slots on either side of `split` alone.
void expectCovered(const Graph& g, const Owners& owners, OwnerIndex& index, Point a, Point b, int split) {
    const int n = static_cast<int>(owners.nodes.size());
    const std::vector<int> cut = owners.cut(g, a, b);
    for (const auto& [lo, hi] : {std::pair<int, int>{0, n}, {0, split}, {split, n}}) {
        std::vector<int> near;
        if (!index.candidates(a, b, lo, hi, near)) return;
        ASSERT_TRUE(std::is_sorted(near.begin(), near.end()));
        for (int i : near) EXPECT_TRUE(lo <= i && i < hi) << "owner " << i << " outside " << lo << ".." << hi;
        for (int i : cut) {
            if (i < lo || i >= hi) continue;
            EXPECT_TRUE(std::binary_search(near.begin(), near.end(), i))
                << "owner " << i << " missed by " << a.x << "," << a.y << " - " << b.x << "," << b.y;
        }
    }
}

}  // namespace

// A spoke 500 units beside the segment, on nearly the same line (slopes 0.1 and 0.15, the same
// intercept): Intersectn holds although the two never meet.
TEST(OwnerIndex, FindsSpokesOnNearlyTheSameLine) {
    Graph g;
    Owners owners;
    owners.add(Point(10100, 2515), {Point(10000, 2500)});
    owners.add(Point(5000, 9000), {Point(5100, 9100)});  // far from everything
    owners.add(Point(-1000, -1000), {Point(-1100, -900)});  // the grid's corners, so that the
    owners.add(Point(21000, 12000), {Point(21100, 12100)});  // segment lies inside it
    OwnerIndex index;
    index.attach(owners.list(), 256);
    const Point a(0, 1000), b(20000, 3000);
    ASSERT_EQ(owners.cut(g, a, b), std::vector<int>{0});
    std::vector<int> near;
    ASSERT_TRUE(index.candidates(a, b, 0, 4, near));
    EXPECT_EQ(near, std::vector<int>{0});
}

// Random owners and segments (far and near, steep, flat), with slots moving between the queries
// as edges are put on boards: the candidates always cover the exact answer.
TEST(OwnerIndex, CandidatesCoverEveryCutSpokeAsSlotsMove) {
    Graph g;
    std::mt19937 rng(7);
    auto coord = [&](int hi) { return std::uniform_int_distribution<int>(0, hi)(rng); };
    Owners owners;
    for (int i = 0; i < 150; ++i) {
        Point c(coord(20000), coord(20000));
        std::vector<Point> slots;
        for (int k = 0; k < 4; ++k) slots.push_back(Point(c.x + coord(400) - 200, c.y + coord(400) - 200));
        owners.add(c, slots);
    }
    std::vector<std::unique_ptr<Edge>> edges;
    // All owners filed together, and the first third (as clusters are) apart from the others.
    for (int split : {0, 50}) {
        OwnerIndex index;
        index.attach(owners.list(), 500, split);
        for (int q = 0; q < 3000; ++q) {
            Point a(coord(20000), coord(20000)), b;
            switch (q % 4) {
                case 0: b = Point(coord(20000), coord(20000)); break;     // far
                case 1: b = Point(a.x + coord(600) - 300, a.y + coord(600) - 300); break;  // near
                case 2: b = Point(a.x + coord(2) - 1, coord(20000)); break;  // steep
                default: b = Point(coord(20000), a.y + coord(2) - 1); break;  // flat
            }
            expectCovered(g, owners, index, a, b, split);
            if (q % 10 == 0) {  // a slot moves out by one edge, as when an edge is put on the board
                Node* n = owners.nodes[static_cast<size_t>(coord(149))].get();
                Nastenka* board = n->nastenky.begin()->second.get();
                edges.push_back(std::make_unique<Edge>());
                board->edgess.push_back(edges.back().get());
                board->recomputeLast();
            }
        }
        index.detach();
        EXPECT_EQ(owners.nodes[0]->spokes.moved, nullptr);
    }
}
