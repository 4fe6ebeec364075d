// Heuristic 3's orthogonal style: axis-parallel routes, clean where a clean orthogonal route
// exists, spread apart, straight between facing vertices, and kept so by re-routing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <climits>
#include <queue>
#include <random>
#include <set>

#include "kelvara/generator.h"
#include "kelvara/graph.h"
#include "heuristic3/nudge.h"
#include "heuristic3/obstacle_index.h"
#include "heuristic3/ortho_search.h"
#include "kelvara/metrics.h"
#include "test_support.h"

using namespace kelvara;
using test::build;
using test::checkInvariants;
using test::polyline;

namespace {

std::unique_ptr<Graph> routedOrthogonal(Family f, int vertices, uint32_t seed, int minSize = 0, int maxSize = 0,
                                        int doubled = 0) {
    auto g = test::generated(f, vertices, seed, minSize, maxSize, doubled);
    g->settings.style = RouteStyle::Orthogonal;
    g->Algorithm3();
    return g;
}

struct Rect {
    long long l, t, r, b;
};
Rect rectOf(const Graph& g, const Node* v) {
    return {v->x, v->y, static_cast<long long>(v->x) + g.widthOf(v), static_cast<long long>(v->y) + g.heightOf(v)};
}

// Does the axis-parallel segment p-q pass through the open rectangle? Written apart from the
// router's tests: an open interval along the segment meets the rectangle's open interior.
bool entersRect(Point p, Point q, const Rect& r) {
    const long long x0 = std::min(p.x, q.x), x1 = std::max(p.x, q.x), y0 = std::min(p.y, q.y), y1 = std::max(p.y, q.y);
    if (x0 == x1) return x0 > r.l && x0 < r.r && y0 < r.b && y1 > r.t && y0 != y1;
    return y0 > r.t && y0 < r.b && x0 < r.r && x1 > r.l;
}

bool strictlyInside(Point p, const Rect& r) { return p.x > r.l && p.x < r.r && p.y > r.t && p.y < r.b; }

// Vertices other than its ends that the route enters, counted segment by segment.
int enteredByRoute(const Graph& g, const Edge* e) {
    const std::vector<Point> p = polyline(e);
    int n = 0;
    for (size_t i = 0; i + 1 < p.size(); ++i)
        for (const auto& kv : g.nodes)
            if (kv.second.get() != e->a && kv.second.get() != e->b && entersRect(p[i], p[i + 1], rectOf(g, kv.second.get()))) ++n;
    return n;
}

// Brute force: is there an orthogonal route from centre to centre that enters no other vertex?
// The lines through every vertex side and through the two centres hold one wherever any exists:
// a clean route can be slid, segment by segment, until each segment lies on a side it runs along
// or on an end's centre line. Breadth-first over the grid's points, a step taken where it enters
// no vertex but the ends.
bool cleanOrthogonalRouteExists(const Graph& g, const Edge* e) {
    const Point S = g.centre(e->a), T = g.centre(e->b);
    std::vector<Rect> others;
    std::vector<long long> xs{S.x, T.x}, ys{S.y, T.y};
    for (const auto& kv : g.nodes) {
        const Rect r = rectOf(g, kv.second.get());
        xs.insert(xs.end(), {r.l, r.r});
        ys.insert(ys.end(), {r.t, r.b});
        if (kv.second.get() != e->a && kv.second.get() != e->b) others.push_back(r);
    }
    for (const Rect& r : others)
        if (strictlyInside(S, r) || strictlyInside(T, r)) return false;
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    const long long nx = static_cast<long long>(xs.size()), ny = static_cast<long long>(ys.size());
    auto idx = [&](Point p) {
        return (std::lower_bound(ys.begin(), ys.end(), p.y) - ys.begin()) * nx + (std::lower_bound(xs.begin(), xs.end(), p.x) - xs.begin());
    };
    auto pointOf = [&](long long n) { return Point(static_cast<int>(xs[n % nx]), static_cast<int>(ys[n / nx])); };
    std::vector<char> seen(static_cast<size_t>(nx * ny), 0);
    std::queue<long long> todo;
    todo.push(idx(S));
    seen[idx(S)] = 1;
    const int dx[4] = {1, 0, -1, 0}, dy[4] = {0, 1, 0, -1};
    while (!todo.empty()) {
        const long long n = todo.front();
        todo.pop();
        if (n == idx(T)) return true;
        for (int d = 0; d < 4; ++d) {
            const long long i = n % nx + dx[d], j = n / nx + dy[d];
            if (i < 0 || j < 0 || i >= nx || j >= ny || seen[j * nx + i]) continue;
            const Point p = pointOf(n), q = pointOf(j * nx + i);
            if (std::any_of(others.begin(), others.end(), [&](const Rect& r) { return entersRect(p, q, r); })) continue;
            seen[j * nx + i] = 1;
            todo.push(j * nx + i);
        }
    }
    return false;
}

// Every segment horizontal or vertical, and the ends inside (or on) their own vertices.
std::string orthogonalShape(const Graph& g) {
    std::string err;
    for (const auto& kv : g.edges) {
        const Edge* e = kv.second.get();
        const std::vector<Point> p = polyline(e);
        for (size_t i = 0; i + 1 < p.size(); ++i)
            if (p[i].x != p[i + 1].x && p[i].y != p[i + 1].y) {
                err += "edge " + std::to_string(e->id) + " has a slanted segment; ";
                break;
            }
        auto within = [&](Point q, const Node* v) {
            const Rect r = rectOf(g, v);
            return q.x >= r.l && q.x <= r.r && q.y >= r.t && q.y <= r.b;
        };
        if (!within(p.front(), e->a) || !within(p.back(), e->b)) err += "edge " + std::to_string(e->id) + " ends outside its vertices; ";
    }
    return err;
}

// Pairs of segments of different edges on one line sharing a stretch of positive length.
std::string overlaps(const Graph& g) {
    struct S {
        int edge;
        bool h;
        long long c, lo, hi;
    };
    std::vector<S> segs;
    for (const auto& kv : g.edges) {
        const std::vector<Point> p = polyline(kv.second.get());
        for (size_t i = 0; i + 1 < p.size(); ++i) {
            if (p[i] == p[i + 1]) continue;
            const bool h = p[i].y == p[i + 1].y;
            segs.push_back({kv.first, h, h ? p[i].y : p[i].x, h ? std::min(p[i].x, p[i + 1].x) : std::min(p[i].y, p[i + 1].y),
                            h ? std::max(p[i].x, p[i + 1].x) : std::max(p[i].y, p[i + 1].y)});
        }
    }
    std::string err;
    for (size_t i = 0; i < segs.size(); ++i)
        for (size_t j = i + 1; j < segs.size(); ++j) {
            const S &a = segs[i], &b = segs[j];
            if (a.edge != b.edge && a.h == b.h && a.c == b.c && a.lo < b.hi && b.lo < a.hi)
                err += "edges " + std::to_string(a.edge) + "/" + std::to_string(b.edge) + " overlap; ";
        }
    return err;
}

// Each edge that enters another vertex has no clean orthogonal route, and carries the warning.
std::string cleanWhereverPossible(const Graph& g) {
    std::string err;
    for (const auto& kv : g.edges) {
        const Edge* e = kv.second.get();
        const int n = enteredByRoute(g, e);
        if (n > 0 && cleanOrthogonalRouteExists(g, e)) err += "edge " + std::to_string(e->id) + " enters a vertex; ";
        if ((n > 0) != (e->rr == 1)) err += "edge " + std::to_string(e->id) + " warned wrongly; ";
    }
    return err;
}

}  // namespace

TEST(Orthogonal, AxisParallelCleanAndApartOnEveryFamily) {
    struct Case {
        Family family;
        int vertices, minSize, maxSize, doubled;
    };
    const Case cases[] = {
        {Family::Random, 60, 0, 0, 0},       {Family::Grid, 49, 0, 0, 0},         {Family::Clustered, 60, 0, 0, 0},
        {Family::RandomFar, 60, 0, 0, 0},    {Family::ClusteredFar, 60, 0, 0, 0}, {Family::Overlapping, 60, 0, 0, 0},
        {Family::Random, 60, 100, 700, 0},   {Family::Overlapping, 60, 100, 700, 0}, {Family::Random, 40, 0, 0, 50},
    };
    for (const Case& c : cases)
        for (uint32_t seed : {1u, 2u}) {
            SCOPED_TRACE(std::string(FamilyName(c.family)) + " sizes " + std::to_string(c.maxSize) + " doubled " +
                         std::to_string(c.doubled) + " seed " + std::to_string(seed));
            auto g = routedOrthogonal(c.family, c.vertices, seed, c.minSize, c.maxSize, c.doubled);
            EXPECT_EQ(checkInvariants(*g, false), "");
            EXPECT_EQ(orthogonalShape(*g), "");
            EXPECT_EQ(overlaps(*g), "");
            EXPECT_EQ(ComputeMetrics(*g).overlaps, 0);
            EXPECT_EQ(cleanWhereverPossible(*g), "");
        }
}

// Facing vertices: straight where one line meets both; one bend where they face only diagonally.
TEST(Orthogonal, FacingVerticesGetStraightOrOneBendRoutes) {
    struct Case {
        Point a, b;
        size_t points;  // of the route
    };
    const Case cases[] = {
        {{0, 0}, {2000, 0}, 2},     // side by side, centres on one line
        {{0, 0}, {2000, 200}, 2},   // side by side, offset: still a common horizontal line
        {{0, 0}, {100, 3000}, 2},   // one above the other, offset
        {{0, 0}, {2000, 2000}, 3},  // diagonal: one bend
        {{0, 0}, {2000, 299}, 3},   // sharing a single unit: no line strictly inside both, one bend
    };
    for (const Case& c : cases) {
        test::Built b = build({c.a, c.b}, {{0, 1}});
        b.g->settings.style = RouteStyle::Orthogonal;
        b.g->Algorithm3();
        const std::vector<Point> p = polyline(b.edge(0));
        EXPECT_EQ(p.size(), c.points) << c.b.x << "," << c.b.y << ": " << ::testing::PrintToString(p);
        EXPECT_EQ(orthogonalShape(*b.g), "");
    }
}

// Edges leaving one side of a vertex leave at distinct points, a margin apart where the side
// is long enough: three edges of one pair between facing vertices, and three edges to vertices
// stacked beside it, which do not cross each other on the way.
TEST(Orthogonal, EdgesLeavingOneSideLeaveApart) {
    struct Case {
        const char* name;
        std::vector<Point> corners;
        std::vector<std::pair<int, int>> edges;
    };
    const Case cases[] = {
        {"a pair of three", {{0, 0}, {3000, 0}}, {{0, 1}, {0, 1}, {0, 1}}},
        {"three stacked", {{0, 600}, {3000, 0}, {3000, 600}, {3000, 1200}}, {{0, 1}, {0, 2}, {0, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::Built b = build(c.corners);
        for (auto [x, y] : c.edges) b.g->AddFileEdge(b.node(x), b.node(y));  // a pair's edges too
        ASSERT_EQ(b.g->edges.size(), 3u);
        b.g->settings.style = RouteStyle::Orthogonal;
        b.g->Algorithm3();
        EXPECT_EQ(orthogonalShape(*b.g), "");
        EXPECT_EQ(overlaps(*b.g), "");
        // Where each edge crosses the right side of vertex 0 (x = 300).
        std::vector<int> ys;
        for (const auto& kv : b.g->edges) {
            const std::vector<Point> p = polyline(kv.second.get());
            for (size_t i = 0; i + 1 < p.size(); ++i)
                if (p[i].y == p[i + 1].y && std::min(p[i].x, p[i + 1].x) < 300 && std::max(p[i].x, p[i + 1].x) > 300) {
                    ys.push_back(p[i].y);
                    break;
                }
        }
        ASSERT_EQ(ys.size(), 3u);
        std::sort(ys.begin(), ys.end());
        for (size_t i = 0; i + 1 < ys.size(); ++i) EXPECT_GE(ys[i + 1] - ys[i], b.g->settings.margin);
        EXPECT_EQ(ComputeMetrics(*b.g).crossings, 0);
    }
}

// A vertex that stands across the only way out, its ends walled in: the fewest entered, warned.
TEST(Orthogonal, WalledInEndEntersTheFewestAndWarns) {
    // Vertex 0 inside a ring of 8 vertices that overlap each other (touching sides would leave a
    // way out along them); the edge to vertex 9 far away must enter one.
    std::vector<Point> corners{{1000, 1000}};
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            if (dx || dy) corners.push_back(Point(1000 + 250 * dx, 1000 + 250 * dy));
    corners.push_back(Point(5000, 1000));
    test::Built b = build(corners, {{0, 9}});
    b.g->settings.style = RouteStyle::Orthogonal;
    b.g->Algorithm3();
    EXPECT_EQ(orthogonalShape(*b.g), "");
    EXPECT_FALSE(cleanOrthogonalRouteExists(*b.g, b.edge(0)));
    EXPECT_EQ(enteredByRoute(*b.g, b.edge(0)), 1);
    EXPECT_EQ(b.edge(0)->rr, 1);
    EXPECT_NE(b.g->settings.errout.find("0-9"), std::string::npos) << b.g->settings.errout;
}

// A long wall of overlapping vertices: keeping out of it (or out of all but the ring an end is
// walled in by) takes a detour round its far end, many times the straight line. The route goes
// through the wall instead, entering one of its vertices, and stays within three times the
// straight line and the two ends' sizes; it is warned.
TEST(Orthogonal, RouteEntersAWallRatherThanWindRoundIt) {
    struct Case {
        const char* name;
        bool ring;        // vertex 0 walled in by a ring of 8 overlapping vertices
        bool horizontal;  // the wall's direction
        int entered;      // vertices the route enters
    };
    const Case cases[] = {
        {"wall between the ends", false, true, 1},
        {"ring and wall", true, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Vertex 0 at (1000, 1000), vertex 1 beyond the wall: below it, or to the right.
        std::vector<Point> corners{{1000, 1000}, c.horizontal ? Point(1000, 2600) : Point(3800, 1000)};
        if (c.ring)
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy)
                    if (dx || dy) corners.push_back(Point(1000 + 250 * dx, 1000 + 250 * dy));
        for (int k = -40; k <= 40; ++k)  // 300-unit vertices 250 apart: each overlaps the next
            corners.push_back(c.horizontal ? Point(1000 + 250 * k, 1900) : Point(2500, 1000 + 250 * k));
        test::Built b = build(corners, {{0, 1}});
        b.g->settings.style = RouteStyle::Orthogonal;
        b.g->Algorithm3();
        EXPECT_EQ(orthogonalShape(*b.g), "");
        const Edge* e = b.edge(0);
        EXPECT_EQ(enteredByRoute(*b.g, e), c.entered);
        EXPECT_EQ(e->rr, 1);
        const std::vector<Point> p = polyline(e);
        double length = 0;
        for (size_t i = 0; i + 1 < p.size(); ++i) length += std::abs(p[i + 1].x - p[i].x) + std::abs(p[i + 1].y - p[i].y);
        const Point S = b.g->centre(b.node(0)), T = b.g->centre(b.node(1));
        EXPECT_LE(length, 3.0 * std::hypot(double(S.x - T.x), double(S.y - T.y)) + 2 * (300 + 300)) << ::testing::PrintToString(p);
    }
}

TEST(Orthogonal, RerouteAfterMoveKeepsRoutesOrthogonalCleanAndApart) {
    for (Family f : {Family::Random, Family::RandomFar, Family::Overlapping}) {
        SCOPED_TRACE(FamilyName(f));
        auto g = routedOrthogonal(f, 20, 7);
        g->selectedV = g->nodes.at(3).get();
        const Point from = g->centre(g->selectedV);
        for (int step = 1; step <= 5; ++step) {
            g->MoveV(Point((from.x + 700 * step) / 10, (from.y + 400 * step) / 10));
            if (step % 2) g->RerouteAfterMove(3);
            else g->RerouteWhileMoving(3);
            SCOPED_TRACE("step " + std::to_string(step));
            EXPECT_EQ(checkInvariants(*g, false), "");
            EXPECT_EQ(orthogonalShape(*g), "");
            EXPECT_EQ(overlaps(*g), "");
            EXPECT_EQ(cleanWhereverPossible(*g), "");
        }
        // After the drag the records are settled: a fresh pass's penalties are what they say.
        g->SettleCrossings();
        for (const auto& kv : g->edges) {
            Edge* e = kv.second.get();
            const float before = e->penality;
            EXPECT_EQ(g->UpdatePenality(e)->penality, before) << "edge " << e->id;
        }
    }
}

// The edges whose routes or warning flags differ between two drawings of the same edges, with
// both routes, point by point; empty where they agree.
std::string routesDiffer(const Graph& g, const Graph& h) {
    auto line = [](const Edge& e) {
        std::string out = std::to_string(e.id) + (e.rr ? "!" : ":");
        for (const VPoint& p : e.points) out += " " + std::to_string(p.point.x) + "," + std::to_string(p.point.y);
        return out + "\n";
    };
    std::string out;
    if (g.edges.size() != h.edges.size()) return "edge counts differ\n";
    for (auto i = g.edges.begin(), j = h.edges.begin(); i != g.edges.end(); ++i, ++j)
        if (line(*i->second) != line(*j->second)) out += line(*i->second) + line(*j->second);
    return out;
}

// A drag spreads again only the channels near what it changed; the routes must come out as a
// spread of every route gives them. A copy of the drawing has no record of the last spread, so
// the same step on the copy spreads everything: after each step of random drags (long jumps and
// small steps, several vertices, an edge removed now and then) both hold the same routes.
TEST(Orthogonal, DragSpreadsAsAFullSpreadDoes) {
    struct Case {
        Family f;
        int vertices, minSize, maxSize, doubled;
    };
    const Case cases[] = {
        {Family::Random, 120, 0, 0, 0},       {Family::Grid, 100, 0, 0, 0},
        {Family::Clustered, 120, 0, 0, 0},    {Family::RandomFar, 80, 0, 0, 0},
        {Family::ClusteredFar, 80, 0, 0, 0},  {Family::Overlapping, 80, 0, 0, 0},
        {Family::Random, 100, 10, 90, 30},    {Family::Clustered, 100, 20, 120, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(FamilyName(c.f)) + " " + std::to_string(c.vertices) + " sizes " + std::to_string(c.maxSize) +
                     " doubled " + std::to_string(c.doubled));
        auto g = routedOrthogonal(c.f, c.vertices, 5, c.minSize, c.maxSize, c.doubled);
        std::mt19937 rng(17);
        int id = 0;
        Point at;
        for (int step = 0; step < 14; ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            if (step % 5 == 0) {  // another vertex, and now and then one edge fewer
                id = g->nodes.begin()->first + static_cast<int>(rng() % g->nodes.size());
                at = g->centre(g->nodes.at(id).get());
                if (step > 0) g->DestroyE(g->edges.begin()->second.get());
            }
            const bool jump = rng() % 3 == 0;
            at.x += static_cast<int>(rng() % (jump ? 4001 : 301)) - (jump ? 2000 : 150);
            at.y += static_cast<int>(rng() % (jump ? 4001 : 301)) - (jump ? 2000 : 150);
            std::unique_ptr<Graph> full = g->Clone();
            for (Graph* d : {g.get(), full.get()}) {
                d->MoveVTo(d->nodes.at(id).get(), at);
                if (step % 4 == 3) d->RerouteAfterMove(id);
                else d->RerouteWhileMoving(id);
            }
            ASSERT_EQ(routesDiffer(*g, *full), "");
            EXPECT_EQ(g->settings.errout, full->settings.errout);
        }
        EXPECT_EQ(orthogonalShape(*g), "");
        EXPECT_EQ(overlaps(*g), "");
    }
}

// A full pass ends with its routes spread until no channel moves: spreading the drawing again
// (as a drag step does everywhere it reaches) moves nothing, so routes far from a drag stay put.
// Segments squeezed between two others closer than two margins used to hop from one side to the
// other at every spread.
TEST(Orthogonal, SpreadingASpreadDrawingAgainMovesNothing) {
    for (Family f : {Family::Random, Family::Grid, Family::Clustered, Family::RandomFar, Family::ClusteredFar,
                     Family::Overlapping}) {
        SCOPED_TRACE(FamilyName(f));
        auto g = routedOrthogonal(f, 300, 1);
        h3::ObstacleIndex index;
        index.build(*g);
        std::vector<Edge*> all;
        for (auto& kv : g->edges) all.push_back(kv.second.get());
        std::string moved;
        for (Edge* e : h3::NudgeRoutes(*g, index, all)) moved += " " + std::to_string(e->id);
        EXPECT_EQ(moved, "");
    }
}

// The obstacle tests the searches take many of, against the general segment test and a brute
// force over every vertex: on each family, with random edges' exemptions (ends, vertices over an
// end's centre, the ends' clusters), horizontal and vertical segments from grid lines and random
// places, and every direction.
TEST(Orthogonal, AxisStepsAndJumpEndsAgreeWithTheGeneralTests) {
    for (Family f : {Family::Random, Family::Clustered, Family::Overlapping, Family::RandomFar, Family::ClusteredFar}) {
        SCOPED_TRACE(FamilyName(f));
        auto g = routedOrthogonal(f, 60, 3);
        h3::ObstacleIndex index;
        index.build(*g);
        const std::vector<Node*>& nodes = g->nodeList();
        std::vector<long long> xs, ys;  // sides, clearance sides and centres: where the grid's lines are
        for (size_t i = 0; i < index.size(); ++i) {
            const h3::Box &b = index.plain(static_cast<int>(i)), &w = index.grown(static_cast<int>(i));
            xs.insert(xs.end(), {b.l, b.r, w.l, w.r, (b.l + b.r) / 2});
            ys.insert(ys.end(), {b.t, b.b, w.t, w.b, (b.t + b.b) / 2});
        }
        std::mt19937 rng(11);
        auto pick = [&](const std::vector<long long>& v) {
            const long long c = v[rng() % v.size()];
            return rng() % 4 == 0 ? c + static_cast<long long>(rng() % 301) - 150 : c;  // now and then off the lines
        };
        for (int k = 0; k < 3000; ++k) {
            const Edge* e = std::next(g->edges.begin(), static_cast<long>(rng() % g->edges.size()))->second.get();
            h3::Exempt ex;
            ex.a = e->a->id;
            ex.b = e->b->id;
            ex.za = e->a->inZhluk;
            ex.zb = e->b->inZhluk;
            ex = index.withCovers(g->centre(e->a), g->centre(e->b), ex);
            const Point p(static_cast<int>(pick(xs)), static_cast<int>(pick(ys)));
            const int d = static_cast<int>(rng() % 4);
            const int dx[4] = {1, 0, -1, 0}, dy[4] = {0, 1, 0, -1};
            const bool h = dy[d] == 0, up = (h ? dx[d] : dy[d]) > 0;
            const long long len = 1 + static_cast<long long>(rng() % 2000);
            const Point q(static_cast<int>(p.x + dx[d] * len), static_cast<int>(p.y + dy[d] * len));
            const h3::Shot want = index.shoot(p, q, ex, false), got = index.axisShot(p, q, ex);
            ASSERT_EQ(got.hard, want.hard) << p.x << "," << p.y << " -> " << q.x << "," << q.y;
            ASSERT_EQ(got.soft, want.soft) << p.x << "," << p.y << " -> " << q.x << "," << q.y;
            // The jump's end: the nearest side beyond p, up to the limit, of a vertex whose closed
            // clearance rectangle holds p's line.
            const long long a = h ? p.x : p.y, c = h ? p.y : p.x;
            const long long limit = rng() % 3 == 0 ? (up ? LLONG_MAX : LLONG_MIN) : a + (up ? 1 : -1) * (1 + static_cast<long long>(rng() % 5000));
            long long side = limit;
            for (size_t i = 0; i < nodes.size(); ++i) {
                const h3::Box &b = index.plain(static_cast<int>(i)), &w = index.grown(static_cast<int>(i));
                if (h ? (c < w.t || c > w.b) : (c < w.l || c > w.r)) continue;
                for (long long s : h ? std::vector<long long>{w.l, b.l, b.r, w.r} : std::vector<long long>{w.t, b.t, b.b, w.b})
                    if (up ? s > a && s < side : s < a && s > side) side = s;
            }
            h3::Shot first;
            ASSERT_EQ(index.nextSide(p, d, limit, ex, first), side) << p.x << "," << p.y << " dir " << d;
            const h3::Shot unit = index.shoot(p, Point(p.x + dx[d], p.y + dy[d]), ex, false);
            ASSERT_EQ(first.hard, unit.hard) << p.x << "," << p.y << " dir " << d;
            ASSERT_EQ(first.soft, unit.soft) << p.x << "," << p.y << " dir " << d;
            // A vertex in the way before the limit: what the general test finds on the closed
            // segment from p to the limit.
            if (limit != LLONG_MAX && limit != LLONG_MIN) {
                const Point l = h ? Point(static_cast<int>(limit), p.y) : Point(p.x, static_cast<int>(limit));
                ASSERT_EQ(index.blockedBefore(p, d, limit, ex), index.shoot(p, l, ex, false).hard > 0)
                    << p.x << "," << p.y << " dir " << d << " limit " << limit;
            }
        }
    }
}

// Crossing counts of steps against an exact test: a step from p to q crosses what the segment
// from half a unit past p to half a unit past q crosses properly (in doubled coordinates), so a
// run split into steps anywhere crosses each routed segment once. Routes reach out of the frame too.
TEST(Orthogonal, StepCrossingCountsAreExactAndAddUpAlongARun) {
    h3::GridFrame frame;
    frame.x0 = 0;
    frame.y0 = 0;
    frame.cell = 500;
    frame.nx = 8;
    frame.ny = 8;
    h3::RoutedSegments routed(frame);
    std::mt19937 rng(5);
    auto coord = [&] { return static_cast<int>(rng() % 5000) - 500; };  // a tenth outside the frame
    std::vector<std::pair<Point, Point>> segs;
    for (int r = 0; r < 60; ++r) {
        std::vector<Point> route{Point(coord(), coord())};
        for (int k = 0; k < 4; ++k) {
            const Point b = route.back();
            route.push_back(k % 2 ? Point(b.x, coord()) : Point(coord(), b.y));
            segs.emplace_back(route[route.size() - 2], route.back());
        }
        routed.add(route);
    }
    auto orient = [](long long ax, long long ay, long long bx, long long by, long long cx, long long cy) {
        const long long s = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
        return s > 0 ? 1 : (s < 0 ? -1 : 0);
    };
    auto exact = [&](Point p, Point q) {
        const int ux = q.x > p.x ? 1 : (q.x < p.x ? -1 : 0), uy = q.y > p.y ? 1 : (q.y < p.y ? -1 : 0);
        const long long ax = 2LL * p.x + ux, ay = 2LL * p.y + uy, bx = 2LL * q.x + ux, by = 2LL * q.y + uy;
        int n = 0;
        for (const auto& [s, t] : segs) {
            const long long cx = 2LL * s.x, cy = 2LL * s.y, dx = 2LL * t.x, dy = 2LL * t.y;
            if (orient(ax, ay, bx, by, cx, cy) * orient(ax, ay, bx, by, dx, dy) < 0 &&
                orient(cx, cy, dx, dy, ax, ay) * orient(cx, cy, dx, dy, bx, by) < 0)
                ++n;
        }
        return n;
    };
    for (int k = 0; k < 2000; ++k) {
        // Steps start on the routes' lines as often as not: there the half unit decides.
        const auto& [s, t] = segs[rng() % segs.size()];
        const bool h = rng() % 2;
        const int c = rng() % 2 ? (h ? s.y : s.x) : coord();
        const int from = rng() % 2 ? (h ? t.x : t.y) : coord(), to = coord();
        if (from == to) continue;
        const Point p = h ? Point(from, c) : Point(c, from), q = h ? Point(to, c) : Point(c, to);
        const int whole = routed.count(p, q);
        ASSERT_EQ(whole, exact(p, q)) << p.x << "," << p.y << " -> " << q.x << "," << q.y;
        const int mid = from + (to - from) / 3;
        if (mid == from) continue;
        const Point m = h ? Point(mid, c) : Point(c, mid);
        EXPECT_EQ(routed.count(p, m) + routed.count(m, q), whole) << p.x << "," << p.y << " -> " << q.x << "," << q.y;
    }
}

// With nothing routed yet a route that pays for crossings is the route that does not: the crossing
// term and its estimate add nothing, and nothing else differs between the two searches.
TEST(Orthogonal, CrossingAwareRouteIsThePlainOneWhereNothingIsRouted) {
    for (Family f : {Family::RandomFar, Family::ClusteredFar, Family::Random}) {
        SCOPED_TRACE(FamilyName(f));
        auto g = routedOrthogonal(f, 60, 4);
        h3::ObstacleIndex index;
        index.build(*g);
        std::vector<Point> centres;
        for (const Node* v : g->nodeList()) centres.push_back(g->centre(v));
        for (const auto& kv : g->edges) {
            const Edge* e = kv.second.get();
            h3::Exempt ex;
            ex.a = e->a->id;
            ex.b = e->b->id;
            ex.za = e->a->inZhluk;
            ex.zb = e->b->inZhluk;
            h3::OrthoSearch plain(index, centres, g->settings.okrajE, 2.0, 1200.0, 180.0);
            h3::OrthoSearch paying(index, centres, g->settings.okrajE, 2.0, 1200.0, 180.0);
            const h3::OrthoFound a = plain.route(ex.a, ex.b, ex, false), b = paying.route(ex.a, ex.b, ex, true);
            EXPECT_EQ(a.points, b.points) << "edge " << e->id;
            EXPECT_EQ(a.hard, b.hard) << "edge " << e->id;
        }
    }
}

// The polyline style is the default, and an orthogonal run changes routes only in that style.
TEST(Orthogonal, PolylineStaysTheDefault) {
    auto a = test::generated(Family::RandomFar, 30, 1), b = test::generated(Family::RandomFar, 30, 1);
    EXPECT_EQ(a->settings.style, RouteStyle::Polyline);
    b->settings.style = RouteStyle::Orthogonal;
    a->Algorithm3();
    b->Algorithm3();
    EXPECT_NE(orthogonalShape(*a), "");  // far edges of the polyline style run slanted
    EXPECT_EQ(orthogonalShape(*b), "");
}

// A wall between the ends, its ends open, and before it a field of small vertices, each a place
// where a move along a line stops: the clean way round the wall's end is well within three times
// the straight line, but many thousands of states lie closer to the goal by the estimate than it.
// The route takes the way round and enters no vertex.
TEST(Orthogonal, CleanDetourIsFoundPastAFieldOfSmallVertices) {
    const int D = 8000, H = 6000;
    auto g = std::make_unique<Graph>();
    Node* a = g->AddVAt(0, -50, 100, 100);
    Node* b = g->AddVAt(D, -50, 100, 100);
    g->AddVAt(D / 2, -H, 100, 2 * H);  // the wall
    for (int x = 300; x < D / 2 - 200; x += 100)
        for (int y = -H; y < H; y += 100) g->AddVAt(x, y, 20, 20);
    Edge* e = g->AddEdge(a, b);
    g->settings.style = RouteStyle::Orthogonal;
    g->Algorithm3();
    EXPECT_EQ(orthogonalShape(*g), "");
    EXPECT_EQ(enteredByRoute(*g, e), 0);
    EXPECT_EQ(e->rr, 0);
    const std::vector<Point> p = polyline(e);
    long long length = 0;
    for (size_t i = 0; i + 1 < p.size(); ++i) length += std::abs(p[i + 1].x - p[i].x) + std::abs(p[i + 1].y - p[i].y);
    EXPECT_GE(length, D + 2 * H);
    EXPECT_LE(length, 3 * D + 4 * 100) << ::testing::PrintToString(p);
}

// Shortest length of an orthogonal route from S to T that enters no vertex but the exempt ones,
// by brute force: Dijkstra over the grid of every vertex side and the two centres' lines.
long long shortestClean(const Graph& g, const h3::Exempt& ex, Point S, Point T) {
    std::vector<Rect> others;
    std::vector<long long> xs{S.x, T.x}, ys{S.y, T.y};
    for (const Node* v : g.nodeList()) {
        const Rect r = rectOf(g, v);
        xs.insert(xs.end(), {r.l, r.r});
        ys.insert(ys.end(), {r.t, r.b});
        if (v->id != ex.a && v->id != ex.b && !std::binary_search(ex.covers.begin(), ex.covers.end(), v->id)) others.push_back(r);
    }
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    const size_t nx = xs.size(), ny = ys.size();
    auto idx = [&](Point p) {
        return static_cast<size_t>(std::lower_bound(ys.begin(), ys.end(), p.y) - ys.begin()) * nx +
               static_cast<size_t>(std::lower_bound(xs.begin(), xs.end(), p.x) - xs.begin());
    };
    auto pointOf = [&](size_t n) { return Point(static_cast<int>(xs[n % nx]), static_cast<int>(ys[n / nx])); };
    std::vector<long long> dist(nx * ny, LLONG_MAX);
    using Item = std::pair<long long, size_t>;
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> todo;
    dist[idx(S)] = 0;
    todo.push({0, idx(S)});
    while (!todo.empty()) {
        const auto [d, n] = todo.top();
        todo.pop();
        if (d != dist[n]) continue;
        if (n == idx(T)) return d;
        const long long i = static_cast<long long>(n % nx), j = static_cast<long long>(n / nx);
        const long long di[4] = {1, 0, -1, 0}, dj[4] = {0, 1, 0, -1};
        for (int k = 0; k < 4; ++k) {
            const long long a = i + di[k], b = j + dj[k];
            if (a < 0 || b < 0 || a >= static_cast<long long>(nx) || b >= static_cast<long long>(ny)) continue;
            const size_t m = static_cast<size_t>(b) * nx + static_cast<size_t>(a);
            const Point p = pointOf(n), q = pointOf(m);
            if (std::any_of(others.begin(), others.end(), [&](const Rect& r) { return entersRect(p, q, r); })) continue;
            const long long nd = d + std::abs(static_cast<long long>(q.x) - p.x) + std::abs(static_cast<long long>(q.y) - p.y);
            if (nd < dist[m]) {
                dist[m] = nd;
                todo.push({nd, m});
            }
        }
    }
    return LLONG_MAX;
}

// Where the jumps find no clean route, the proof on the grid of the vertices near the ends decides
// whether steps over the whole grid look further: it must say "yes" wherever a clean route within
// the length exists and "no" wherever none does. Against the brute force, on every family, for
// lengths just below and above the shortest clean one and for ends with no clean route at all.
TEST(Orthogonal, LocalProofOfACleanRouteAgreesWithBruteForce) {
    for (Family f : {Family::Random, Family::Grid, Family::Clustered, Family::RandomFar, Family::ClusteredFar,
                     Family::Overlapping, Family::DenseFar, Family::OverlapLabels}) {
        SCOPED_TRACE(FamilyName(f));
        auto g = test::generated(f, 30, 5);
        h3::ObstacleIndex index;
        index.build(*g);
        std::vector<Point> centres;
        for (const Node* v : g->nodeList()) centres.push_back(g->centre(v));
        h3::OrthoSearch search(index, centres, g->settings.okrajE, 1.0, 100.0, 0.0);
        const std::vector<Node*>& nodes = g->nodeList();
        std::mt19937 rng(7);
        int decided = 0;
        for (int k = 0; k < 12; ++k) {
            const int a = static_cast<int>(rng() % nodes.size()), b = static_cast<int>(rng() % nodes.size());
            if (a == b) continue;
            h3::Exempt ex;
            ex.a = a;
            ex.b = b;
            const Point S = centres[static_cast<size_t>(a)], T = centres[static_cast<size_t>(b)];
            ex = index.withCovers(S, T, ex);
            const long long shortest = shortestClean(*g, ex, S, T);
            const long long straight = std::abs(static_cast<long long>(S.x) - T.x) + std::abs(static_cast<long long>(S.y) - T.y);
            for (long long limit : {straight, shortest == LLONG_MAX ? 3 * straight : shortest - 1,
                                    shortest == LLONG_MAX ? 10 * straight : shortest, 2 * straight + 2000}) {
                const int got = search.cleanWithin(S, T, ex, limit);
                if (got < 0) continue;  // too many vertices near to tell: the searches decide
                ++decided;
                EXPECT_EQ(got == 1, shortest <= limit) << "from " << a << " to " << b << " within " << limit << " shortest " << shortest;
            }
        }
        EXPECT_GT(decided, 0);
    }
}
