// Slopes, intercepts, distances, angles and the segment/rectangle intersection tests.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "float_atan2.h"
#include "kelvara/graph.h"
#include "numeric.h"
#include "segment_lines.h"

namespace kelvara {

float Graph::Smernica(Point a, Point b) {
    if (a.y == b.y) return 0.0f;  // horizontal, also for coincident points
    if (a.x == b.x) throw a.x;    // vertical: the line's x
    double dy = static_cast<double>(b.y) - a.y;
    float dx = static_cast<float>(static_cast<double>(b.x) - a.x);
    return static_cast<float>(dy / static_cast<double>(dx));
}

float Graph::Posun(float k, Point b) {
    return static_cast<float>(static_cast<double>(b.y) - static_cast<double>(b.x) * static_cast<double>(k));
}

Line Graph::MakeLine(Point a, Point b) {
    Line l;
    if (a.y == b.y) {
        l.k = 0.0f;
    } else if (a.x == b.x) {
        l.vertical = true;
        l.vx = a.x;
        return l;
    } else {
        double dy = static_cast<double>(b.y) - a.y;
        float dx = static_cast<float>(static_cast<double>(b.x) - a.x);
        l.k = static_cast<float>(dy / static_cast<double>(dx));
    }
    l.q = Posun(l.k, b);
    return l;
}

float Graph::Dist(Point a, Point b) {
    double dx = static_cast<double>(a.x) - b.x;
    double dy = static_cast<double>(a.y) - b.y;
    return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

float Graph::ComputeU(Point a, Point b, Point c) {
    // Products in 64 bits: the same values as int wherever int does not overflow.
    int64_t abx = static_cast<int64_t>(b.x) - a.x, aby = static_cast<int64_t>(b.y) - a.y;
    int64_t bcx = static_cast<int64_t>(b.x) - c.x, bcy = static_cast<int64_t>(b.y) - c.y;
    float dot = static_cast<float>(abx * bcx + aby * bcy);
    float cross = static_cast<float>(abx * bcy - aby * bcx);
    float uhol = atan2ToFloat(static_cast<double>(cross), static_cast<double>(dot));
    if (uhol > -0.5f && uhol < 0.5f) uhol = 0.5f;
    return std::fabs(uhol);
}

namespace {

// Crossing point of two lines (not both vertical), truncated toward zero.
bool crossing(const Line& l1, const Line& l2, int& x, int& y) {
    if (l1.vertical) {
        x = l1.vx;
        return TruncToInt(static_cast<double>(x) * l2.k + l2.q, y);
    }
    if (l2.vertical) {
        x = l2.vx;
        return TruncToInt(static_cast<double>(x) * l1.k + l1.q, y);
    }
    double num = static_cast<double>(l1.q) - static_cast<double>(l2.q);
    double den = static_cast<double>(l2.k) - static_cast<double>(l1.k);
    if (!TruncToInt(num / den, x)) return false;
    return TruncToInt(static_cast<double>(x) * l1.k + l1.q, y);
}

// v within the closed range of the two bounds, either order.
inline bool within(int v, int a, int b) { return a <= b ? (a <= v && v <= b) : (b <= v && v <= a); }
inline bool withinWide(int v, int a, int b, int w) {
    int64_t lo = (a < b ? a : b), hi = (a < b ? b : a);
    return lo - w <= v && v <= hi + w;
}
// v between from and to, counting `to` but not `from`.
inline bool halfOpen(int v, int from, int to) { return from < to ? (from < v && v <= to) : (to <= v && v < from); }

}  // namespace

bool Graph::Intersect(Point a, Point b, Point aa, Point bb) const {
    Line l1 = MakeLine(a, b), l2 = MakeLine(aa, bb);
    int x, y;
    if (l1.vertical && l2.vertical) {
        if (l1.vx != l2.vx) return false;
        return within(aa.y, a.y, b.y) || within(bb.y, a.y, b.y) || within(a.y, aa.y, bb.y) || within(b.y, aa.y, bb.y);
    }
    if (!l1.vertical && !l2.vertical && l1.k == 0.0f && l2.k == 0.0f) {
        if (l1.q != l2.q) return false;
        if (a.x < aa.x && a.x < bb.x && b.x < aa.x && b.x < bb.x) return false;
        if (a.x > aa.x && a.x > bb.x && b.x > aa.x && b.x > bb.x) return false;
        return true;
    }
    if (!l1.vertical && !l2.vertical && l1.k == l2.k) return false;
    if (!crossing(l1, l2, x, y)) return false;
    return within(x, a.x, b.x) && within(y, a.y, b.y) && within(x, aa.x, bb.x) && within(y, aa.y, bb.y);
}

std::optional<Point> Graph::Intersectp(Point a, Point b, Point aa, Point bb) const {
    return IntersectpOnLine(MakeLine(a, b), a, b, aa, bb);
}

std::optional<Point> IntersectpOnLine(const Line& l1, Point a, Point b, Point aa, Point bb) {
    return IntersectpOnLines(l1, Graph::MakeLine(aa, bb), a, b, aa, bb);
}

std::optional<Point> IntersectpOnLines(const Line& l1, const Line& l2, Point a, Point b, Point aa, Point bb) {
    // "No crossing" is its own value: crossings at negative coordinates are real crossings.
    const std::optional<Point> none;
    if (l1.vertical && l2.vertical) return none;
    if (!l1.vertical && !l2.vertical && (l1.k == l2.k)) return none;  // parallel, both horizontal included
    int x, y;
    if (!crossing(l1, l2, x, y)) return none;
    const int w = 15;
    if (withinWide(x, a.x, b.x, w) && withinWide(y, a.y, b.y, w) && withinWide(x, aa.x, bb.x, w) &&
        withinWide(y, aa.y, bb.y, w))
        return Point(x, y);
    return none;
}

namespace {
// Intersectn once both lines are known, l1 of a-b and l2 of aa-bb (a != b, bb is neither end
// of a-b).
bool intersectnOnLines(const Line& l1, const Line& l2, Point a, Point b, Point aa, Point bb) {
    int x, y;
    if (l1.vertical && l2.vertical) {
        if (l1.vx != l2.vx) return false;
        bool aaIn = a.y < b.y ? (a.y < aa.y && aa.y < b.y) : (b.y < aa.y && aa.y < a.y);
        return aaIn || halfOpen(bb.y, a.y, b.y) || halfOpen(a.y, aa.y, bb.y) || halfOpen(b.y, aa.y, bb.y);
    }
    if (!l1.vertical && !l2.vertical) {
        if (l1.k == 0.0f && l2.k == 0.0f) {
            if (l1.q != l2.q) return false;
            if (a.x < aa.x && b.x < aa.x && a.x <= bb.x && b.x <= bb.x) return false;
            if (a.x > aa.x && b.x > aa.x && a.x >= bb.x && b.x >= bb.x) return false;
            return true;
        }
        double dk = std::fabs(static_cast<double>(l1.k) - static_cast<double>(l2.k));
        double dq = std::fabs(static_cast<double>(l1.q) - static_cast<double>(l2.q));
        if (dk < 0.1 && dq < 0.1) {
            auto inRange = [&](int v) { return a.x <= b.x ? (a.x <= v && v <= b.x) : (b.x < v && v < a.x); };
            return inRange(aa.x) || inRange(bb.x);
        }
        if (l1.k == l2.k) return false;
    }
    if (!crossing(l1, l2, x, y)) return false;
    auto firstOk = [](int v, int from, int to) { return from <= to ? (from <= v && v <= to) : (to < v && v < from); };
    auto secondOk = [](int v, int from, int to) {
        if (from < to) return from < v && v <= to;
        if (from > to) return to < v && v < from;
        return false;
    };
    return firstOk(x, a.x, b.x) && firstOk(y, a.y, b.y) && secondOk(x, aa.x, bb.x) && secondOk(y, aa.y, bb.y);
}

bool intersectnOnLine(const Line& l1, Point a, Point b, Point aa, Point bb) {
    return intersectnOnLines(l1, Graph::MakeLine(aa, bb), a, b, aa, bb);
}
}  // namespace

bool Graph::Intersectn(Point a, Point b, Point aa, Point bb) const {
    if (a == b) return false;
    if (bb == a || bb == b) return true;
    return intersectnOnLine(MakeLine(a, b), a, b, aa, bb);
}

bool SegmentProbe::cuts(Point aa, Point bb) const {
    if (a == b) return false;
    if (bb == a || bb == b) return true;
    return intersectnOnLine(line, a, b, aa, bb);
}

bool SegmentProbe::cuts(Point aa, Point bb, const Line& spokeLine) const {
    if (a == b) return false;
    if (bb == a || bb == b) return true;
    return intersectnOnLines(line, spokeLine, a, b, aa, bb);
}

SegmentProbe::SegmentProbe(Point pa, Point pb, bool prune) : a(pa), b(pb), enabled(prune) {
    x0 = std::min(a.x, b.x), x1 = std::max(a.x, b.x), y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
    line = Graph::MakeLine(a, b);
    vertical = line.vertical;
    absK = vertical ? 0.0 : std::fabs(static_cast<double>(line.k));
}

bool SegmentProbe::mayCut(Point aa, Point bb) const {
    const long long bx0 = std::min(aa.x, bb.x), bx1 = std::max(aa.x, bb.x);
    const long long by0 = std::min(aa.y, bb.y), by1 = std::max(aa.y, bb.y);
    if (!mayCut(bx0, bx1, by0, by1)) return false;
    if (!enabled || !(by1 < y0 || y1 < by0)) return true;
    return nearlySameLine(Graph::MakeLine(aa, bb));
}

bool SegmentProbe::mayCut(long long bx0, long long bx1, long long by0, long long by1, const Line& spokeLine) const {
    if (!mayCut(bx0, bx1, by0, by1)) return false;
    if (!enabled || !(by1 < y0 || y1 < by0)) return true;
    return nearlySameLine(spokeLine);
}

// The y-ranges lie apart: only the "nearly the same line" rule of Intersectn can hold, with
// both lines non-vertical and slope and intercept each within 0.1 (the same float lines).
bool SegmentProbe::nearlySameLine(const Line& l2) const {
    return !l2.vertical && std::fabs(static_cast<double>(line.k) - static_cast<double>(l2.k)) < 0.1 &&
           std::fabs(static_cast<double>(line.q) - static_cast<double>(l2.q)) < 0.1;
}

bool SegmentProbe::mayCut(long long bx0, long long bx1, long long by0, long long by1) const {
    if (!enabled) return true;
    if (bx1 < x0 || x1 < bx0) return false;    // x-ranges apart: never true
    if (!(by1 < y0 || y1 < by0)) return true;  // boxes meet: test exactly
    if (a == b || vertical) return false;      // the nearly-same-line rule needs two non-vertical lines
    double gap = static_cast<double>(by1 < y0 ? y0 - by1 : by0 - y1);
    double X = static_cast<double>(std::max({std::llabs(x0), std::llabs(x1), std::llabs(bx0), std::llabs(bx1)}));
    double Y = static_cast<double>(std::max({std::llabs(y0), std::llabs(y1), std::llabs(by0), std::llabs(by1)}));
    // Lines within 0.1 in slope and intercept differ by < 0.1 |x| + 0.1 at x; each float line
    // (slope rounded, intercept rounded) strays from its segment by a few units plus ~1e-7 of
    // its intercept's size. Generous factors keep this bound safe.
    double rounding = 4e-7 * (Y + X * (absK + 0.2)) + 16.0;
    return gap <= 0.1 * X + 0.1 + rounding;
}

bool SegmentProbe::slopeMayMatch(Point aa, Point bb) const {
    if (vertical || a == b) return false;  // mayCut: never beside the y-range
    const double dx = static_cast<double>(bb.x) - aa.x, dy = static_cast<double>(bb.y) - aa.y;
    if (dx == 0.0) return true;  // a vertical spoke or a point: left to mayCut
    // The float slope of dy/dx is within 2e-7 of it relatively, so |dy/dx - k| >= 0.21 + 1e-6 |k|
    // leaves the float slopes more than 0.19 apart.
    const double k = line.k;
    return std::fabs(dy - k * dx) < (0.21 + 1e-6 * std::fabs(k)) * std::fabs(dx);
}

namespace {
struct Rect {
    int l, t, r, btm;
};
}  // namespace

static bool segmentMeetsRect(const Graph& g, Point a, Point b, const Rect& R, bool diagonals) {
    if (a.x > R.l && a.x < R.r && a.y > R.t && a.y < R.btm && b.x > R.l && b.x < R.r && b.y > R.t && b.y < R.btm)
        return true;
    Point p(R.l, R.t), pp(R.r, R.btm), ppx(R.r, R.t), ppy(R.l, R.btm);
    if (g.Intersect(a, b, p, ppx) || g.Intersect(a, b, ppx, pp) || g.Intersect(a, b, pp, ppy) ||
        g.Intersect(a, b, ppy, p))
        return true;
    return diagonals && (g.Intersect(a, b, p, pp) || g.Intersect(a, b, ppx, ppy));
}

bool Graph::Intersect(Point a, Point b, const Node* n) const {
    const int o = settings.okrajE;
    Rect R{n->x - o, n->y - o, n->x + widthOf(n) + o, n->y + heightOf(n) + o};
    return segmentMeetsRect(*this, a, b, R, false);
}

bool Graph::Intersectbez(Point a, Point b, const Node* n) const {
    Rect R{n->x, n->y, n->x + widthOf(n), n->y + heightOf(n)};
    return segmentMeetsRect(*this, a, b, R, true);
}

bool Graph::Intersect(const Node* n, const Node* nn) const {
    const int o = settings.okrajE;
    Point p(n->x - o, n->y - o), pp(n->x + widthOf(n) + o, n->y + heightOf(n) + o);
    Point ppx(pp.x, p.y), ppy(p.x, pp.y);
    return Intersect(p, ppx, nn) || Intersect(ppx, pp, nn) || Intersect(pp, ppy, nn) || Intersect(ppy, p, nn);
}

}  // namespace kelvara
