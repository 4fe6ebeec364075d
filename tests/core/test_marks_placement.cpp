// Edge label and loop places: the same as a test of every vertex and label, kept until the drawing changes, loops spread.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "kelvara/generator.h"
#include "kelvara/graph.h"
#include "kelvara/metrics.h"
#include "test_support.h"

using namespace kelvara;

namespace {

// Every label's place found by trying each candidate against every vertex and every earlier label.
std::vector<std::pair<const Edge*, Box>> labelsTestingEverything(const Graph& g) {
    std::vector<std::pair<const Edge*, Box>> out;
    auto place = [&](const Edge* e) {
        if (e->label.empty() || e->points.empty()) return;
        const int w = EstimatedLabelWidth(e->label), h = kLabelSize + 40;
        const std::vector<Point> pts = test::polyline(e);
        double total = 0;
        for (size_t i = 0; i + 1 < pts.size(); ++i) total += std::hypot(double(pts[i + 1].x) - pts[i].x, double(pts[i + 1].y) - pts[i].y);
        auto clear = [&](double cx, double cy) {
            const double x0 = cx - w / 2.0, x1 = cx + w / 2.0, y0 = cy - h / 2.0, y1 = cy + h / 2.0;
            for (const auto& kv : g.nodes) {
                const Node* m = kv.second.get();
                if (x0 < double(m->x) + g.widthOf(m) && m->x < x1 && y0 < double(m->y) + g.heightOf(m) && m->y < y1) return false;
            }
            for (const auto& [f, b] : out)
                if (x0 < b.x1 && b.x0 < x1 && y0 < b.y1 && b.y0 < y1) return false;
            return true;
        };
        const double away = std::max(w, h) / 2.0 + 40.0;
        Point c, first;
        bool found = false, haveFirst = false;
        for (double f : {0.5, 0.35, 0.65, 0.2, 0.8}) {
            double left = total * f, mx = pts[0].x, my = pts[0].y, ux = 1.0, uy = 0.0;
            for (size_t i = 0; i + 1 < pts.size(); ++i) {
                const double dx = double(pts[i + 1].x) - pts[i].x, dy = double(pts[i + 1].y) - pts[i].y;
                const double len = std::hypot(dx, dy);
                if (left <= len || i + 2 == pts.size()) {
                    ux = len > 0 ? dx / len : 1.0, uy = len > 0 ? dy / len : 0.0;
                    const double k = len > 0 ? std::min(1.0, left / len) : 0.0;
                    mx = pts[i].x + dx * k, my = pts[i].y + dy * k;
                    break;
                }
                left -= len;
            }
            for (double side : {1.0, -1.0}) {
                const double cx = mx + side * uy * away, cy = my - side * ux * away;
                const Point p(static_cast<int>(std::lround(cx)), static_cast<int>(std::lround(cy)));
                if (!haveFirst) first = p, haveFirst = true;
                if (!found && clear(cx, cy)) c = p, found = true;
            }
            if (found) break;
        }
        if (!found) c = first;
        out.emplace_back(e, Box{c.x - w / 2, c.y - h / 2, 0LL + c.x - w / 2 + w, 0LL + c.y - h / 2 + h});
    };
    for (const auto& kv : g.edges) place(kv.second.get());
    for (const auto& kv : g.loops) place(kv.second.get());
    return out;
}

// A lone loop's points, trying its vertex's corners in turn against every other vertex.
// Does the segment pass through the open box (clipped in doubles: the coordinates here are small)?
bool passesThrough(Point p, Point q, double l, double t, double r, double b) {
    double t0 = 0, t1 = 1;
    const double dx = double(q.x) - p.x, dy = double(q.y) - p.y;
    const double ps[4] = {-dx, dx, -dy, dy}, qs[4] = {p.x - l, r - p.x, p.y - t, b - p.y};
    for (int k = 0; k < 4; ++k) {
        if (ps[k] == 0) {
            if (qs[k] <= 0) return false;
        } else if (ps[k] < 0) {
            t0 = std::max(t0, qs[k] / ps[k]);
        } else {
            t1 = std::min(t1, qs[k] / ps[k]);
        }
    }
    return t1 - t0 > 1e-12;
}

std::vector<Point> loneLoopTestingEverything(const Graph& g, const Node* v) {
    const Point c = g.centre(v);
    const int w = g.widthOf(v), h = g.heightOf(v);
    const int s = std::max(150, std::min(std::abs(w), std::abs(h)) / 2);
    const int sxs[4] = {1, 1, -1, -1}, sys[4] = {-1, 1, 1, -1};
    // The first clear corner wins; where none is clear, the first of those whose loop passes
    // through the fewest other vertices.
    std::vector<Point> chosen, fewestAt;
    int fewest = INT32_MAX;
    for (int k = 0; k < 4; ++k) {
        const int sx = sxs[k], sy = sys[k];
        const Point K(sx > 0 ? v->x + w : v->x, sy > 0 ? v->y + h : v->y);
        const std::vector<Point> pts{c, Point(K.x - sx * s / 2, K.y), Point(K.x - sx * s / 2, K.y + sy * s),
                                     Point(K.x + sx * s, K.y + sy * s), Point(K.x + sx * s, K.y - sy * s / 2),
                                     Point(K.x, K.y - sy * s / 2), c};
        long long x0 = pts[1].x, x1 = x0, y0 = pts[1].y, y1 = y0;
        for (size_t j = 1; j + 1 < pts.size(); ++j) {
            x0 = std::min<long long>(x0, pts[j].x), x1 = std::max<long long>(x1, pts[j].x);
            y0 = std::min<long long>(y0, pts[j].y), y1 = std::max<long long>(y1, pts[j].y);
        }
        bool clear = true;
        int entered = 0;
        for (const auto& kv : g.nodes) {
            const Node* m = kv.second.get();
            if (m == v) continue;
            if (x0 < 0LL + m->x + g.widthOf(m) && m->x < x1 && y0 < 0LL + m->y + g.heightOf(m) && m->y < y1) clear = false;
            for (size_t j = 0; j + 1 < pts.size(); ++j)
                if (passesThrough(pts[j], pts[j + 1], m->x, m->y, double(m->x) + g.widthOf(m), double(m->y) + g.heightOf(m))) {
                    ++entered;
                    break;
                }
        }
        if (clear && chosen.empty()) chosen = pts;
        if (entered < fewest) fewest = entered, fewestAt = pts;
    }
    return chosen.empty() ? fewestAt : chosen;
}

long long cross(Point o, Point a, Point b) {
    return (0LL + a.x - o.x) * (0LL + b.y - o.y) - (0LL + a.y - o.y) * (0LL + b.x - o.x);
}

// Do the closed segments p-q and r-s share a point?
bool segmentsMeet(Point p, Point q, Point r, Point s) {
    auto within = [](Point a, Point b, Point x) {
        return std::min(a.x, b.x) <= x.x && x.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= x.y && x.y <= std::max(a.y, b.y);
    };
    const long long d1 = cross(r, s, p), d2 = cross(r, s, q), d3 = cross(p, q, r), d4 = cross(p, q, s);
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return true;
    return (d1 == 0 && within(r, s, p)) || (d2 == 0 && within(r, s, q)) || (d3 == 0 && within(p, q, r)) ||
           (d4 == 0 && within(p, q, s));
}

// Do two loops of one vertex meet outside it (their points but the centre at either end)?
bool loopsMeet(const Edge* e, const Edge* f) {
    const std::vector<Point> a = test::polyline(e), b = test::polyline(f);
    for (size_t i = 1; i + 2 < a.size(); ++i)
        for (size_t j = 1; j + 2 < b.size(); ++j)
            if (segmentsMeet(a[i], a[i + 1], b[j], b[j + 1])) return true;
    return false;
}

bool sameBoxes(const std::vector<std::pair<const Edge*, Box>>& a, const std::vector<std::pair<const Edge*, Box>>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const Box &p = a[i].second, &q = b[i].second;
        if (a[i].first != b[i].first || p.x0 != q.x0 || p.y0 != q.y0 || p.x1 != q.x1 || p.y1 != q.y1) return false;
    }
    return true;
}

void labelEveryEdge(Graph& g) {
    for (auto& kv : g.edges) kv.second->label = std::string(static_cast<size_t>(1 + kv.first % 13), 'a' + kv.first % 26);
    for (auto& kv : g.loops) kv.second->label = "loop " + std::to_string(kv.first);
}

}  // namespace

// Generated drawings with a label on every edge (and loops with labels): the places found through
// the grid are those found by testing every vertex and every earlier label, routed or not, with
// vertices of one size or of mixed sizes, dense or overlapping.
TEST(LabelPlaces, SameAsTestingEveryVertexAndLabel) {
    struct Case {
        Family family;
        int vertices, minSize, maxSize;
        bool route;
    };
    const Case cases[] = {{Family::Random, 300, 0, 0, false},         {Family::Clustered, 300, 0, 0, false},
                          {Family::Overlapping, 300, 0, 0, false},    {Family::RandomFar, 200, 100, 2500, false},
                          {Family::Grid, 120, 0, 0, true},            {Family::Clustered, 80, 50, 900, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(FamilyName(c.family)) + " " + std::to_string(c.vertices));
        auto g = test::generated(c.family, c.vertices, 7, c.minSize, c.maxSize, 10);
        for (int i = 0; i < c.vertices; i += 9) g->AddFileEdge(g->nodes.at(i).get(), g->nodes.at(i).get());
        labelEveryEdge(*g);
        if (c.route) g->Algorithm3();
        const auto expected = labelsTestingEverything(*g);
        const auto& got = g->EdgeLabelBoxes();
        ASSERT_EQ(got.size(), expected.size());
        int moved = 0;  // labels the first candidate did not suit: the test reaches the later ones
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].first, expected[i].first) << i;
            const Box &p = got[i].second, &q = expected[i].second;
            EXPECT_TRUE(p.x0 == q.x0 && p.y0 == q.y0 && p.x1 == q.x1 && p.y1 == q.y1) << "label " << i;
            const Edge* e = got[i].first;
            const Point first = g->EdgeLabelAt(e, EstimatedLabelWidth(e->label), kLabelSize + 40);
            moved += first.x != (p.x0 + p.x1) / 2 || first.y != (p.y0 + p.y1) / 2;
        }
        EXPECT_GT(moved, 0);
    }
}

// A paint never places the labels: it draws them where they were placed last. Each kind of
// change places them anew, once, when the program asks after the change.
TEST(LabelPlaces, PlacedOncePerChangeNotPerPaint) {
    auto g = test::generated(Family::Random, 60, 3);
    labelEveryEdge(*g);
    test::RecordingPainter p;
    g->PlaceEdgeLabels();
    g->PrintGraph(&p);
    const size_t placed = g->labelPlacements();
    const std::vector<std::string> firstPaint = p.calls;
    for (int i = 0; i < 3; ++i) {
        p.calls.clear();
        g->PrintGraph(&p);
        EXPECT_EQ(p.calls, firstPaint);
    }
    EXPECT_EQ(g->labelPlacements(), placed);
    Node* v = g->nodes.at(10).get();
    Edge* e = g->edges.begin()->second.get();
    const std::vector<std::pair<std::string, std::function<void()>>> changes = {
        {"move", [&] { g->MoveVTo(v, Point(g->centre(v).x + 500, g->centre(v).y)); }},
        {"resize", [&] { g->ResizeV(v, 900, 700); }},
        {"relabel", [&] { e->label = "another text"; }},
        {"route", [&] { g->Algorithm3(); }},
        {"reroute after a move", [&] { g->MoveVTo(v, Point(0, 0)), g->RerouteAfterMove(v->id); }},
        {"new edge", [&] { g->AddFileEdge(g->nodes.at(1).get(), g->nodes.at(2).get())->label = "new"; }},
        {"new loop", [&] { g->AddFileEdge(v, v)->label = "round"; }},
        {"vertex size setting", [&] { g->settings.width = 500; }},
        {"new vertex", [&] { g->AddVAt(-4000, -4000); }},
        {"edge removed", [&] { g->DestroyE(e); }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        const size_t before = g->labelPlacements();
        change();
        g->PrintGraph(&p);
        EXPECT_EQ(g->labelPlacements(), before);
        g->PlaceEdgeLabels();
        g->PlaceEdgeLabels();
        g->PrintGraph(&p);
        EXPECT_EQ(g->labelPlacements(), before + 1);
        EXPECT_TRUE(sameBoxes(g->EdgeLabelBoxes(), labelsTestingEverything(*g)));
    }
}

// One loop at a vertex goes to the first corner where it meets no other vertex, as before, on
// every generated family; placing them all again after routing keeps them.
TEST(LoopPlaces, LoneLoopTakesTheFirstClearCorner) {
    for (Family f : {Family::Random, Family::Clustered, Family::Overlapping, Family::Grid}) {
        SCOPED_TRACE(FamilyName(f));
        auto g = test::generated(f, 200, 11, f == Family::Grid ? 100 : 0, f == Family::Grid ? 1500 : 0);
        for (auto& kv : g->nodes) g->AddFileEdge(kv.second.get(), kv.second.get());
        std::set<std::pair<bool, bool>> corners;
        for (int pass = 0; pass < 2; ++pass) {
            for (const auto& kv : g->loops) {
                const std::vector<Point> pts = test::polyline(kv.second.get());
                ASSERT_EQ(pts, loneLoopTestingEverything(*g, kv.second->a)) << "loop " << kv.first;
                corners.insert({pts[3].x > pts[0].x, pts[3].y > pts[0].y});
            }
            g->PlaceLoops();
        }
        if (f != Family::Grid) {
            EXPECT_GT(corners.size(), 1u);
        }
    }
}

// Where every corner is blocked, a loop goes where it passes through the fewest other vertices:
// round vertex 0 (300 x 300 at the origin), two vertices over the upper right corner's place and
// one over each other corner's.
//
//   [U]     [P1]           the loop at the lower right corner enters Q only; at the upper right
//       [0] [P2]           one it would enter P1 and P2
//   [R]     [Q]
TEST(LoopPlaces, NoCornerClearTakesTheOneEnteringFewest) {
    auto b = test::build({{0, 0}, {350, -400}, {400, -120}, {350, 350}, {-400, 350}, {-400, -400}});
    Graph& g = *b.g;
    g.AddFileEdge(b.node(0), b.node(0));
    for (int pass = 0; pass < 2; ++pass) {  // as added, then placed again
        EXPECT_EQ(ComputeMetrics(g).entries, 1);
        const std::vector<Point> pts = test::polyline(g.loops.begin()->second.get());
        ASSERT_EQ(pts.size(), 7u);
        EXPECT_GT(pts[3].x, pts[0].x);  // lower right
        EXPECT_GT(pts[3].y, pts[0].y);
        g.PlaceLoops();
    }
}

// Several loops at one vertex: other corners first, then nested where the corners are taken or
// blocked, the outer ones larger; no two meet outside the vertex, however they were added.
TEST(LoopPlaces, LoopsAtOneVertexSpreadAndNest) {
    //  [2]              vertex 0 alone, or with neighbours 1 (below) and 2 (left, higher)
    //     [0]           near enough to block every corner of 0 but its upper right one
    //     [1]
    struct Case {
        const char* name;
        std::vector<Point> corners;
        int loops;
        int cornersUsed;
    };
    const Case cases[] = {
        {"alone, three loops", {{0, 0}}, 3, 3},
        {"alone, six loops", {{0, 0}}, 6, 4},
        {"neighbours, three loops", {{0, 0}, {0, 400}, {-400, -100}}, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = test::build(c.corners);
        Graph& g = *b.g;
        Node* v = b.node(0);
        std::vector<const Edge*> loops;
        for (int i = 0; i < c.loops; ++i) loops.push_back(g.AddFileEdge(v, v));
        for (int pass = 0; pass < 3; ++pass) {  // as added, placed all at once, after a move
            std::set<std::pair<bool, bool>> corners;
            for (size_t i = 0; i < loops.size(); ++i) {
                const std::vector<Point> pts = test::polyline(loops[i]);
                ASSERT_EQ(pts.size(), 7u);
                EXPECT_EQ(pts.front(), g.centre(v));
                corners.insert({pts[3].x > pts[0].x, pts[3].y > pts[0].y});
                for (size_t j = 0; j < i; ++j) EXPECT_FALSE(loopsMeet(loops[i], loops[j])) << i << " and " << j;
            }
            EXPECT_EQ(static_cast<int>(corners.size()), c.cornersUsed);
            if (pass == 0) g.PlaceLoops();
            if (pass == 1) g.MoveVTo(v, g.centre(v));
        }
        if (c.cornersUsed == 1) {  // nested: each later loop reaches further out than the one before
            for (size_t i = 1; i < loops.size(); ++i)
                EXPECT_GT(test::polyline(loops[i])[3].x, test::polyline(loops[i - 1])[3].x);
        }
    }
}
