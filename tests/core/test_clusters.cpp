// Cluster detection, hull, centroid, border points and border boards.
#include <gtest/gtest.h>

#include "kelvara/graph.h"
#include "test_support.h"

using namespace kelvara;

namespace {
std::vector<int> members(const Zhluk* z) {
    std::vector<int> ids;
    for (const Node* n : z->NDnodes) ids.push_back(n->id);
    return ids;
}
std::vector<Point> pts(const std::list<Point>& l) { return {l.begin(), l.end()}; }
}  // namespace

TEST(FindZ, GroupsAndMembershipOrder) {
    struct Case { std::vector<Point> corners; std::vector<std::vector<int>> want; };
    const Case cases[] = {
        {{}, {}},
        {{{0, 0}}, {}},
        {{{0, 0}, {500, 500}}, {{0, 1}}},
        {{{0, 0}, {501, 0}}, {}},
        {{{400, 0}, {0, 0}, {800, 0}}, {{0, 1, 2}}},
        {{{0, 0}, {2000, 0}, {400, 0}, {2400, 0}, {800, 0}}, {{0, 2, 4}, {1, 3}}},
    };
    for (const Case& c : cases) {
        auto b = test::build(c.corners);
        b.g->FindZ();
        std::vector<std::vector<int>> got;
        for (auto& kv : b.g->zhluks) got.push_back(members(kv.second.get()));
        EXPECT_EQ(got, c.want) << c.corners.size() << " vertices";
        for (auto& kv : b.g->nodes) {
            bool member = false;
            for (auto& z : got)
                for (int id : z) member = member || id == kv.first;
            EXPECT_EQ(kv.second->inZhluk == -1, !member);
        }
    }
}

TEST(FindZ, IdsGrowAcrossRunsAndOldMembersLeave) {
    auto b = test::build({{0, 0}, {2000, 0}, {400, 0}, {2400, 0}});
    Graph& g = *b.g;
    g.FindZ();
    EXPECT_EQ(g.zhluks.begin()->first, 0);
    EXPECT_EQ(g.zhluks.rbegin()->first, 1);
    g.selectedV = b.node(0);
    g.selectedZ = g.zhluks.at(0).get();
    g.FindZ();
    EXPECT_EQ(g.zhluks.begin()->first, 2);
    EXPECT_EQ(g.zhluks.rbegin()->first, 3);
    EXPECT_EQ(g.selectedZ, nullptr);
    b.node(2)->x = 10000;  // moved far away
    g.FindZ();
    EXPECT_EQ(g.zhluks.size(), 1u);
    EXPECT_EQ(b.node(0)->inZhluk, -1);
    EXPECT_EQ(b.node(2)->inZhluk, -1);
}

TEST(Outline, HullCentroidAndBorderOfTheSpecExamples) {
    struct Case {
        std::vector<Point> corners;
        std::vector<Point> hull;
        Point centroid;
        std::vector<Point> border;
    };
    const Case cases[] = {
        {{{0, 0}, {400, 0}},
         {{0, 0}, {0, 300}, {700, 300}, {700, 0}},
         {350, 150},
         {{-100, 0}, {0, 400}, {799, 399}, {799, -99}}},
        {{{0, 0}, {400, 200}},
         {{0, 0}, {0, 300}, {400, 500}, {700, 500}, {700, 200}, {300, 0}},
         {350, 250},
         {{-100, 0}, {-32, 400}, {368, 600}, {799, 599}, {800, 126}, {332, -100}}},
        // The member listed last shares the smallest x: the walk starts mid-side at (0,400),
        // a corner between two vertical sides that gets no border point.
        {{{0, 0}, {0, 400}},
         {{0, 400}, {0, 700}, {300, 700}, {300, 0}, {0, 0}},
         {150, 350},
         {{0, 800}, {399, 799}, {399, -99}, {-100, 0}}},
    };
    for (const Case& c : cases) {
        auto b = test::build(c.corners);
        b.g->FindZ();
        ASSERT_EQ(b.g->zhluks.size(), 1u);
        const Zhluk* z = b.g->zhluks.begin()->second.get();
        EXPECT_EQ(pts(z->KonvexHull), c.hull);
        EXPECT_EQ(z->centroid, c.centroid);
        EXPECT_EQ(pts(z->OkrajKonvex), c.border);
        ASSERT_EQ(z->nastenky.size(), c.border.size());
        int i = 0;
        for (auto& kv : z->nastenky) {
            EXPECT_EQ(kv.first, i);
            EXPECT_EQ(kv.second->first, c.border[i]);
            EXPECT_EQ(kv.second->zid, z->id);
            EXPECT_EQ(kv.second->nid, -1);
            ++i;
        }
    }
}

TEST(Outline, NearlyVerticalCornerPointsAwayFromTheCentroid) {
    Graph g;
    VPoint left = g.FindOkrajPoint({100, 50}, 3.0f, 1.0f, {500, 50}, {100, 0}, {105, 100});
    EXPECT_EQ(left.point, Point(0, 50));
    EXPECT_EQ(left.medzera, Point(-100, 0));
    VPoint right = g.FindOkrajPoint({900, 50}, 3.0f, 1.0f, {500, 50}, {895, 0}, {900, 100});
    EXPECT_EQ(right.medzera, Point(100, 0));
}

TEST(Outline, LargeCoordinatesDoNotOverflowTheHull) {
    auto b = test::build({{3000000, 3000000}, {3000400, 3000000}});
    b.g->FindZ();
    const Zhluk* z = b.g->zhluks.begin()->second.get();
    // Single-precision sums lose some hundreds of units at this magnitude; 32-bit products
    // (9e12 here) would have wrapped and thrown the centroid millions of units away.
    EXPECT_NEAR(z->centroid.x, 3000350, 1000);
    EXPECT_NEAR(z->centroid.y, 3000150, 1000);
}

// Vertices with sizes of their own: a wide box reaches a small vertex whose corner lies far from
// its own, and the hull takes each member's own corners.
TEST(FindZ, OwnSizesDecideClosenessAndHull) {
    auto b = test::build({{0, 0}, {5000, 0}, {9000, 0}});
    Graph& g = *b.g;
    g.ResizeV(b.node(0), 4400, 300);  // keeps its centre (150, 150): now from -2050 to 2350
    g.ResizeV(b.node(1), 300, 2000);  // centre (5150, 150): from -850 to 1150 in y
    g.nodes.at(1)->x = 2400;          // grown rectangles (clearance 100 each) now overlap
    g.FindZ();
    ASSERT_EQ(g.zhluks.size(), 1u);
    EXPECT_EQ(members(g.zhluks.begin()->second.get()), (std::vector<int>{0, 1}));
    const std::vector<Point> hull = pts(g.MakeKonvex(g.zhluks.begin()->second.get()));
    for (Point corner : {Point(-2050, 0), Point(-2050, 300), Point(2700, -850), Point(2700, 1150)})
        EXPECT_NE(std::find(hull.begin(), hull.end(), corner), hull.end()) << corner.x << "," << corner.y;
}
