// Shortest routes that keep clearance, by Dijkstra over all grown corners, for checking routers.
#include "shortest_clean.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <queue>

#include "test_support.h"

namespace kelvara::test {

namespace {

// The grown rectangles an edge's route must keep out of.
struct Obstacles {
    const Graph& g;
    const Edge* e;
    int margin;
    bool spareEndClusters;

    // End vertices are never obstacles; with spareEndClusters, a vertex is also spared when its
    // inZhluk is not -1 and equals the inZhluk of either end. A vertex with inZhluk -1 is always
    // foreign unless it is an end.
    bool foreign(const Node* v) const {
        if (v == e->a || v == e->b) return false;
        return !(spareEndClusters && v->inZhluk != -1 && (v->inZhluk == e->a->inZhluk || v->inZhluk == e->b->inZhluk));
    }
    // The strict comparisons make the grown rectangle open, so a point on its boundary is outside.
    // For example, with x 100, width 50 and margin 10, only x from 91 to 159 is inside.
    bool strictlyInside(Point p, const Node* v) const {
        return p.x > v->x - margin && p.x < v->x + g.widthOf(v) + margin && p.y > v->y - margin &&
               p.y < v->y + g.heightOf(v) + margin;
    }
    bool insideAny(Point p) const {
        for (const auto& kv : g.nodes)
            if (foreign(kv.second.get()) && strictlyInside(p, kv.second.get())) return true;
        return false;
    }
    bool clear(Point p, Point q) const {
        for (const auto& kv : g.nodes) {
            const Node* v = kv.second.get();
            // A segment fails if either end lies strictly inside a foreign grown rectangle, or if
            // `through` finds an overlap of positive length with it.
            if (foreign(v) && (strictlyInside(p, v) || strictlyInside(q, v) || through(g, p, q, v, margin))) return false;
        }
        return true;
    }
};

}  // namespace

double routeLength(const std::vector<Point>& route) {
    double length = 0;
    for (size_t i = 1; i < route.size(); ++i)
        length += std::hypot(double(route[i].x) - route[i - 1].x, double(route[i].y) - route[i - 1].y);
    return length;
}

bool keepsClearance(const Graph& g, const Edge* e, const std::vector<Point>& route, int margin, bool spareEndClusters) {
    const Obstacles obstacles{g, e, margin, spareEndClusters};
    for (size_t i = 1; i < route.size(); ++i)
        if (!obstacles.clear(route[i - 1], route[i])) return false;
    return true;
}

CleanRoute shortestCleanRoute(const Graph& g, const Edge* e, int margin, bool spareEndClusters) {
    const Obstacles obstacles{g, e, margin, spareEndClusters};
    CleanRoute out;
    std::vector<Point> pts{g.centre(e->a), g.centre(e->b)};
    // Returning here leaves exists false, points empty and length 0.
    if (obstacles.insideAny(pts[0]) || obstacles.insideAny(pts[1])) return out;
    for (const auto& kv : g.nodes) {
        const Node* v = kv.second.get();
        if (!obstacles.foreign(v)) continue;
        // Indices 0 and 1 already hold the two end centres. A corner strictly inside some other
        // foreign grown rectangle cannot be a bend point, so it is left out.
        const int l = v->x - margin, t = v->y - margin, r = v->x + g.widthOf(v) + margin,
                  b = v->y + g.heightOf(v) + margin;
        for (Point c : {Point(l, t), Point(r, t), Point(l, b), Point(r, b)})
            if (!obstacles.insideAny(c)) pts.push_back(c);
    }
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> dist(pts.size(), inf);
    std::vector<size_t> prev(pts.size(), SIZE_MAX);
    std::vector<char> done(pts.size(), 0);
    using Item = std::pair<double, size_t>;
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> todo;
    dist[0] = 0;
    todo.push({0, 0});
    // This is Dijkstra with lazy deletion: stale queue entries for points already settled are
    // skipped by the done check. The search stops as soon as index 1, the target centre, is
    // settled.
    while (!todo.empty()) {
        const auto [d, i] = todo.top();
        todo.pop();
        if (done[i]) continue;
        done[i] = 1;
        if (i == 1) break;
        for (size_t j = 0; j < pts.size(); ++j) {
            if (done[j]) continue;
            const double nd = d + std::hypot(double(pts[j].x) - pts[i].x, double(pts[j].y) - pts[i].y);
            // The distance test comes first because the clearance test walks every vertex of the
            // graph.
            if (nd >= dist[j] || !obstacles.clear(pts[i], pts[j])) continue;
            dist[j] = nd;
            prev[j] = i;
            todo.push({nd, j});
        }
    }
    if (!done[1]) return out;
    out.exists = true;
    out.length = dist[1];
    // The walk follows prev back to index 0, whose prev is still SIZE_MAX. Inserting at the front
    // puts the points in order from e->a's centre to e->b's centre.
    for (size_t i = 1; i != SIZE_MAX; i = prev[i]) out.points.insert(out.points.begin(), pts[i]);
    return out;
}

}  // namespace kelvara::test
