// Edges between the same two vertices, loops, arrowheads and edge labels.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "kelvara/generator.h"
#include "kelvara/graph.h"
#include "test_support.h"

using namespace kelvara;

namespace {
// Do the two routes have a segment with the same two ends (either way round)?
bool shareSegment(const Edge* e, const Edge* f) {
    const std::vector<Point> a = test::polyline(e), b = test::polyline(f);
    for (size_t i = 0; i + 1 < a.size(); ++i)
        for (size_t j = 0; j + 1 < b.size(); ++j)
            if ((a[i] == b[j] && a[i + 1] == b[j + 1]) || (a[i] == b[j + 1] && a[i + 1] == b[j])) return true;
    return false;
}
}  // namespace

// A fifth of the edges doubled (every other one reversed): each heuristic routes every edge from
// centre to centre, and no two edges of a pair share a segment.
TEST(ParallelEdges, EveryHeuristicKeepsEdgesOfAPairApart) {
    for (Family f : {Family::Random, Family::Grid, Family::Clustered, Family::RandomFar, Family::ClusteredFar})
        for (int h = 1; h <= 3; ++h) {
            SCOPED_TRACE(std::string(FamilyName(f)) + " heuristic " + std::to_string(h));
            auto g = test::generated(f, 40, 5, 0, 0, 20);
            std::map<std::pair<int, int>, std::vector<const Edge*>> pairs;
            for (const auto& kv : g->edges)
                pairs[std::minmax(kv.second->a->id, kv.second->b->id)].push_back(kv.second.get());
            int doubled = 0;
            for (const auto& p : pairs) doubled += p.second.size() > 1;
            ASSERT_GT(doubled, 5);
            const size_t count = g->edges.size();
            if (h == 1) g->Algorithm();
            if (h == 2) g->Algorithm2();
            if (h == 3) g->Algorithm3();
            EXPECT_EQ(g->edges.size(), count);
            EXPECT_EQ(test::checkInvariants(*g), "");
            for (const auto& p : pairs)
                for (size_t i = 0; i < p.second.size(); ++i)
                    for (size_t j = i + 1; j < p.second.size(); ++j)
                        EXPECT_FALSE(shareSegment(p.second[i], p.second[j]))
                            << "edges " << p.second[i]->id << " and " << p.second[j]->id;
        }
}

// Without a second edge of any pair nothing is moved: the routes are those of the plain pass.
TEST(ParallelEdges, ASecondStraightEdgeRunsBesideTheFirst) {
    auto b = test::build({{0, 0}, {3000, 0}});
    Graph& g = *b.g;
    g.AddFileEdge(b.node(0), b.node(1));
    g.AddFileEdge(b.node(1), b.node(0));  // the other way round
    g.AddFileEdge(b.node(0), b.node(1));
    ASSERT_EQ(g.edges.size(), 3u);
    g.Algorithm3();
    EXPECT_EQ(test::polyline(g.edges.at(0).get()), (std::vector<Point>{{150, 150}, {3150, 150}}));
    // One margin (80) to one side, then one to the other, ends at the centres.
    EXPECT_EQ(test::polyline(g.edges.at(1).get()),
              (std::vector<Point>{{3150, 150}, {3150, 230}, {150, 230}, {150, 150}}));
    EXPECT_EQ(test::polyline(g.edges.at(2).get()),
              (std::vector<Point>{{150, 150}, {150, 70}, {3150, 70}, {3150, 150}}));
}

namespace {
// The vertices other than its ends that e's route enters, ascending.
std::set<int> enteredVertices(const Graph& g, const Edge* e) {
    const std::vector<Point> pts = test::polyline(e);
    std::set<int> in;
    for (const auto& kv : g.nodes)
        for (size_t i = 0; i + 1 < pts.size(); ++i)
            if (kv.second.get() != e->a && kv.second.get() != e->b && test::through(g, pts[i], pts[i + 1], kv.second.get()))
                in.insert(kv.first);
    return in;
}

// How often the log warns that an edge from e's first end to its second has no clean route.
int warnings(const Graph& g, const Edge* e) {
    const std::string line = "Hrana " + std::to_string(e->a->id) + "-" + std::to_string(e->b->id) + " nem";
    int n = 0;
    for (size_t at = g.settings.errout.find(line); at != std::string::npos; at = g.settings.errout.find(line, at + 1))
        n += at == 0 || g.settings.errout[at - 1] == '\n';
    return n;
}
}  // namespace

// Two vertices joined four times, the straight line between them clear of vertices 2 and 3 by
// 120 (more than the clearance), the copies moved one margin (80) to one side, one to the other,
// then two margins (160):
//
//                 +-----+   y -270 .. 30
//     +---+       |  2  |       +---+
//     | 0 |-------+-----+-------| 1 |   y 150: the first edge
//     +---+       +-----+       +---+
//                 |  3  |   y 270 .. 570
//                 +-----+
//
// Two margins either way would run through vertex 2 or 3: the fourth edge takes the largest
// offset that keeps clear and off the other edges of its pair. (Heuristic 2 routes the pair
// round vertex 3; its copies must keep clear all the same.)
TEST(ParallelEdges, ACopyMovesOnlyWhereItStaysClear) {
    for (int h = 1; h <= 3; ++h) {
        SCOPED_TRACE("heuristic " + std::to_string(h));
        const bool straight = h != 2;
        auto b = test::build({{0, 0}, {3000, 0}, {1500, -270}, {1500, 270}});
        Graph& g = *b.g;
        for (int i = 0; i < 4; ++i) g.AddFileEdge(b.node(i % 2), b.node(1 - i % 2));
        if (h == 1) g.Algorithm();
        if (h == 2) g.Algorithm2();
        if (h == 3) g.Algorithm3();
        if (straight) {
            ASSERT_EQ(test::polyline(g.edges.at(0).get()), (std::vector<Point>{{150, 150}, {3150, 150}}));
        }
        for (int i = 0; i < 4; ++i) {
            const Edge* e = g.edges.at(i).get();
            EXPECT_EQ(enteredVertices(g, e), std::set<int>{}) << "edge " << i;
            for (int j = 0; j < i; ++j) EXPECT_FALSE(shareSegment(e, g.edges.at(j).get())) << "edges " << j << ", " << i;
        }
        if (straight) {
            EXPECT_EQ(test::polyline(g.edges.at(3).get()),
                      (std::vector<Point>{{3150, 150}, {3150, 190}, {150, 190}, {150, 150}}));
        }
        EXPECT_EQ(g.settings.errout, "");
    }
}

// Half the edges doubled: with Heuristic 3 a copy enters no vertex the first edge of its pair does
// not enter, and every edge that enters a vertex is warned once (the others not at all).
TEST(ParallelEdges, CopiesEnterNothingTheirFirstEdgeKeepsOutOf) {
    struct Case {
        Family f;
        int vertices;
    };
    for (const Case c : {Case{Family::Clustered, 300}, Case{Family::Random, 120}, Case{Family::Grid, 100},
                         Case{Family::RandomFar, 120}, Case{Family::ClusteredFar, 120}, Case{Family::Overlapping, 120}}) {
        SCOPED_TRACE(FamilyName(c.f));
        auto g = test::generated(c.f, c.vertices, 1, 0, 0, 50);
        g->Algorithm3();
        std::map<std::pair<int, int>, const Edge*> first;  // the lowest edge of each pair
        for (const auto& kv : g->edges) first.emplace(std::minmax(kv.second->a->id, kv.second->b->id), kv.second.get());
        int copies = 0;
        std::map<std::pair<int, int>, int> entering;  // edges from a to b that enter a vertex
        for (const auto& kv : g->edges) entering[{kv.second->a->id, kv.second->b->id}] += !enteredVertices(*g, kv.second.get()).empty();
        for (const auto& kv : g->edges) {
            const Edge* e = kv.second.get();
            const std::set<int> in = enteredVertices(*g, e);
            EXPECT_EQ(e->rr, in.empty() ? 0 : 1) << "edge " << e->id;
            EXPECT_EQ(warnings(*g, e), entering.at({e->a->id, e->b->id})) << "edge " << e->id;
            const Edge* f = first.at(std::minmax(e->a->id, e->b->id));
            if (f == e) continue;
            ++copies;
            const std::set<int> allowed = enteredVertices(*g, f);
            for (int v : in) EXPECT_TRUE(allowed.count(v)) << "edge " << e->id << " enters vertex " << v;
        }
        EXPECT_GT(copies, c.vertices / 4);
    }
}

// A loop is drawn outside a corner clear of other vertices, takes part in no pass and follows
// its vertex; it goes with its vertex.
TEST(Loops, OutsideAFreeCornerNeverRouted) {
    auto b = test::build({{0, 0}, {400, -400}, {3000, 0}}, {{0, 2}});
    Graph& g = *b.g;
    Edge* loop = g.AddFileEdge(b.node(0), b.node(0));
    ASSERT_EQ(g.loops.size(), 1u);
    EXPECT_EQ(g.edges.size(), 1u);
    // The upper right corner is taken by vertex 1: the loop goes to the lower right one.
    std::vector<Point> pts = test::polyline(loop);
    ASSERT_EQ(pts.size(), 7u);
    EXPECT_EQ(pts.front(), Point(150, 150));
    EXPECT_EQ(pts.back(), Point(150, 150));
    for (size_t i = 1; i + 1 < pts.size(); ++i) EXPECT_TRUE(pts[i].x >= 150 && pts[i].y >= 150) << i;
    for (int h = 1; h <= 3; ++h) {
        if (h == 1) g.Algorithm();
        if (h == 2) g.Algorithm2();
        if (h == 3) g.Algorithm3();
        EXPECT_EQ(test::polyline(loop), pts);
        EXPECT_EQ(loop->penality, 0.0f);
        EXPECT_TRUE(loop->ups.empty());
    }
    g.selectedV = b.node(0);
    g.MoveV(Point(100, 500));  // screen pixels at zoom 1: the centre goes to (1000, 5000)
    EXPECT_EQ(test::polyline(loop).front(), Point(1000, 5000));
    g.selectedV = b.node(0);
    g.DestroyV();
    EXPECT_TRUE(g.loops.empty());
}

// Arrowheads: the tip where the route enters its target's box, sides pointing back along it.
TEST(Arrows, TipOnTheTargetsBorder) {
    auto b = test::build({{0, 0}, {3000, 0}}, {{0, 1}});
    Graph& g = *b.g;
    Edge* e = g.edges.at(0).get();
    Point tip, from;
    e->directed = true;
    ASSERT_TRUE(g.ArrowTip(e, tip, from));
    EXPECT_EQ(tip, Point(3000, 150));
    EXPECT_EQ(from, Point(150, 150));
    Point left, right;
    ArrowSides(tip, from, 100, left, right);
    EXPECT_LT(left.x, tip.x);
    EXPECT_LT(right.x, tip.x);
    EXPECT_EQ(left.y - tip.y, tip.y - right.y);
    test::RecordingPainter p;
    g.PrintEdges(&p);
    EXPECT_EQ(p.count("line 300 15 "), 2);  // two sides from the tip
    e->directed = false;
    p.calls.clear();
    g.PrintEdges(&p);
    EXPECT_EQ(p.count("line 300 15 "), 0);
}

// An edge label sits beside the middle of the route, off the vertices where there is room.
TEST(EdgeLabels, BesideTheMiddleClearOfVertices) {
    auto b = test::build({{0, 0}, {3000, 0}, {1500, -400}}, {{0, 1}});
    Graph& g = *b.g;
    Edge* e = g.edges.at(0).get();
    e->label = "go";
    const int w = EstimatedLabelWidth(e->label), h = kLabelSize + 40;
    const Point c = g.EdgeLabelAt(e, w, h);
    EXPECT_GT(c.y, 150);  // above the route stands vertex 2: below it
    EXPECT_NEAR(c.x, 1650, 1);
    test::RecordingPainter p;
    g.PlaceEdgeLabels();
    g.PrintGraph(&p);
    EXPECT_EQ(p.count("text "), 1);
}

// Labels of edges side by side keep off each other as they keep off vertices.
TEST(EdgeLabels, KeepOffEachOther) {
    auto b = test::build({{0, 0}, {3000, 0}});
    Graph& g = *b.g;
    for (const char* text : {"first", "second", "third"}) g.AddFileEdge(b.node(0), b.node(1))->label = text;
    g.Algorithm3();
    const auto boxes = g.EdgeLabelBoxes();
    ASSERT_EQ(boxes.size(), 3u);
    for (size_t i = 0; i < boxes.size(); ++i)
        for (size_t j = i + 1; j < boxes.size(); ++j) {
            const Box &p = boxes[i].second, &q = boxes[j].second;
            EXPECT_FALSE(p.x0 < q.x1 && q.x0 < p.x1 && p.y0 < q.y1 && q.y0 < p.y1) << i << " and " << j;
        }
}

// A drag step notes the pairs of parallel edges again only where the edges changed: a copy added
// (or a pair's edge removed) between two steps is still moved aside by the next step, as on a copy
// of the drawing that has noted nothing yet.
TEST(ParallelEdges, DragStepSeesCopiesAddedAndRemovedBetweenSteps) {
    auto b = test::build({{0, 0}, {3000, 0}, {1500, 2000}});
    Graph& g = *b.g;
    g.AddFileEdge(b.node(0), b.node(1));
    g.AddFileEdge(b.node(2), b.node(1));
    g.Algorithm3();
    Point at = g.centre(b.node(0));
    auto step = [&] {
        at.y += 40;
        std::unique_ptr<Graph> fresh = g.Clone();
        for (Graph* d : {&g, fresh.get()}) {
            d->MoveVTo(d->nodes.at(0).get(), at);
            d->RerouteWhileMoving(0);
        }
        for (const auto& kv : g.edges)
            EXPECT_EQ(test::polyline(kv.second.get()), test::polyline(fresh->edges.at(kv.first).get())) << "edge " << kv.first;
    };
    step();
    g.AddFileEdge(b.node(1), b.node(0));
    step();
    const Edge* first = g.edges.begin()->second.get();
    const Edge* copy = std::prev(g.edges.end())->second.get();
    ASSERT_EQ(std::minmax(copy->a->id, copy->b->id), std::minmax(first->a->id, first->b->id));
    EXPECT_FALSE(shareSegment(first, copy));
    g.DestroyE(g.edges.begin()->second.get());
    g.AddFileEdge(b.node(0), b.node(1));
    step();
    step();
}
