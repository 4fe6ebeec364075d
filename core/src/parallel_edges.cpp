// Edges of one pair moved apart (spreadParallel) and loops placed outside a corner (PlaceLoops).
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "kelvara/graph.h"
#include "pair_key.h"

namespace kelvara {


void Graph::noteParallelPairs() {
    lowerParallels_.clear();
    std::unordered_map<uint64_t, std::vector<const Edge*>> byPair;
    for (const auto& kv : edges) {
        std::vector<const Edge*>& seen = byPair[pairKey(kv.second->a->id, kv.second->b->id)];
        if (!seen.empty()) lowerParallels_[kv.first] = seen;
        seen.push_back(kv.second.get());
    }
}

void Graph::spreadParallel(Edge* e) {
    if (lowerParallels_.empty() || e->points.size() < 2) return;
    auto it = lowerParallels_.find(e->id);
    if (it == lowerParallels_.end()) return;
    // Every edge of a pair but the lowest is moved, whether or not it meets the others now: an
    // edge routed later may come to lie on it, and the order of routing must not matter.
    const std::vector<const Edge*>& lower = it->second;
    // Sides alternate: the second edge of the pair one margin to the left of the line from the
    // lower-id end to the other, the third one to the right, the fourth two margins left, ...
    const long long k = static_cast<long long>(lower.size());
    const double d = static_cast<double>(settings.margin) * static_cast<double>((k + 1) / 2) * (k % 2 ? 1.0 : -1.0);
    const Node* from = e->a->id < e->b->id ? e->a : e->b;
    const Node* to = from == e->a ? e->b : e->a;
    const Point p = centre(from), q = centre(to);
    const double dx = double(q.x) - p.x, dy = double(q.y) - p.y, len = std::hypot(dx, dy);
    const double nx = len > 0 ? -dy / len : 0.0, ny = len > 0 ? dx / len : 1.0;
    auto shifted = [&](Point x) {
        return Point(static_cast<int>(x.x + nx * d), static_cast<int>(x.y + ny * d));
    };
    for (auto v = std::next(e->points.begin()); v != std::prev(e->points.end()); ++v) v->point = shifted(v->point);
    const VPoint first = freePoint(shifted(e->points.front().point));
    const VPoint last = freePoint(shifted(e->points.back().point));
    e->points.insert(std::next(e->points.begin()), first);
    e->points.insert(std::prev(e->points.end()), last);
}

void Graph::placeLoop(Edge* e) {
    const Node* v = e->a;
    const Point c = centre(v);
    const int w = widthOf(v), h = heightOf(v);
    const int s = std::max(150, std::min(std::abs(w), std::abs(h)) / 2);  // the loop's reach
    // Corners: upper right, lower right, lower left, upper left; sx, sy point outwards.
    const int sxs[4] = {1, 1, -1, -1}, sys[4] = {-1, 1, 1, -1};
    auto loopAt = [&](int i) {
        const int sx = sxs[i], sy = sys[i];
        const Point K(sx > 0 ? v->x + w : v->x, sy > 0 ? v->y + h : v->y);
        return std::vector<Point>{c,
                                  Point(K.x - sx * s / 2, K.y),
                                  Point(K.x - sx * s / 2, K.y + sy * s),
                                  Point(K.x + sx * s, K.y + sy * s),
                                  Point(K.x + sx * s, K.y - sy * s / 2),
                                  Point(K.x, K.y - sy * s / 2),
                                  c};
    };
    auto clear = [&](const std::vector<Point>& pts) {
        long long x0 = pts[1].x, x1 = x0, y0 = pts[1].y, y1 = y0;
        for (size_t k = 1; k + 1 < pts.size(); ++k) {
            x0 = std::min<long long>(x0, pts[k].x), x1 = std::max<long long>(x1, pts[k].x);
            y0 = std::min<long long>(y0, pts[k].y), y1 = std::max<long long>(y1, pts[k].y);
        }
        for (const Node* m : nodeList()) {
            if (m == v) continue;
            if (x0 < 0LL + m->x + widthOf(m) && m->x < x1 && y0 < 0LL + m->y + heightOf(m) && m->y < y1) return false;
        }
        return true;
    };
    std::vector<Point> pts = loopAt(0);
    for (int i = 0; i < 4; ++i) {
        std::vector<Point> tried = loopAt(i);
        if (clear(tried)) {
            pts = std::move(tried);
            break;
        }
    }
    e->points.clear();
    for (const Point& p : pts) e->points.push_back(freePoint(p));
    e->penality = 0.0f;
    e->rr = 0;
    e->ups.clear();
}

void Graph::PlaceLoops() {
    for (auto& kv : loops) placeLoop(kv.second.get());
}

}  // namespace kelvara
