// Edges of one pair moved apart (spreadParallel).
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

}  // namespace kelvara
