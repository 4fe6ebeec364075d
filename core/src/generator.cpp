// Graph families for tests and benchmarks: random without overlaps, grids, touching groups;
// edges to near neighbours or to random vertices anywhere.
#include "kelvara/generator.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <unordered_set>
#include <vector>

#include "gen_rng.h"
#include "generator_families.h"
#include "pair_key.h"

namespace kelvara {

namespace {

// Joins a and b as AddEdge would (no loop, no second edge of a pair), with the pairs kept in a
// hash instead of a walk over every earlier edge.
struct Joiner {
    Graph& g;
    std::unordered_set<uint64_t> joined;
    void join(Node* a, Node* b) {
        if (a == b) return;
        if (joined.insert(pairKey(a->id, b->id)).second) g.AppendEdge(a, b);
    }
};

void addNeighbourEdges(Graph& g, Rng& rng, int perVertex) {
    std::vector<Node*> v;
    for (auto& kv : g.nodes) v.push_back(kv.second.get());
    const int n = static_cast<int>(v.size());
    const int pool = 8;
    Joiner edges{g, {}};
    std::vector<std::pair<long long, int>> d;
    for (int i = 0; i < n; ++i) {
        d.clear();
        for (int j = 0; j < n; ++j) {
            if (j == i) continue;
            long long dx = v[i]->x - v[j]->x, dy = v[i]->y - v[j]->y;
            d.emplace_back(dx * dx + dy * dy, j);
        }
        int k = std::min<int>(pool, static_cast<int>(d.size()));
        std::partial_sort(d.begin(), d.begin() + k, d.end());
        for (int t = 0; t < perVertex && k > 0; ++t) edges.join(v[i], v[d[rng.below(k)].second]);
    }
}

// Each vertex draws `perVertex` partners uniformly among all others; loops and repeated pairs are
// refused as AddEdge refuses them, so a graph gets slightly fewer than perVertex edges per vertex.
void addFarEdges(Graph& g, Rng& rng, int perVertex) {
    std::vector<Node*> v;
    for (auto& kv : g.nodes) v.push_back(kv.second.get());
    const int n = static_cast<int>(v.size());
    if (n < 2) return;
    Joiner edges{g, {}};
    for (int i = 0; i < n; ++i)
        for (int t = 0; t < perVertex; ++t) {
            int j = rng.below(n - 1);
            edges.join(v[i], v[j >= i ? j + 1 : j]);
        }
}

}  // namespace

const char* FamilyName(Family f) {
    switch (f) {
        case Family::Random: return "random";
        case Family::Grid: return "grid";
        case Family::Clustered: return "clustered";
        case Family::RandomFar: return "random-far";
        case Family::ClusteredFar: return "clustered-far";
        case Family::Overlapping: return "overlapping";
        case Family::DenseFar: return "dense-far";
        case Family::OverlapLabels: return "overlap-labels";
    }
    return "random";
}

bool ParseFamily(const std::string& name, Family& out) {
    for (Family f : {Family::Random, Family::Grid, Family::Clustered, Family::RandomFar, Family::ClusteredFar,
                     Family::Overlapping, Family::DenseFar, Family::OverlapLabels})
        if (name == FamilyName(f)) {
            out = f;
            return true;
        }
    return false;
}

static void doubleEdges(Graph& g, Rng& rng, int percent) {
    std::vector<Edge*> first;
    for (auto& kv : g.edges) first.push_back(kv.second.get());
    bool reverse = false;
    for (Edge* e : first)
        if (rng.below(100) < percent) {
            g.AddFileEdge(reverse ? e->b : e->a, reverse ? e->a : e->b);
            reverse = !reverse;
        }
}

// A point in [0, side) squared. The draws are sequenced, y first: the order the families have had
// since they were made (a constructor's arguments have no order of their own, compilers differ).
static Point randomPoint(Rng& rng, int side) {
    const int y = rng.below(side);
    const int x = rng.below(side);
    return Point(x, y);
}

// Mixed sizes come last, so the layout and the edges are those of the uniform family.
static void giveSizes(Graph& g, Rng& rng, int lo, int hi) {
    lo = std::max(1, std::min(lo, hi));
    const double spread = (lo + hi) / 2.0 / std::max(1, g.settings.width);
    for (auto& kv : g.nodes) {
        Node* n = kv.second.get();
        const int w = lo + rng.below(hi - lo + 1), h = lo + rng.below(hi - lo + 1);
        const Point c = g.centre(n);
        const int cx = static_cast<int>(c.x * spread), cy = static_cast<int>(c.y * spread);
        n->x += cx - c.x;
        n->y += cy - c.y;
        g.ResizeV(n, w, h);  // keeps the spread centre
    }
}

std::unique_ptr<Graph> Generate(const GenOptions& o) {
    auto g = std::make_unique<Graph>();
    Rng rng(o.seed);
    if (o.family == Family::DenseFar || o.family == Family::OverlapLabels) {
        if (o.family == Family::DenseFar) MakeDenseFar(*g, rng, std::max(0, o.vertices), o.edgeRatio);
        else MakeOverlapLabels(*g, rng, std::max(0, o.vertices), o.edgeRatio);
        if (o.doubledPercent > 0) doubleEdges(*g, rng, o.doubledPercent);
        return g;
    }
    const int n = std::max(0, o.vertices);
    const int w = g->settings.width, h = g->settings.height;
    switch (o.family) {
        case Family::Random:
        case Family::RandomFar: {
            // Sparse enough that most vertices stand alone; rectangles never overlap.
            const int side = static_cast<int>(std::sqrt(static_cast<double>(std::max(n, 1))) * 1600) + 1000;
            std::vector<Point> placed;
            for (int i = 0; i < n; ++i) {
                for (int attempt = 0; attempt < 1000; ++attempt) {
                    const Point p = randomPoint(rng, side);
                    bool overlaps = std::any_of(placed.begin(), placed.end(), [&](const Point& q) {
                        return std::abs(p.x - q.x) < w && std::abs(p.y - q.y) < h;
                    });
                    if (overlaps && attempt < 999) continue;
                    placed.push_back(p);
                    g->AddVAt(p.x, p.y);
                    break;
                }
            }
            break;
        }
        case Family::Grid: {
            const int cols = std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n)))));
            for (int i = 0; i < n; ++i) g->AddVAt((i % cols) * 900, (i / cols) * 900);
            break;
        }
        case Family::Clustered:
        case Family::ClusteredFar: {
            // Groups of 2 to 5 vertices whose grown rectangles touch, groups far apart.
            const int cols = std::max(1, static_cast<int>(std::ceil(std::sqrt(n / 3.0))));
            int made = 0, group = 0;
            while (made < n) {
                int size = std::min(n - made, 2 + rng.below(4));
                int gx = (group % cols) * 2600 + rng.below(200), gy = (group / cols) * 2600 + rng.below(200);
                for (int k = 0; k < size; ++k) {
                    int dx = (k % 3) * 420 + rng.below(60), dy = (k / 3) * 420 + rng.below(60);
                    g->AddVAt(gx + dx, gy + dy);
                }
                made += size;
                ++group;
            }
            break;
        }
        case Family::Overlapping: {
            // As random but without keeping the rectangles apart, and every eighth vertex put on one
            // placed before it, shifted by less than a vertex size (its centre sometimes inside the
            // other): about a third of the vertices overlap another.
            const int side = static_cast<int>(std::sqrt(static_cast<double>(std::max(n, 1))) * 1000) + 1000;
            std::vector<Point> placed;
            for (int i = 0; i < n; ++i) {
                Point p = randomPoint(rng, side);
                if (i % 8 == 7) {
                    const Point& q = placed[static_cast<size_t>(rng.below(i))];
                    const int dy = rng.below(2 * h - 1) - (h - 1);  // y first, as randomPoint
                    const int dx = rng.below(2 * w - 1) - (w - 1);
                    p = Point(q.x + dx, q.y + dy);
                }
                placed.push_back(p);
                g->AddVAt(p.x, p.y);
            }
            break;
        }
        case Family::DenseFar:
        case Family::OverlapLabels: break;  // made above
    }
    if (o.family == Family::RandomFar || o.family == Family::ClusteredFar)
        addFarEdges(*g, rng, o.edgesPerVertex);
    else
        addNeighbourEdges(*g, rng, o.edgesPerVertex);
    if (o.doubledPercent > 0) doubleEdges(*g, rng, o.doubledPercent);
    if (o.maxSize > 0) giveSizes(*g, rng, o.minSize, o.maxSize);
    return g;
}

}  // namespace kelvara
