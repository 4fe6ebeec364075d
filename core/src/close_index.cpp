// CloseIndex: the vertices close to a vertex, from a grid of cells sized by the grown rectangle.
#include "close_index.h"

#include <algorithm>
#include <cstdlib>
#include <tuple>

namespace kelvara {

namespace {
long long floorDiv(long long a, long long b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
}  // namespace

CloseIndex::CloseIndex(const Graph& g, const std::vector<Node*>& byId) : g_(g), byId_(byId) {
    const long long o = g.settings.okrajE;
    // The test compares the four sides of one grown rectangle with those of the other. Sides are
    // level or upright, and every way it can accept a pair puts a point of one rectangle's extent
    // inside the other's (closed), except two level sides: they count as one line when their y's
    // round to the same float. Float spacing below 2^24 is 1 (exact); above, `maxAbs >> 22`
    // exceeds it. So an accepted pair has |dx| <= W + slack and |dy| <= H + slack, W and H being the
    // extents of a grown rectangle (negative sizes included).
    // With sizes of their own, the widest and the tallest grown rectangle bound the reach.
    long long maxAbs = 0, extentX = 0, extentY = 0;
    for (const Node* n : byId) {
        const long long w = g.widthOf(n), h = g.heightOf(n);
        for (long long v : {n->x - o, n->x + w + o}) maxAbs = std::max(maxAbs, std::llabs(v));
        for (long long v : {n->y - o, n->y + h + o}) maxAbs = std::max(maxAbs, std::llabs(v));
        extentX = std::max(extentX, std::llabs(w + 2 * o));
        extentY = std::max(extentY, std::llabs(h + 2 * o));
    }
    const long long slack = (maxAbs >> 22) + 2;
    reachX_ = extentX + slack;
    reachY_ = extentY + slack;
    cellW_ = reachX_ + 1;  // larger than any accepted |dx|: close vertices are in neighbouring cells
    cellH_ = reachY_ + 1;
    cells_.reserve(byId.size());
    for (int v = 0; v < static_cast<int>(byId.size()); ++v)
        cells_.push_back({floorDiv(byId[v]->y, cellH_), floorDiv(byId[v]->x, cellW_), v});
    std::sort(cells_.begin(), cells_.end(),
              [](const Cell& a, const Cell& b) { return std::tie(a.cy, a.cx, a.id) < std::tie(b.cy, b.cx, b.id); });
}

void CloseIndex::closeTo(int v, std::vector<int>& out) const {
    out.clear();
    const Node* n = byId_[v];
    const long long cy = floorDiv(n->y, cellH_), cx = floorDiv(n->x, cellW_);
    auto before = [](const Cell& c, std::pair<long long, long long> key) {
        return std::tie(c.cy, c.cx) < std::tie(key.first, key.second);
    };
    for (long long row = cy - 1; row <= cy + 1; ++row) {
        // The three cells of a row around cx lie together in the sorted order.
        auto it = std::lower_bound(cells_.begin(), cells_.end(), std::make_pair(row, cx - 1), before);
        for (; it != cells_.end() && it->cy == row && it->cx <= cx + 1; ++it) {
            const int k = it->id;
            if (k == v) continue;
            const Node* m = byId_[k];
            if (std::llabs(static_cast<long long>(n->x) - m->x) > reachX_ ||
                std::llabs(static_cast<long long>(n->y) - m->y) > reachY_)
                continue;
            if (k < v ? g_.Intersect(m, n) : g_.Intersect(n, m)) out.push_back(k);
        }
    }
    std::sort(out.begin(), out.end());
}

}  // namespace kelvara
