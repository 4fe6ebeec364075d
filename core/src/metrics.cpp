// Violations, crossings, bends and length ratios, measured in exact double geometry.
#include "kelvara/metrics.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "heuristic3/entry_price.h"

namespace kelvara {

namespace {

struct Seg {
    double ax, ay, bx, by;
    int edge, va, vb;
};

// Does the segment pass through the open rectangle (l, t)-(r, b)? Liang-Barsky clipping.
bool throughInterior(const Seg& s, double l, double t, double r, double b) {
    double t0 = 0, t1 = 1, dx = s.bx - s.ax, dy = s.by - s.ay;
    auto clip = [&](double p, double q) {
        if (p == 0) return q > 0;
        double u = q / p;
        if (p < 0) {
            if (u >= t1) return false;
            t0 = std::max(t0, u);
        } else {
            if (u <= t0) return false;
            t1 = std::min(t1, u);
        }
        return true;
    };
    if (!clip(-dx, s.ax - l) || !clip(dx, r - s.ax) || !clip(-dy, s.ay - t) || !clip(dy, b - s.ay)) return false;
    return t1 - t0 > 1e-12;
}

double orient(double ax, double ay, double bx, double by, double cx, double cy) {
    return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

bool properCross(const Seg& p, const Seg& q) {
    double d1 = orient(q.ax, q.ay, q.bx, q.by, p.ax, p.ay), d2 = orient(q.ax, q.ay, q.bx, q.by, p.bx, p.by);
    double d3 = orient(p.ax, p.ay, p.bx, p.by, q.ax, q.ay), d4 = orient(p.ax, p.ay, p.bx, p.by, q.bx, q.by);
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

// Do the segments lie on one line and share a stretch of positive length? Routes have integer
// coordinates, so such a stretch is at least a unit long (the test asks for half of one: rounding
// in the projection never decides it); the line test is exact below 2^53. End to end is no overlap.
bool collinearOverlap(const Seg& p, const Seg& q) {
    if (orient(p.ax, p.ay, p.bx, p.by, q.ax, q.ay) != 0 || orient(p.ax, p.ay, p.bx, p.by, q.bx, q.by) != 0) return false;
    const double dx = p.bx - p.ax, dy = p.by - p.ay, len2 = dx * dx + dy * dy;
    if (len2 == 0) return false;
    auto along = [&](double x, double y) { return ((x - p.ax) * dx + (y - p.ay) * dy) / std::sqrt(len2); };
    const double q0 = along(q.ax, q.ay), q1 = along(q.bx, q.by);
    const double lo = std::max(0.0, std::min(q0, q1)), hi = std::min(std::sqrt(len2), std::max(q0, q1));
    return hi - lo > 0.5;
}

// Vertex rectangles, grown by a margin, filed in square cells so that a segment is tested only
// against the rectangles in the cells along it. A segment is walked in pieces no longer than a
// cell; each piece's box, padded by a unit against rounding of the piece ends, covers every cell
// where the piece can meet a rectangle, so the rectangles offered are a superset of those met.
class RectCells {
public:
    RectCells(const Graph& g, double margin) {
        double sum = 0;
        for (const auto& kv : g.nodes) {
            const Node* n = kv.second.get();
            Rect r{n, n->x - margin, n->y - margin, double(n->x) + g.widthOf(n) + margin,
                   double(n->y) + g.heightOf(n) + margin};
            sum += std::max(r.r - r.l, r.b - r.t);
            rects_.push_back(r);
        }
        side_ = rects_.empty() ? 1.0 : std::max(1.0, 2.0 * sum / double(rects_.size()));
        seen_.assign(rects_.size(), 0);
        for (int i = 0; i < int(rects_.size()); ++i) {
            const Rect& r = rects_[i];
            const long long x0 = cell(r.l), x1 = cell(r.r), y0 = cell(r.t), y1 = cell(r.b);
            // A rectangle over many cells is offered to every segment instead of filed in each.
            if ((x1 - x0 + 1) * (y1 - y0 + 1) > 64) {
                big_.push_back(i);
                continue;
            }
            for (long long cy = y0; cy <= y1; ++cy)
                for (long long cx = x0; cx <= x1; ++cx) cells_[key(cx, cy)].push_back(i);
        }
    }

    // Does test(vertex, l, t, r, b) hold for a rectangle that the segment may meet?
    template <class Test>
    bool any(const Seg& s, Test test) {
        ++stamp_;
        auto offer = [&](int i) {
            if (seen_[i] == stamp_) return false;
            seen_[i] = stamp_;
            const Rect& r = rects_[i];
            return test(r.n, r.l, r.t, r.r, r.b);
        };
        for (int i : big_)
            if (offer(i)) return true;
        const double len = std::hypot(s.bx - s.ax, s.by - s.ay);
        const double steps = std::ceil(len / side_);
        // A segment longer than cells are worth walking meets the rectangles one by one.
        if (steps > 4.0 * double(rects_.size()) + 16) {
            for (int i = 0; i < int(rects_.size()); ++i)
                if (offer(i)) return true;
            return false;
        }
        const long long pieces = std::max<long long>(1, static_cast<long long>(steps));
        for (long long p = 0; p < pieces; ++p) {
            const double u0 = double(p) / double(pieces), u1 = double(p + 1) / double(pieces);
            const double x0 = s.ax + (s.bx - s.ax) * u0, x1 = s.ax + (s.bx - s.ax) * u1;
            const double y0 = s.ay + (s.by - s.ay) * u0, y1 = s.ay + (s.by - s.ay) * u1;
            for (long long cy = cell(std::min(y0, y1) - 1); cy <= cell(std::max(y0, y1) + 1); ++cy)
                for (long long cx = cell(std::min(x0, x1) - 1); cx <= cell(std::max(x0, x1) + 1); ++cx) {
                    auto it = cells_.find(key(cx, cy));
                    if (it == cells_.end()) continue;
                    for (int i : it->second)
                        if (offer(i)) return true;
                }
        }
        return false;
    }

private:
    struct Rect {
        const Node* n;
        double l, t, r, b;
    };
    long long cell(double v) const { return static_cast<long long>(std::floor(v / side_)); }
    static std::uint64_t key(long long cx, long long cy) {
        return (static_cast<std::uint64_t>(cx) << 32) ^ (static_cast<std::uint64_t>(cy) & 0xffffffffu);
    }

    std::vector<Rect> rects_;
    std::vector<int> big_;
    std::unordered_map<std::uint64_t, std::vector<int>> cells_;
    std::vector<unsigned> seen_;
    unsigned stamp_ = 0;
    double side_ = 1;
};

}  // namespace

Metrics ComputeMetrics(const Graph& g, Lines lines) {
    Metrics m;
    m.edges = static_cast<int>(g.edges.size() + g.loops.size());
    std::vector<Seg> segs;
    int counted = 0;
    const double k = std::max(0, g.settings.okrajE);
    RectCells near(g, k);
    std::vector<Point> pts;
    std::vector<int> entered;
    auto measure = [&](const Edge* e, bool loop) {
        pts.clear();
        if (lines == Lines::Straight && !loop) {
            pts = {g.centre(e->a), g.centre(e->b)};
        } else {
            for (const VPoint& p : e->points) pts.push_back(p.point);
        }
        if (pts.size() < 2) return;
        double length = 0;
        bool grazes = false;
        entered.clear();
        for (size_t i = 1; i < pts.size(); ++i) {
            Seg sg{double(pts[i - 1].x), double(pts[i - 1].y), double(pts[i].x), double(pts[i].y), e->id, e->a->id,
                   e->b->id};
            length += std::hypot(sg.bx - sg.ax, sg.by - sg.ay);
            segs.push_back(sg);
            // A vertex's own box lies inside its grown one, so the grown boxes near the segment
            // hold every box it passes through.
            near.any(sg, [&](const Node* n, double l, double t, double r, double b) {
                if (n == e->a || n == e->b) return false;
                if (throughInterior(sg, n->x, n->y, double(n->x) + g.widthOf(n), double(n->y) + g.heightOf(n)))
                    entered.push_back(n->id);
                const bool ownCluster = n->inZhluk != -1 && (n->inZhluk == e->a->inZhluk || n->inZhluk == e->b->inZhluk);
                if (!grazes && !ownCluster) grazes = throughInterior(sg, l, t, r, b);
                return false;
            });
        }
        // A vertex entered by several segments of one route is one entry.
        std::sort(entered.begin(), entered.end());
        const long long distinct = std::unique(entered.begin(), entered.end()) - entered.begin();
        m.entries += distinct;
        if (distinct > 0) ++m.violations;
        if (grazes) ++m.clearance;
        if (loop) return;
        ++counted;
        const double bends = static_cast<double>(pts.size()) - 2;
        Point a = g.centre(e->a), b = g.centre(e->b);
        double direct = std::hypot(double(a.x) - b.x, double(a.y) - b.y);
        double ratio = direct > 0 ? length / direct : 1.0;
        if (length > h3::longestRoute(direct, g.widthOf(e->a), g.heightOf(e->a), g.widthOf(e->b), g.heightOf(e->b)))
            ++m.longRoutes;
        m.meanBends += bends;
        m.maxBends = std::max(m.maxBends, bends);
        m.meanRatio += ratio;
        m.maxRatio = std::max(m.maxRatio, ratio);
    };
    for (const auto& kv : g.edges) measure(kv.second.get(), false);
    for (const auto& kv : g.loops) measure(kv.second.get(), true);
    if (counted) {
        m.meanBends /= counted;
        m.meanRatio /= counted;
    }
    // Sweep by x so that only segments whose x-ranges overlap are compared.
    std::vector<size_t> order(segs.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    auto lo = [&](size_t i) { return std::min(segs[i].ax, segs[i].bx); };
    auto hi = [&](size_t i) { return std::max(segs[i].ax, segs[i].bx); };
    std::sort(order.begin(), order.end(), [&](size_t x, size_t y) { return lo(x) < lo(y); });
    for (size_t i = 0; i < order.size(); ++i) {
        const Seg& p = segs[order[i]];
        for (size_t j = i + 1; j < order.size() && lo(order[j]) <= hi(order[i]); ++j) {
            const Seg& q = segs[order[j]];
            if (p.edge == q.edge) continue;
            if (collinearOverlap(p, q)) ++m.overlaps;
            if (p.va == q.va || p.va == q.vb || p.vb == q.va || p.vb == q.vb) continue;
            if (properCross(p, q)) ++m.crossings;
        }
    }
    return m;
}

}  // namespace kelvara
