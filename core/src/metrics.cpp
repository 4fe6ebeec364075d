// Violations, crossings, bends and length ratios, measured in exact double geometry.
#include "kelvara/metrics.h"

#include <algorithm>
#include <cmath>
#include <vector>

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

}  // namespace

Metrics ComputeMetrics(const Graph& g) {
    Metrics m;
    m.edges = static_cast<int>(g.edges.size() + g.loops.size());
    std::vector<Seg> segs;
    int counted = 0;
    for (const auto& kv : g.edges) {
        const Edge* e = kv.second.get();
        if (e->points.size() < 2) continue;
        ++counted;
        double bends = static_cast<double>(e->points.size()) - 2, length = 0;
        bool violates = false, grazes = false;
        const double k = std::max(0, g.settings.okrajE);
        auto prev = e->points.begin();
        for (auto it = std::next(prev); it != e->points.end(); ++it, ++prev) {
            Seg sg{double(prev->point.x), double(prev->point.y), double(it->point.x), double(it->point.y), e->id,
                   e->a->id, e->b->id};
            length += std::hypot(sg.bx - sg.ax, sg.by - sg.ay);
            segs.push_back(sg);
            if (!violates)
                for (const auto& nk : g.nodes) {
                    const Node* n = nk.second.get();
                    if (n == e->a || n == e->b) continue;
                    if (throughInterior(sg, n->x, n->y, double(n->x) + g.widthOf(n), double(n->y) + g.heightOf(n))) {
                        violates = true;
                        break;
                    }
                }
            if (!grazes)
                for (const auto& nk : g.nodes) {
                    const Node* n = nk.second.get();
                    if (n == e->a || n == e->b) continue;
                    if (n->inZhluk != -1 && (n->inZhluk == e->a->inZhluk || n->inZhluk == e->b->inZhluk)) continue;
                    if (throughInterior(sg, n->x - k, n->y - k, double(n->x) + g.widthOf(n) + k, double(n->y) + g.heightOf(n) + k)) {
                        grazes = true;
                        break;
                    }
                }
        }
        if (violates) ++m.violations;
        if (grazes) ++m.clearance;
        Point a = g.centre(e->a), b = g.centre(e->b);
        double direct = std::hypot(double(a.x) - b.x, double(a.y) - b.y);
        double ratio = direct > 0 ? length / direct : 1.0;
        m.meanBends += bends;
        m.maxBends = std::max(m.maxBends, bends);
        m.meanRatio += ratio;
        m.maxRatio = std::max(m.maxRatio, ratio);
    }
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
