// Cluster detection, hull, centroid, border points and border boards.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <list>
#include <random>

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

namespace {

// The clusters a plain walk over the full table of close pairs makes: member ids per cluster, in
// the order the clusters are created. Rows ascend; a queue scan looks at every other vertex.
std::vector<std::vector<int>> tableGroups(const Graph& g) {
    const int n = static_cast<int>(g.nodes.size());
    std::vector<const Node*> byId(n);
    for (auto& kv : g.nodes) byId[kv.first] = kv.second.get();
    std::vector<std::vector<char>> close(n, std::vector<char>(n, 0));
    for (int a = 0; a < n; ++a)
        for (int b = a + 1; b < n; ++b) close[a][b] = close[b][a] = g.Intersect(byId[a], byId[b]);
    std::vector<std::vector<int>> groups;
    std::vector<int> group(n, -1);
    std::vector<char> processed(n, 0);
    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j < n; ++j) {
            if (processed[i] || processed[j] || !close[i][j]) continue;
            const int gid = static_cast<int>(groups.size());
            groups.push_back({i, j});
            group[i] = group[j] = gid;
            std::list<int> open{j};
            while (!open.empty()) {
                int v = open.front();
                open.pop_front();
                if (processed[v]) continue;
                for (int k = 0; k < n; ++k) {
                    if (k == v || !close[k][v]) continue;
                    if (group[k] != gid) groups.back().push_back(k);
                    group[k] = gid;
                    open.push_back(k);
                }
                processed[v] = 1;
            }
        }
        processed[i] = 1;
    }
    return groups;
}

// Random layouts that touch, overlap and cross zero: corners on a lattice whose step is the grown
// rectangle's extent (so neighbours touch exactly), nudged by -1, 0 or +1, or anywhere in a small
// box; vertex sizes and margin also zero or negative.
struct Layout {
    int width, height, okrajE;
    std::vector<Point> corners;
};

Layout randomLayout(std::mt19937& rng, int base) {
    auto pick = [&](std::initializer_list<int> v) { return *(v.begin() + rng() % v.size()); };
    Layout l;
    l.width = pick({300, 300, 0, 1, 37, -50});
    l.height = pick({300, 300, 0, 2, 41, -60});
    l.okrajE = pick({100, 100, 0, 7, -20});
    const int stepX = std::max(1, std::abs(l.width + 2 * l.okrajE)), stepY = std::max(1, std::abs(l.height + 2 * l.okrajE));
    const int n = static_cast<int>(rng() % 70);
    for (int i = 0; i < n; ++i) {
        int x, y;
        if (rng() % 2) {
            x = (static_cast<int>(rng() % 9) - 4) * stepX + static_cast<int>(rng() % 3) - 1;
            y = (static_cast<int>(rng() % 9) - 4) * stepY + static_cast<int>(rng() % 3) - 1;
        } else {
            x = static_cast<int>(rng() % (6 * stepX + 1)) - 3 * stepX;
            y = static_cast<int>(rng() % (6 * stepY + 1)) - 3 * stepY;
        }
        l.corners.emplace_back(base + x, base + y);
    }
    return l;
}

}  // namespace

// Detection through the grid against the full table, over many layouts: the same clusters with the
// same ids and member order, every vertex's inZhluk pointing at its cluster, two runs in a row.
TEST(FindZ, SameClustersAsTheFullTableOnRandomLayouts) {
    std::mt19937 rng(7);
    int clustered = 0;
    for (int round = 0; round < 400; ++round) {
        const int base = round % 4 == 3 ? -5000000 : 0;  // also far left of zero
        Layout l = randomLayout(rng, base);
        Graph g;
        g.settings.width = l.width;
        g.settings.height = l.height;
        g.settings.okrajE = l.okrajE;
        // Every fifth round a third of the vertices have sizes of their own, up to ten times larger.
        for (const Point& p : l.corners) {
            if (round % 5 == 4 && rng() % 3 == 0)
                g.AddVAt(p.x, p.y, 1 + static_cast<int>(rng() % 3000), 1 + static_cast<int>(rng() % 3000));
            else
                g.AddVAt(p.x, p.y);
        }
        const std::vector<std::vector<int>> want = tableGroups(g);
        for (int run = 0; run < 2; ++run) {
            const int firstId = g.maxzid;
            g.FindZ();
            std::vector<std::vector<int>> got;
            int expectId = firstId;
            for (auto& kv : g.zhluks) {
                EXPECT_EQ(kv.first, expectId++);
                got.push_back(members(kv.second.get()));
            }
            ASSERT_EQ(got, want) << "round " << round << " run " << run << ": " << l.corners.size() << " vertices, size "
                                 << l.width << "x" << l.height << " margin " << l.okrajE;
            for (size_t c = 0; c < want.size(); ++c)
                for (int id : want[c]) EXPECT_EQ(g.nodes.at(id)->inZhluk, firstId + static_cast<int>(c));
            int inNone = 0;
            for (auto& kv : g.nodes) inNone += kv.second->inZhluk == -1;
            size_t inSome = 0;
            for (auto& m : want) inSome += m.size();
            EXPECT_EQ(inNone + inSome, g.nodes.size());
        }
        clustered += !want.empty();
    }
    EXPECT_GT(clustered, 200);  // the layouts do make clusters
}

// Far from zero, two level sides count as one line when their y's round to the same float, so
// vertices farther apart than the grown rectangle still join; the grid must still offer them.
TEST(FindZ, SameClustersAsTheFullTableWhereFloatsAreCoarse) {
    std::mt19937 rng(11);
    int beyondReach = 0;
    for (int round = 0; round < 60; ++round) {
        Graph g;
        const int y0 = (round % 2 ? 1 : -1) * 1500000000;  // float spacing 128 here
        for (int i = 0; i < 40; ++i)
            g.AddVAt(static_cast<int>(rng() % 2000), y0 + static_cast<int>(rng() % 8) * 560 + static_cast<int>(rng() % 100));
        const std::vector<std::vector<int>> want = tableGroups(g);
        g.FindZ();
        std::vector<std::vector<int>> got;
        for (auto& kv : g.zhluks) got.push_back(members(kv.second.get()));
        ASSERT_EQ(got, want) << "round " << round;
        for (auto& a : g.nodes)
            for (auto& b : g.nodes)
                beyondReach += a.first < b.first && std::abs(a.second->y - b.second->y) > 500 &&
                               g.Intersect(a.second.get(), b.second.get());
    }
    EXPECT_GT(beyondReach, 0);  // such pairs did occur
}
