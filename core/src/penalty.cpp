// Penalties: finished edges, candidate routes, crossing records and the quality score.
#include <algorithm>
#include <cmath>

#include "kelvara/graph.h"

namespace kelvara {

namespace {
constexpr double kPi = 3.14159265358979323846;

// Length over reference distance. When the reference is 0 (both ends on one centre) the
// reference counts as one unit, so a route of length 0 scores 1 like a straight edge.
float lengthTerm(float length, float reference) {
    if (reference == 0.0f) return length == 0.0f ? 1.0f : length;
    return length / reference;
}

// Intersectp reports a crossing only inside both segments' boxes widened by 15; segments whose
// widened boxes do not meet are skipped without changing any result.
inline bool boxesMeet(Point a, Point b, Point c, Point d) {
    const long long w = 15;
    auto lo = [](int u, int v) { return static_cast<long long>(u < v ? u : v); };
    auto hi = [](int u, int v) { return static_cast<long long>(u < v ? v : u); };
    return lo(a.x, b.x) - w <= hi(c.x, d.x) + w && lo(c.x, d.x) - w <= hi(a.x, b.x) + w &&
           lo(a.y, b.y) - w <= hi(c.y, d.y) + w && lo(c.y, d.y) - w <= hi(a.y, b.y) + w;
}

// The routed box of f, when this pass has noted f's polyline; null otherwise.
float combine(const Sett& s, float L, float U, float Z, int rr) {
    double sum = static_cast<double>(s.Kd) * L + static_cast<double>(s.Ku) * U + static_cast<double>(s.Kz) * Z +
                 static_cast<double>(s.Ke) * rr;
    return static_cast<float>(sum / 3.0);
}
}  // namespace

Edge* Graph::UpdatePenality(Edge* e) const {
    float length = 0.0f;
    float Z = 0.0f;
    const auto& pts = e->points;
    if (pts.size() >= 2) {
        auto prev = pts.begin();
        for (auto it = std::next(pts.begin()); it != pts.end(); ++it) {
            length += Dist(prev->point, it->point);
            prev = it;
        }
        if (pts.size() > 2) {
            auto last = std::prev(pts.end());
            for (auto it = std::next(pts.begin()); it != last; ++it) {
                float u = ComputeU(std::prev(it)->point, it->point, std::next(it)->point);
                Z += static_cast<float>(kPi / u);
            }
            Z /= static_cast<float>(pts.size() - 2);
        }
    }
    float L = pts.size() >= 2 ? lengthTerm(length, Dist(pts.front().point, pts.back().point)) : 1.0f;
    float U = 0.0f;
    if (!e->ups.empty()) {
        for (const auto& up : e->ups) U += static_cast<float>((kPi / 2) / up->uhol);
        U /= static_cast<float>(e->ups.size());
    }
    e->penality = combine(settings, L, U, Z, e->rr);
    return e;
}

VPoint* Graph::UpdatePenality(VPoint* p, const Edge* e, float pen) const {
    Point A = centre(e->a), B = centre(e->b);
    // Crossings of the chain's own segments with the edges routed ahead of e.
    float crossSum = 0.0f;
    int crossings = 0;
    for (const VPoint* c = p; c->prev; c = c->prev) {
        Point cp = c->point, dp = c->prev->point;
        const long long w = 30;  // 15 around each of the two segments
        const long long sx0 = std::min(cp.x, dp.x) - w, sx1 = std::max(cp.x, dp.x) + w;
        const long long sy0 = std::min(cp.y, dp.y) - w, sy1 = std::max(cp.y, dp.y) + w;
        size_t rank = 0;
        for (const Edge* f : sortedEdges) {
            if (f->id == e->id) break;
            size_t r = rank++;
            if (!plain && r < routed_.size() && routed_[r].edge == f) {
                const RoutedBox& b = routed_[r];
                if (b.x1 < sx0 || sx1 < b.x0 || b.y1 < sy0 || sy1 < b.y0) continue;  // no segment can be near
            }
            if (f->points.size() < 2) continue;
            auto s = f->points.begin();
            for (auto t = std::next(s); t != f->points.end(); ++s, ++t) {
                if (!plain && !boxesMeet(cp, dp, s->point, t->point)) continue;
                Point X = Intersectp(cp, dp, s->point, t->point);
                if (X.x < 0) continue;
                float u1 = ComputeU(cp, X, s->point), u2 = ComputeU(cp, X, t->point);
                float theta = u1 < u2 ? u1 : u2;
                crossSum += static_cast<float>((kPi / 2) / theta);
                ++crossings;
            }
        }
    }
    float U = crossings ? crossSum / static_cast<float>(crossings) : 0.0f;

    float length = Dist(p->point, B) + pen;
    const VPoint* lastInChain = p;
    for (const VPoint* c = p; c->prev; c = c->prev) {
        length += Dist(c->point, c->prev->point);
        lastInChain = c->prev;
    }
    length += Dist(lastInChain->point, A);
    float L = lengthTerm(length, Dist(A, B));

    float bends = 0.0f;
    int count = 0;
    Point towardB = B;
    for (const VPoint* c = p; c; c = c->prev) {
        Point towardA = c->prev ? c->prev->point : A;
        bends += static_cast<float>(kPi / ComputeU(towardB, c->point, towardA));
        ++count;
        towardB = c->point;
    }
    float Z = bends / static_cast<float>(count);
    p->penality = combine(settings, L, U, Z, e->rr);
    return p;
}

float Graph::Quality() const {
    if (edges.empty()) return 0.0f;
    float sum = 0.0f;
    for (const auto& kv : edges) sum += kv.second->penality;
    return sum / static_cast<float>(edges.size());
}

void Graph::noteRouted(const Edge* e) {
    RoutedBox b{e, 0, 0, 0, 0};
    bool first = true;
    for (const VPoint& p : e->points) {
        if (first) {
            b.x0 = b.x1 = p.point.x;
            b.y0 = b.y1 = p.point.y;
            first = false;
        }
        b.x0 = std::min<long long>(b.x0, p.point.x), b.x1 = std::max<long long>(b.x1, p.point.x);
        b.y0 = std::min<long long>(b.y0, p.point.y), b.y1 = std::max<long long>(b.y1, p.point.y);
    }
    routed_.push_back(b);
}

void Graph::RecordCrossings(Edge* E) {
    if (E->points.size() < 2) return;
    auto u = E->points.begin();
    for (auto v = std::next(u); v != E->points.end(); ++u, ++v) {
        const long long w = 30;  // 15 around each of the two segments
        const long long sx0 = std::min(u->point.x, v->point.x) - w, sx1 = std::max(u->point.x, v->point.x) + w;
        const long long sy0 = std::min(u->point.y, v->point.y) - w, sy1 = std::max(u->point.y, v->point.y) + w;
        size_t rank = 0;
        for (Edge* F : sortedEdges) {
            if (F == E) break;
            size_t r = rank++;
            if (!plain && r < routed_.size() && routed_[r].edge == F) {
                const RoutedBox& b = routed_[r];
                if (b.x1 < sx0 || sx1 < b.x0 || b.y1 < sy0 || sy1 < b.y0) continue;
            }
            if (F->points.size() < 2) continue;
            auto s = F->points.begin();
            for (auto t = std::next(s); t != F->points.end(); ++s, ++t) {
                if (!plain && !boxesMeet(u->point, v->point, s->point, t->point)) continue;
                Point X = Intersectp(u->point, v->point, s->point, t->point);
                if (X.x < 0) continue;
                float u1 = ComputeU(u->point, X, s->point), u2 = ComputeU(u->point, X, t->point);
                auto rec = std::make_shared<UpPoint>();
                rec->id = maxupid++;
                rec->point = X;
                rec->e1 = E;
                rec->e2 = F;
                rec->uhol = u1 > u2 ? u2 : u1;
                E->ups.push_back(rec);
                F->ups.push_back(rec);
            }
        }
    }
}

}  // namespace kelvara
