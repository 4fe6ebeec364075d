// Dense far-edge graphs and layouts with overlapping label boxes, deterministic by seed.
#include "generator_families.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "pair_key.h"

namespace kelvara {

namespace {

struct Rect {
    int x, y, w, h;  // top-left corner and size
};

bool overlap(const Rect& a, const Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// Placed boxes filed in square cells, so that a new box is tested only against boxes near it.
class Placed {
public:
    explicit Placed(int cell) : cell_(std::max(1, cell)) {}
    bool free(const Rect& b) const {
        for (long long cy = cell(b.y) - 1; cy <= cell(b.y + b.h) + 1; ++cy)
            for (long long cx = cell(b.x) - 1; cx <= cell(b.x + b.w) + 1; ++cx) {
                auto it = cells_.find(key(cx, cy));
                if (it == cells_.end()) continue;
                for (int i : it->second)
                    if (overlap(boxes_[i], b)) return false;
            }
        return true;
    }
    // Boxes are filed by their top-left corner; cells are as large as the largest box, so a box
    // that overlaps another is filed at most one cell left of or above that one's cells.
    void add(const Rect& b) {
        cells_[key(cell(b.x), cell(b.y))].push_back(static_cast<int>(boxes_.size()));
        boxes_.push_back(b);
    }

private:
    long long cell(int v) const { return static_cast<long long>(std::floor(double(v) / cell_)); }
    static uint64_t key(long long cx, long long cy) {
        return (static_cast<uint64_t>(cx) << 32) ^ (static_cast<uint64_t>(cy) & 0xffffffffu);
    }
    int cell_;
    std::vector<Rect> boxes_;
    std::unordered_map<uint64_t, std::vector<int>> cells_;
};

long long edgeCount(int n, double ratio) {
    const long long pairs = static_cast<long long>(n) * (n - 1) / 2;
    return std::min(pairs, std::llround(ratio * n));
}

Point centreOf(const Rect& b) { return Point(b.x + b.w / 2, b.y + b.h / 2); }

}  // namespace

void MakeDenseFar(Graph& g, Rng& rng, int n, double ratio) {
    const int size = 300;
    const int side = std::max(size + 1, static_cast<int>(1000.0 * std::sqrt(double(std::max(n, 1)))));
    Placed placed(size);
    std::vector<Node*> v;
    for (int i = 0; i < n; ++i) {
        Rect b{0, 0, size, size};
        // A tenth of the square is covered: a free place turns up within a few tries.
        for (int attempt = 0; attempt < 1000; ++attempt) {
            b.x = rng.below(side - size);
            b.y = rng.below(side - size);
            if (placed.free(b)) break;
        }
        placed.add(b);
        v.push_back(g.AddVAt(b.x, b.y, size, size));
    }
    const long long m = edgeCount(n, ratio > 0 ? ratio : 2.0);
    std::unordered_set<uint64_t> joined;
    for (long long made = 0; made < m;) {
        const int a = rng.below(n), b = rng.below(n);
        if (a == b || !joined.insert(pairKey(v[a]->id, v[b]->id)).second) continue;
        g.AppendEdge(v[a], v[b]);
        ++made;
    }
}

void MakeOverlapLabels(Graph& g, Rng& rng, int n, double ratio) {
    const int maxW = 1500, maxH = 250;
    const int side = std::max(2 * maxW, static_cast<int>(1400.0 * std::sqrt(double(std::max(n, 1)))));
    const int piled = n * rng.between(20, 50) / 100;
    Placed placed(maxW);
    std::vector<Rect> boxes;
    std::vector<char> inPile;
    auto freePlace = [&](Rect b) {
        for (int attempt = 0; attempt < 200; ++attempt) {
            b.x = rng.below(side - b.w);
            b.y = rng.below(side - b.h);
            if (placed.free(b)) break;
        }
        return b;
    };
    auto add = [&](const Rect& b, bool pile) {
        placed.add(b);
        boxes.push_back(b);
        inPile.push_back(pile);
    };
    // Piles first, while there is room to keep their first boxes apart from the rest.
    for (int left = piled; left > 0;) {
        const int size = std::min(left, rng.between(5, 20));
        left -= size;
        const size_t first = boxes.size();
        add(freePlace(Rect{0, 0, rng.between(600, maxW), rng.between(150, maxH)}), true);
        for (int k = 1; k < size; ++k) {
            // Shifted from an earlier box of the pile by less than the two half-sizes (times 0.8),
            // so it overlaps that box, its centre often inside it.
            const Rect& q = boxes[first + static_cast<size_t>(rng.below(k))];
            Rect b{0, 0, rng.between(600, maxW), rng.between(150, maxH)};
            const int rx = (q.w + b.w) * 2 / 5, ry = (q.h + b.h) * 2 / 5;
            const Point c = centreOf(q);
            b.x = c.x + rng.between(-rx, rx) - b.w / 2;
            b.y = c.y + rng.between(-ry, ry) - b.h / 2;
            add(b, true);
        }
    }
    while (static_cast<int>(boxes.size()) < n) add(freePlace(Rect{0, 0, rng.between(600, maxW), rng.between(150, maxH)}), false);

    std::vector<Node*> v;
    std::vector<int> piles;
    for (int i = 0; i < n; ++i) {
        v.push_back(g.AddVAt(boxes[i].x, boxes[i].y, boxes[i].w, boxes[i].h));
        if (inPile[i]) piles.push_back(i);
    }
    // The ten nearest vertices of each, by centre distance.
    const int near = std::min(10, n - 1);
    std::vector<std::vector<int>> nearest(static_cast<size_t>(n));
    std::vector<std::pair<long long, int>> d;
    for (int i = 0; i < n && near > 0; ++i) {
        d.clear();
        const Point a = centreOf(boxes[i]);
        for (int j = 0; j < n; ++j) {
            if (j == i) continue;
            const Point b = centreOf(boxes[j]);
            const long long dx = a.x - b.x, dy = a.y - b.y;
            d.emplace_back(dx * dx + dy * dy, j);
        }
        std::partial_sort(d.begin(), d.begin() + near, d.end());
        for (int k = 0; k < near; ++k) nearest[i].push_back(d[k].second);
    }
    const long long m = edgeCount(n, ratio > 0 ? ratio : 2.5);
    std::unordered_set<uint64_t> joined;
    long long made = 0;
    // Near pairs run out before all pairs do; far ends always remain while pairs remain.
    for (long long tries = 0; made < m && tries < 100 * m + 1000; ++tries) {
        const int a = !piles.empty() && rng.below(2) ? piles[rng.below(static_cast<int>(piles.size()))] : rng.below(n);
        const int b = rng.below(5) < 4 ? nearest[a][rng.below(near)] : rng.below(n);
        if (a == b || !joined.insert(pairKey(v[a]->id, v[b]->id)).second) continue;
        g.AppendEdge(v[a], v[b]);
        ++made;
    }
}

}  // namespace kelvara
