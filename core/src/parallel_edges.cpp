// Edges of one pair moved apart (spreadParallel).
#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>

#include "heuristic3/obstacle_index.h"
#include "kelvara/graph.h"
#include "pair_key.h"

namespace kelvara {


void Graph::noteParallelPairs() {
    parallelPairs_.clear();
    parallelObstacles_.reset();  // the vertices may have moved since
    std::unordered_map<uint64_t, std::vector<const Edge*>> byPair;
    for (const auto& kv : edges) byPair[pairKey(kv.second->a->id, kv.second->b->id)].push_back(kv.second.get());
    for (auto& kv : byPair) {
        if (kv.second.size() < 2) continue;
        auto pair = std::make_shared<const std::vector<const Edge*>>(std::move(kv.second));
        for (const Edge* x : *pair) parallelPairs_[x->id] = pair;
    }
}

namespace {
// The vertices (not exempt) that the segment p-q enters, added to `out`.
void enteredBy(const h3::ObstacleIndex& index, Point p, Point q, const h3::Exempt& ex, std::vector<int>& out) {
    if (index.shoot(p, q, ex, false).hard == 0) return;
    const h3::Box box{std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x), std::max(p.y, q.y)};
    std::vector<int> near;
    index.within(box, near);
    for (int i : near)
        if (i != ex.a && i != ex.b && h3::entersBox(p, q, index.plain(i))) out.push_back(i);
}

// Does the route share a segment (either way round) with another route of its pair?
bool sharesSegment(const std::vector<Point>& pts, const Edge* e, const std::vector<const Edge*>& pair) {
    for (const Edge* f : pair) {
        if (f == e || f->points.size() < 2) continue;
        for (auto u = f->points.begin(), v = std::next(u); v != f->points.end(); ++u, ++v)
            for (size_t i = 0; i + 1 < pts.size(); ++i)
                if ((pts[i] == u->point && pts[i + 1] == v->point) || (pts[i] == v->point && pts[i + 1] == u->point))
                    return true;
    }
    return false;
}
}  // namespace

void Graph::spreadParallel(Edge* e, const h3::ObstacleIndex* obstacles) {
    if (parallelPairs_.empty() || e->points.size() < 2) return;
    auto it = parallelPairs_.find(e->id);
    if (it == parallelPairs_.end()) return;
    // Every edge of a pair but the lowest is moved wherever it can be, whether or not it meets the
    // others now: an edge routed later may come to lie on it.
    const std::vector<const Edge*>& pair = *it->second;
    const long long k = std::find(pair.begin(), pair.end(), e) - pair.begin();
    if (k == 0) return;
    if (!obstacles) {
        if (!parallelObstacles_) {
            auto made = std::make_shared<h3::ObstacleIndex>();
            made->build(*this);
            parallelObstacles_ = std::move(made);
        }
        obstacles = parallelObstacles_.get();
    }
    // Sides alternate: the second edge of the pair one margin to the left of the line from the
    // lower-id end to the other, the third one to the right, the fourth two margins left, ...
    const double d = static_cast<double>(settings.margin) * static_cast<double>((k + 1) / 2) * (k % 2 ? 1.0 : -1.0);
    const Node* from = e->a->id < e->b->id ? e->a : e->b;
    const Node* to = from == e->a ? e->b : e->a;
    const Point p = centre(from), q = centre(to);
    const double dx = double(q.x) - p.x, dy = double(q.y) - p.y, len = std::hypot(dx, dy);
    const double nx = len > 0 ? -dy / len : 0.0, ny = len > 0 ? dx / len : 1.0;
    std::vector<Point> routed;
    for (const VPoint& v : e->points) routed.push_back(v.point);
    auto shiftedBy = [&](double by) {
        auto shifted = [&](Point x) { return Point(static_cast<int>(x.x + nx * by), static_cast<int>(x.y + ny * by)); };
        std::vector<Point> pts{routed.front()};
        for (const Point& x : routed) pts.push_back(shifted(x));
        pts.push_back(routed.back());
        return pts;
    };
    // What the route as routed enters may be entered beside it too; nothing else.
    h3::Exempt ends;
    ends.a = e->a->id;  // vertex ids are their places in the node list, as the index has them
    ends.b = e->b->id;
    h3::Exempt ex = ends;
    for (size_t i = 0; i + 1 < routed.size(); ++i) enteredBy(*obstacles, routed[i], routed[i + 1], ends, ex.covers);
    std::sort(ex.covers.begin(), ex.covers.end());
    ex.covers.erase(std::unique(ex.covers.begin(), ex.covers.end()), ex.covers.end());
    auto fits = [&](const std::vector<Point>& pts) {
        for (size_t i = 0; i + 1 < pts.size(); ++i)
            if (!obstacles->clear(pts[i], pts[i + 1], ex)) return false;
        return !sharesSegment(pts, e, pair);
    };
    // The offset, then the other side, then half as far each way, down to a unit.
    for (double by = d; std::abs(by) >= 1.0; by /= 2) {
        for (double side : {by, -by}) {
            const std::vector<Point> pts = shiftedBy(side);
            if (!fits(pts)) continue;
            auto v = std::next(e->points.begin());
            for (size_t i = 2; i + 2 < pts.size(); ++i, ++v) v->point = pts[i];
            e->points.insert(std::next(e->points.begin()), freePoint(pts[1]));
            e->points.insert(std::prev(e->points.end()), freePoint(pts[pts.size() - 2]));
            return;
        }
    }
    // A route that bends round corners on both sides fits beside itself only where each bend moves
    // out of its turn: every inner point goes along the outer bisector of its two segments.
    if (routed.size() < 3) return;
    std::vector<std::pair<double, double>> out(routed.size(), {0.0, 0.0});
    for (size_t i = 1; i + 1 < routed.size(); ++i) {
        const double ax = double(routed[i - 1].x) - routed[i].x, ay = double(routed[i - 1].y) - routed[i].y;
        const double cx = double(routed[i + 1].x) - routed[i].x, cy = double(routed[i + 1].y) - routed[i].y;
        const double la = std::hypot(ax, ay), lc = std::hypot(cx, cy);
        if (la == 0 || lc == 0) continue;
        double bx = -(ax / la + cx / lc), by = -(ay / la + cy / lc);
        const double lb = std::hypot(bx, by);
        if (lb < 1e-9) {  // no turn: the side of the pair's line
            bx = nx * (d < 0 ? -1 : 1);
            by = ny * (d < 0 ? -1 : 1);
        } else {
            bx /= lb;
            by /= lb;
        }
        out[i] = {bx, by};
    }
    // The k-th edge of the pair k margins out, so copies on one side stay apart.
    for (double by = static_cast<double>(settings.margin) * static_cast<double>(k); by >= 1.0; by /= 2) {
        std::vector<Point> pts = routed;
        for (size_t i = 1; i + 1 < pts.size(); ++i)
            pts[i] = Point(static_cast<int>(routed[i].x + out[i].first * by), static_cast<int>(routed[i].y + out[i].second * by));
        if (!fits(pts)) continue;
        auto v = std::next(e->points.begin());
        for (size_t i = 1; i + 1 < pts.size(); ++i, ++v) v->point = pts[i];
        return;
    }
}

}  // namespace kelvara
