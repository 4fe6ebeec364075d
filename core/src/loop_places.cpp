// Loops placed outside a corner of their vertex (PlaceLoops): several at one vertex take other corners, then nest.
#include <algorithm>
#include <climits>
#include <cmath>
#include <unordered_map>

#include "box_grid.h"
#include "heuristic3/obstacle_index.h"
#include "kelvara/graph.h"

namespace kelvara {

namespace {

int clampInt(long long v) { return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX)); }

// Corners: upper right, lower right, lower left, upper left; sx, sy point outwards.
constexpr int kSx[4] = {1, 1, -1, -1}, kSy[4] = {-1, 1, 1, -1};

// The loop's points: from the centre to the corner's two sides `side` away from the corner, then
// out to `reach` beyond them.
std::vector<Point> loopPoints(Point c, long long l, long long t, long long w, long long h, int corner, long long side,
                              long long reach) {
    const long long sx = kSx[corner], sy = kSy[corner], a = side, s = reach;
    const long long kx = sx > 0 ? l + w : l, ky = sy > 0 ? t + h : t;
    auto at = [](long long x, long long y) { return Point(clampInt(x), clampInt(y)); };
    return {c, at(kx - sx * a, ky), at(kx - sx * a, ky + sy * s), at(kx + sx * s, ky + sy * s),
            at(kx + sx * s, ky - sy * a), at(kx, ky - sy * a), c};
}

long long cross(Point o, Point a, Point b) {
    return (0LL + a.x - o.x) * (0LL + b.y - o.y) - (0LL + a.y - o.y) * (0LL + b.x - o.x);
}

// Do the closed segments p-q and r-s share a point?
bool segmentsMeet(Point p, Point q, Point r, Point s) {
    auto within = [](Point a, Point b, Point x) {
        return std::min(a.x, b.x) <= x.x && x.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= x.y &&
               x.y <= std::max(a.y, b.y);
    };
    const long long d1 = cross(r, s, p), d2 = cross(r, s, q), d3 = cross(p, q, r), d4 = cross(p, q, s);
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return true;
    return (d1 == 0 && within(r, s, p)) || (d2 == 0 && within(r, s, q)) || (d3 == 0 && within(p, q, r)) ||
           (d4 == 0 && within(p, q, s));
}

// Do two loops meet outside their vertex (all their segments but the two at the centre)?
bool loopsMeet(const std::vector<Point>& a, const std::vector<Point>& b) {
    for (size_t i = 1; i + 2 < a.size(); ++i)
        for (size_t j = 1; j + 2 < b.size(); ++j)
            if (segmentsMeet(a[i], a[i + 1], b[j], b[j + 1])) return true;
    return false;
}

// The box of the part of a loop that leaves its vertex (all points but the centre).
Box outerBox(const std::vector<Point>& pts) {
    Box b{pts[1].x, pts[1].y, pts[1].x, pts[1].y};
    for (size_t k = 1; k + 1 < pts.size(); ++k) {
        b.x0 = std::min<long long>(b.x0, pts[k].x), b.x1 = std::max<long long>(b.x1, pts[k].x);
        b.y0 = std::min<long long>(b.y0, pts[k].y), b.y1 = std::max<long long>(b.y1, pts[k].y);
    }
    return b;
}

}  // namespace

std::unique_ptr<BoxGrid> Graph::vertexBoxes(size_t more) const {
    // Cells about twice the common vertex, and no less than a label is high, over the vertices'
    // area, so a box covers few cells.
    const std::vector<Node*>& all = nodeList();
    std::vector<long long> sizes;
    sizes.reserve(all.size());
    long long x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (const Node* m : all) {
        sizes.push_back(std::max(std::llabs(widthOf(m)), std::llabs(heightOf(m))));
        const long long l = std::min(0LL + m->x, 0LL + m->x + widthOf(m)), r = std::max(0LL + m->x, 0LL + m->x + widthOf(m));
        const long long t = std::min(0LL + m->y, 0LL + m->y + heightOf(m)), b = std::max(0LL + m->y, 0LL + m->y + heightOf(m));
        if (m == all.front()) x0 = l, y0 = t, x1 = r, y1 = b;
        x0 = std::min(x0, l), y0 = std::min(y0, t), x1 = std::max(x1, r), y1 = std::max(y1, b);
    }
    long long typical = kLabelSize + 40;
    if (!sizes.empty()) {
        std::nth_element(sizes.begin(), sizes.begin() + static_cast<long>(sizes.size() / 2), sizes.end());
        typical = std::max(typical, sizes[sizes.size() / 2]);
    }
    auto grid = std::make_unique<BoxGrid>(2 * typical, x0, y0, x1, y1, all.size() + more);
    for (size_t i = 0; i < all.size(); ++i) {
        const Node* m = all[i];
        grid->add(static_cast<int>(i), m->x, m->y, 0LL + m->x + widthOf(m), 0LL + m->y + heightOf(m));
    }
    return grid;
}

const BoxGrid& Graph::vertexGrid() {
    const VertexGridKey key{nodesVersion_, vertexMoves_, settings.width, settings.height, nodes.size()};
    if (!vertexGrid_ || !(vertexGridKey_ == key)) {
        vertexGrid_ = vertexBoxes(0);
        vertexGridKey_ = key;
    }
    return *vertexGrid_;
}

void Graph::placeNextLoop(Edge* e, LoopsAt& at, const BoxGrid& grid) {
    const Node* v = e->a;
    const Point c = centre(v);
    const int w = widthOf(v), h = heightOf(v);
    const long long s = std::max(150, std::min(std::abs(w), std::abs(h)) / 2);  // the loop's reach
    // Each loop nested around another at the same corner reaches this much further out, and
    // meets the vertex a quarter of that further from the corner.
    const long long step = std::max<long long>(s / 2, 2LL * settings.margin);
    const std::vector<Node*>& all = nodeList();
    auto points = [&](int corner) {
        const long long n = at.next[corner];
        return loopPoints(c, v->x, v->y, w, h, corner, s / 2 + n * (step / 4), s + n * step);
    };
    // Clear: no other vertex in the loop's box, and no loop of this vertex at another corner met
    // (a corner's loops nest, so what meets none of its outermost loop stays clear of them all).
    auto clear = [&](int corner, const std::vector<Point>& pts, const Box& b) {
        for (int k = 0; k < 4; ++k)
            if (k != corner && at.next[k] > 0 && loopsMeet(pts, at.outer[k])) return false;
        return grid.forNear(static_cast<double>(b.x0), static_cast<double>(b.y0), static_cast<double>(b.x1),
                            static_cast<double>(b.y1), [&](int id) {
                                const Node* m = all[static_cast<size_t>(id)];
                                return m == v || !(b.x0 < 0LL + m->x + widthOf(m) && m->x < b.x1 &&
                                                   b.y0 < 0LL + m->y + heightOf(m) && m->y < b.y1);
                            });
    };
    // How many other vertices the loop's segments pass through.
    auto entered = [&](const std::vector<Point>& pts) {
        Box b{pts[0].x, pts[0].y, pts[0].x, pts[0].y};
        for (const Point& p : pts) {
            b.x0 = std::min<long long>(b.x0, p.x), b.x1 = std::max<long long>(b.x1, p.x);
            b.y0 = std::min<long long>(b.y0, p.y), b.y1 = std::max<long long>(b.y1, p.y);
        }
        std::vector<int> near;  // a box over several cells comes once per cell
        grid.forNear(static_cast<double>(b.x0), static_cast<double>(b.y0), static_cast<double>(b.x1),
                     static_cast<double>(b.y1), [&](int id) {
                         near.push_back(id);
                         return true;
                     });
        std::sort(near.begin(), near.end());
        near.erase(std::unique(near.begin(), near.end()), near.end());
        int n = 0;
        for (int id : near) {
            const Node* m = all[static_cast<size_t>(id)];
            if (m == v) continue;
            const h3::Box box{std::min(0LL + m->x, 0LL + m->x + widthOf(m)), std::min(0LL + m->y, 0LL + m->y + heightOf(m)),
                              std::max(0LL + m->x, 0LL + m->x + widthOf(m)), std::max(0LL + m->y, 0LL + m->y + heightOf(m))};
            for (size_t k = 0; k + 1 < pts.size(); ++k)
                if (h3::entersBox(pts[k], pts[k + 1], box)) {
                    ++n;
                    break;
                }
        }
        return n;
    };
    // The clear corner with the fewest loops (the first such corner on a tie); where none is
    // clear, the corner with the fewest loops. One lone loop thus takes the first clear corner.
    int best = -1;
    std::vector<Point> pts;
    for (int i = 0; i < 4; ++i) {
        if (best >= 0 && at.next[i] >= at.next[best]) continue;
        std::vector<Point> tried = points(i);
        if (clear(i, tried, outerBox(tried))) best = i, pts = std::move(tried);
    }
    if (best < 0) {
        // No corner clear: the one whose loop enters the fewest other vertices, then the one with
        // the fewest loops (the first such corner on a tie), as a route enters only what it must.
        int fewest = INT_MAX;
        for (int i = 0; i < 4; ++i) {
            std::vector<Point> tried = points(i);
            const int n = entered(tried);
            if (n < fewest || (n == fewest && at.next[i] < at.next[best])) best = i, fewest = n, pts = std::move(tried);
        }
    }
    ++at.next[best];
    at.outer[best] = pts;
    ++at.count;
    at.lastId = e->id;
    e->points.clear();
    for (const Point& p : pts) e->points.push_back(freePoint(p));
    e->penality = 0.0f;
    e->rr = 0;
    e->ups.clear();
}

void Graph::placeLoopsAt(const Node* v, const std::vector<Edge*>& here) {
    auto it = loopsAt_.find(v);
    if (it != loopsAt_.end()) {
        loopsFiled_ -= it->second.count;
        loopsAt_.erase(it);
    }
    if (here.empty()) return;
    const BoxGrid& grid = vertexGrid();
    LoopsAt& at = loopsAt_[v];
    for (Edge* e : here) placeNextLoop(e, at, grid);
    loopsFiled_ += here.size();
}

void Graph::placeLoopsOf(const Node* v) {
    std::vector<Edge*> here;
    for (auto& kv : loops)
        if (kv.second->a == v) here.push_back(kv.second.get());
    placeLoopsAt(v, here);
}

void Graph::placeAddedLoop(Edge* e) {
    auto it = loopsAt_.find(e->a);
    if (loopsFiled_ + 1 != loops.size()) {
        PlaceLoops();  // loops came otherwise (a copy): their places are not known here
        return;
    }
    if (it != loopsAt_.end() && it->second.lastId > e->id) {
        placeLoopsOf(e->a);  // an earlier place in its vertex's order: the later ones move
        return;
    }
    const BoxGrid& grid = vertexGrid();
    placeNextLoop(e, loopsAt_[e->a], grid);
    ++loopsFiled_;
}

void Graph::PlaceLoops() {
    loopsAt_.clear();
    loopsFiled_ = 0;
    std::unordered_map<const Node*, std::vector<Edge*>> byVertex;
    std::vector<const Node*> order;
    for (auto& kv : loops) {
        std::vector<Edge*>& here = byVertex[kv.second->a];
        if (here.empty()) order.push_back(kv.second->a);
        here.push_back(kv.second.get());
    }
    for (const Node* v : order) placeLoopsAt(v, byVertex[v]);
}

}  // namespace kelvara
