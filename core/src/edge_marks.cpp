// Marks drawn along an edge: the arrowhead of a directed edge (ArrowTip), the label's place (EdgeLabelAt).
#include <algorithm>
#include <cmath>
#include <vector>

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

bool Graph::ArrowTip(const Edge* e, Point& tip, Point& from) const {
    if (e->points.size() < 2) return false;
    const Node* b = e->b;
    const double l = b->x, t = b->y, r = l + widthOf(b), btm = t + heightOf(b);
    auto inside = [&](Point p) { return p.x >= l && p.x <= r && p.y >= t && p.y <= btm; };
    // The last point of the route outside b's box, and the segment from it into the box.
    auto it = std::prev(e->points.end());
    while (it != e->points.begin() && inside(it->point)) --it;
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

Point Graph::EdgeLabelAt(const Edge* e, int width, int height, const std::vector<Box>* taken) const {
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
    auto clear = [&](double cx, double cy) {
        const double x0 = cx - width / 2.0, x1 = cx + width / 2.0, y0 = cy - height / 2.0, y1 = cy + height / 2.0;
        for (const Node* m : nodeList())
            if (x0 < double(m->x) + widthOf(m) && m->x < x1 && y0 < double(m->y) + heightOf(m) && m->y < y1) return false;
        if (taken)
            for (const Box& b : *taken)
                if (x0 < b.x1 && b.x0 < x1 && y0 < b.y1 && b.y0 < y1) return false;
        return true;
    };
    // Beside the middle first, on either side, then further towards either end.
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
            if (clear(cx, cy)) return c;
        }
    }
    return first;
}

std::vector<std::pair<const Edge*, Box>> Graph::EdgeLabelBoxes() const {
    std::vector<std::pair<const Edge*, Box>> out;
    std::vector<Box> taken;
    auto place = [&](const Edge* e) {
        if (e->label.empty() || e->points.empty()) return;
        const int w = EstimatedLabelWidth(e->label), h = kLabelSize + 40;
        const Point c = EdgeLabelAt(e, w, h, &taken);
        const Box b{c.x - w / 2, c.y - h / 2, 0LL + c.x - w / 2 + w, 0LL + c.y - h / 2 + h};
        taken.push_back(b);
        out.emplace_back(e, b);
    };
    for (const auto& kv : edges) place(kv.second.get());
    for (const auto& kv : loops) place(kv.second.get());
    return out;
}

}  // namespace kelvara
