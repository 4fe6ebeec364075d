// The grid of routed segments: every crossing Intersectp reports lies where the query's walk and
// the routed segment's filing meet, so pruning by the grid never loses a crossing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "kelvara/graph.h"
#include "routed_grid.h"

using namespace kelvara;

namespace {

double pointSegment(double px, double py, double ax, double ay, double bx, double by) {
    const double dx = bx - ax, dy = by - ay, l2 = dx * dx + dy * dy;
    double t = l2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / l2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(ax + t * dx - px, ay + t * dy - py);
}

// Distance between two segments; 0 when they cross.
double segmentGap(const GridBand& p, const GridBand& q) {
    auto side = [](double ax, double ay, double bx, double by, double cx, double cy) {
        double v = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
        return (v > 0) - (v < 0);
    };
    if (side(p.ax, p.ay, p.bx, p.by, q.ax, q.ay) * side(p.ax, p.ay, p.bx, p.by, q.bx, q.by) < 0 &&
        side(q.ax, q.ay, q.bx, q.by, p.ax, p.ay) * side(q.ax, q.ay, q.bx, q.by, p.bx, p.by) < 0)
        return 0.0;
    return std::min({pointSegment(p.ax, p.ay, q.ax, q.ay, q.bx, q.by), pointSegment(p.bx, p.by, q.ax, q.ay, q.bx, q.by),
                     pointSegment(q.ax, q.ay, p.ax, p.ay, p.bx, p.by), pointSegment(q.bx, q.by, p.ax, p.ay, p.bx, p.by)});
}

// The query band and the filed band share a point (so a cell), or the query tries everything.
bool seen(Point u, Point v, Point s, Point t) {
    GridBand q = queryBand(u, v), r = filedBand(s, t);
    return q.everything || segmentGap(q, r) <= q.radius + r.radius;
}

}  // namespace

// A nearly vertical query (|slope| about 4400) and a steep routed segment starting beside its end:
// the two pass about 100 units apart, yet truncating the float lines' crossing to an integer x moves
// it thousands of units along the query, onto the query's end, and Intersectp reports it there.
TEST(RoutedGrid, ReportedCrossingsOfSteepSegmentsAreSeen) {
    Graph g;
    struct Case {
        Point u, v, s, t;
    } cases[] = {
        {{17536, 11327}, {17534, 20142}, {17526, 10928}, {10047, 41212}},
        {{13147, 22504}, {13146, 10186}, {13139, 23840}, {9964, 86}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(g.Intersectp(c.u, c.v, c.s, c.t)) << "the case must report a crossing";
        EXPECT_TRUE(seen(c.u, c.v, c.s, c.t)) << c.u.x << "," << c.u.y;
    }
}

TEST(RoutedGrid, EveryReportedCrossingIsSeen) {
    Graph g;
    std::mt19937 rng(7);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    // Segments of every kind: nearly vertical, steep, long in any direction, short.
    auto segment = [&](Point& a, Point& b, int scale) {
        a = Point(pick(0, 40 * scale), pick(0, 40 * scale));
        int dx, dy;
        switch (pick(0, 3)) {
            case 0: dx = pick(-3, 3), dy = pick(-20 * scale, 20 * scale); break;
            case 1: dx = pick(-60, 60), dy = pick(-20 * scale, 20 * scale); break;
            case 2: dx = pick(-20 * scale, 20 * scale), dy = pick(-20 * scale, 20 * scale); break;
            default: dx = pick(-300, 300), dy = pick(-300, 300); break;
        }
        b = Point(a.x + dx, a.y + dy);
    };
    int reported = 0;
    for (int i = 0; i < 1000000; ++i) {
        const int scale = i % 8 == 0 ? 25000 : 1000;  // also coordinates in the millions
        Point u, v, s, t;
        segment(u, v, scale);
        segment(s, t, scale);
        if (i % 2) s = Point(u.x + pick(-100, 100), u.y + pick(-3000, 3000));  // start near the query
        if (!g.Intersectp(u, v, s, t)) continue;
        ++reported;
        ASSERT_TRUE(seen(u, v, s, t)) << "u " << u.x << "," << u.y << " v " << v.x << "," << v.y << " s " << s.x
                                      << "," << s.y << " t " << t.x << "," << t.y;
    }
    EXPECT_GT(reported, 10000);
}
