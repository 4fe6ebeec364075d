// Marks drawn along an edge: the arrowhead of a directed edge (ArrowTip), the labels' places (EdgeLabelBoxes).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "box_grid.h"
#include "kelvara/graph.h"

namespace kelvara {

int EstimatedLabelWidth(const std::string& utf8) {
    long long chars = 0;
    for (unsigned char c : utf8) chars += (c & 0xC0) != 0x80;
    return static_cast<int>(std::min<long long>(chars * kLabelSize * 6 / 10 + kLabelSize, 100000));
}

void ArrowSides(Point tip, Point from, double length, Point& left, Point& right) {
    const double dx = double(from.x) - tip.x, dy = double(from.y) - tip.y, len = std::hypot(dx, dy);
    const double ux = len > 0 ? dx / len : 1.0, uy = len > 0 ? dy / len : 0.0;
    const double c = std::cos(0.45), s = std::sin(0.45);  // about 26 degrees to either side
    left = Point(static_cast<int>(std::lround(tip.x + length * (ux * c - uy * s))),
                 static_cast<int>(std::lround(tip.y + length * (ux * s + uy * c))));
    right = Point(static_cast<int>(std::lround(tip.x + length * (ux * c + uy * s))),
                  static_cast<int>(std::lround(tip.y + length * (-ux * s + uy * c))));
}

namespace {

// An arrowhead at the end vertex v of a route given from its other end (first..last): its tip where
// the route enters v's box, and the point it comes from.
template <class It>
bool arrowInto(const Graph& g, const Node* v, It first, It last, Point& tip, Point& from) {
    if (first == last || std::next(first) == last) return false;
    const double l = v->x, t = v->y, r = l + g.widthOf(v), btm = t + g.heightOf(v);
    auto inside = [&](Point p) { return p.x >= l && p.x <= r && p.y >= t && p.y <= btm; };
    // The last point of the route outside v's box, and the segment from it into the box.
    auto it = std::prev(last);
    while (it != first && inside(it->point)) --it;
    if (inside(it->point)) return false;
    const Point p = it->point, q = std::next(it)->point;
    // Where p-q enters the box (Liang-Barsky: the largest entry parameter).
    double t0 = 0.0;
    const double dx = double(q.x) - p.x, dy = double(q.y) - p.y;
    auto enter = [&](double den, double num) {  // the side is crossed inwards where den > 0
        if (den > 0) t0 = std::max(t0, num / den);
    };
    enter(dx, l - p.x);
    enter(-dx, p.x - r);
    enter(dy, t - p.y);
    enter(-dy, p.y - btm);
    tip = Point(static_cast<int>(std::lround(p.x + dx * t0)), static_cast<int>(std::lround(p.y + dy * t0)));
    from = p;
    return !(tip == p);
}

}  // namespace

bool Graph::ArrowTip(const Edge* e, Point& tip, Point& from, bool atA) const {
    return atA ? arrowInto(*this, e->a, e->points.rbegin(), e->points.rend(), tip, from)
               : arrowInto(*this, e->b, e->points.begin(), e->points.end(), tip, from);
}

namespace {

// Where a label of the given size is centred beside e's route: the first candidate that `clear`
// accepts (beside the middle first, on either side, then further towards either end), else the first.
template <class Clear>
Point labelPlace(const Edge* e, int width, int height, Clear&& clear) {
    std::vector<Point> pts;
    for (const VPoint& v : e->points) pts.push_back(v.point);
    if (pts.empty()) return Point();
    double total = 0;
    for (size_t i = 0; i + 1 < pts.size(); ++i) total += std::hypot(double(pts[i + 1].x) - pts[i].x, double(pts[i + 1].y) - pts[i].y);
    // The point at fraction f of the route's length, with the direction of its segment.
    auto along = [&](double f, double& ux, double& uy) {
        double left = total * f;
        for (size_t i = 0; i + 1 < pts.size(); ++i) {
            const double dx = double(pts[i + 1].x) - pts[i].x, dy = double(pts[i + 1].y) - pts[i].y;
            const double len = std::hypot(dx, dy);
            if (left <= len || i + 2 == pts.size()) {
                ux = len > 0 ? dx / len : 1.0, uy = len > 0 ? dy / len : 0.0;
                const double k = len > 0 ? std::min(1.0, left / len) : 0.0;
                return std::make_pair(pts[i].x + dx * k, pts[i].y + dy * k);
            }
            left -= len;
        }
        ux = 1.0, uy = 0.0;
        return std::make_pair(double(pts[0].x), double(pts[0].y));
    };
    const double away = std::max(width, height) / 2.0 + 40.0;
    Point first;
    bool haveFirst = false;
    for (double f : {0.5, 0.35, 0.65, 0.2, 0.8}) {
        double ux, uy;
        const auto m = along(f, ux, uy);
        for (double side : {1.0, -1.0}) {
            // The label beside the route: offset across it (up-left of a level or upright route).
            const double cx = m.first + side * uy * away, cy = m.second - side * ux * away;
            const Point c(static_cast<int>(std::lround(cx)), static_cast<int>(std::lround(cy)));
            if (!haveFirst) first = c, haveFirst = true;
            if (clear(cx - width / 2.0, cy - height / 2.0, cx + width / 2.0, cy + height / 2.0)) return c;
        }
    }
    return first;
}

bool meetsVertex(const Graph& g, const Node* m, double x0, double y0, double x1, double y1) {
    return x0 < double(m->x) + g.widthOf(m) && m->x < x1 && y0 < double(m->y) + g.heightOf(m) && m->y < y1;
}

bool meetsBox(const Box& b, double x0, double y0, double x1, double y1) {
    return x0 < b.x1 && b.x0 < x1 && y0 < b.y1 && b.y0 < y1;
}

// A 64-bit digest of what label places depend on, one value at a time.
struct Digest {
    uint64_t h = 0x243F6A8885A308D3ULL;
    void add(uint64_t v) {
        h ^= v + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2);
        h *= 0xBF58476D1CE4E5B9ULL;
        h ^= h >> 31;
    }
};

}  // namespace

Point Graph::EdgeLabelAt(const Edge* e, int width, int height, const std::vector<Box>* taken) const {
    return labelPlace(e, width, height, [&](double x0, double y0, double x1, double y1) {
        for (const Node* m : nodeList())
            if (meetsVertex(*this, m, x0, y0, x1, y1)) return false;
        if (taken)
            for (const Box& b : *taken)
                if (meetsBox(b, x0, y0, x1, y1)) return false;
        return true;
    });
}

uint64_t Graph::labelDigest() const {
    Digest d;
    d.add(static_cast<uint64_t>(nodes.size()));
    for (const Node* m : nodeList()) {
        d.add(static_cast<uint64_t>(static_cast<uint32_t>(m->x)) << 32 | static_cast<uint32_t>(m->y));
        d.add(static_cast<uint64_t>(static_cast<uint32_t>(widthOf(m))) << 32 | static_cast<uint32_t>(heightOf(m)));
    }
    auto edge = [&](const Edge* e) {
        if (e->label.empty() || e->points.empty()) return;
        d.add(reinterpret_cast<uintptr_t>(e));
        d.add(static_cast<uint64_t>(e->id));
        d.add(std::hash<std::string>()(e->label));
        d.add(e->label.size());
        d.add(e->points.size());
        for (const VPoint& p : e->points)
            d.add(static_cast<uint64_t>(static_cast<uint32_t>(p.point.x)) << 32 | static_cast<uint32_t>(p.point.y));
    };
    d.add(0);
    for (const auto& kv : edges) edge(kv.second.get());
    d.add(1);
    for (const auto& kv : loops) edge(kv.second.get());
    return d.h;
}

void Graph::placeEdgeLabels() const {
    ++labelPlacements_;
    labelBoxes_.clear();
    const std::vector<Node*>& all = nodeList();
    const int vertices = static_cast<int>(all.size());
    // Vertices and the labels placed so far, filed together: ids from `vertices` up are labels.
    size_t labelled = 0;
    for (const auto& kv : edges) labelled += !kv.second->label.empty();
    for (const auto& kv : loops) labelled += !kv.second->label.empty();
    const std::unique_ptr<BoxGrid> filed = vertexBoxes(labelled);
    BoxGrid& grid = *filed;
    auto place = [&](const Edge* e) {
        if (e->label.empty() || e->points.empty()) return;
        const int w = EstimatedLabelWidth(e->label), h = kLabelSize + 40;
        const Point c = labelPlace(e, w, h, [&](double x0, double y0, double x1, double y1) {
            return grid.forNear(x0, y0, x1, y1, [&](int id) {
                return id < vertices ? !meetsVertex(*this, all[static_cast<size_t>(id)], x0, y0, x1, y1)
                                     : !meetsBox(labelBoxes_[static_cast<size_t>(id - vertices)].second, x0, y0, x1, y1);
            });
        });
        const Box b{c.x - w / 2, c.y - h / 2, 0LL + c.x - w / 2 + w, 0LL + c.y - h / 2 + h};
        grid.add(vertices + static_cast<int>(labelBoxes_.size()), b.x0, b.y0, b.x1, b.y1);
        labelBoxes_.emplace_back(e, b);
    };
    for (const auto& kv : edges) place(kv.second.get());
    for (const auto& kv : loops) place(kv.second.get());
}

const std::vector<std::pair<const Edge*, Box>>& Graph::EdgeLabelBoxes() const {
    const uint64_t digest = labelDigest();
    if (!labelsPlaced_ || digest != labelDigest_) {
        placeEdgeLabels();
        labelDigest_ = digest;
        labelsPlaced_ = true;
    }
    return labelBoxes_;
}

}  // namespace kelvara
