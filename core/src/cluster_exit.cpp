// Leaving a cluster: feet of an end point on the border, exit boards and exit points (OutOfZhluk).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "kelvara/graph.h"
#include "numeric.h"

namespace kelvara {

namespace {

struct Segment {
    Point W, P;
};

// Border segments in the order Pn-1->P0, P0->P1, ..., Pn-2->Pn-1.
std::vector<Segment> borderSegments(const Zhluk* z) {
    std::vector<Point> pts(z->OkrajKonvex.begin(), z->OkrajKonvex.end());
    std::vector<Segment> segs;
    const size_t n = pts.size();
    if (n == 0) return segs;
    segs.push_back({pts[n - 1], pts[0]});
    for (size_t i = 0; i + 1 < n; ++i) segs.push_back({pts[i], pts[i + 1]});
    return segs;
}

inline bool strictlyBetween(long long v, long long a, long long b) { return a < b ? (a < v && v < b) : (b < v && v < a); }

// The foot of E on segment W->P by the segment's slope class; `slope` receives the slope that an
// exit board at the foot passes on (a vertical segment passes its x, as the hull sides do).
bool foot(Point E, const Segment& s, Point& f, float& slope) {
    const Point W = s.W, P = s.P;
    Line l = Graph::MakeLine(W, P);
    bool steep = l.vertical || l.k > 50 || l.k < -50;
    slope = l.vertical ? static_cast<float>(l.vx) : l.k;
    if (steep) {
        f.y = E.y;
        f.x = std::llabs(static_cast<long long>(E.y) - P.y) < std::llabs(static_cast<long long>(E.y) - W.y) ? P.x : W.x;
        return strictlyBetween(f.y, W.y, P.y);
    }
    if (static_cast<double>(l.k) > -0.08 && static_cast<double>(l.k) < 0.08) {
        f.x = E.x;
        f.y = std::llabs(static_cast<long long>(E.x) - P.x) < std::llabs(static_cast<long long>(E.x) - W.x) ? P.y : W.y;
        return strictlyBetween(f.x, W.x, P.x);
    }
    float k = l.k;
    float kk = static_cast<float>(-1.0 / static_cast<double>(k));
    float qq = Graph::Posun(kk, E);
    double num = (static_cast<double>(E.y) - static_cast<double>(kk) * E.x) -
                 (static_cast<double>(W.y) - static_cast<double>(k) * W.x);
    if (!TruncToInt(num / (static_cast<double>(k) - static_cast<double>(kk)), f.x)) return false;
    if (!TruncToInt(static_cast<double>(f.x) * kk + qq, f.y)) return false;
    return strictlyBetween(f.x, W.x, P.x) && strictlyBetween(f.y, W.y, P.y);
}

bool near(const Nastenka* b, Point f, int outmargin) {
    return std::llabs(static_cast<long long>(b->first.x) - f.x) < outmargin &&
           std::llabs(static_cast<long long>(b->first.y) - f.y) < outmargin;
}

}  // namespace

void Graph::OutOfZhluk(Zhluk* z, const VPoint* a, Node* /*n*/) {
    for (const Segment& s : borderSegments(z)) {
        Point f;
        float k;
        if (!foot(a->point, s, f, k)) continue;
        bool anyNear = std::any_of(z->nastenky.begin(), z->nastenky.end(),
                                   [&](const auto& kv) { return near(kv.second.get(), f, settings.outmargin); });
        if (anyNear) continue;
        VPoint hp;
        hp.point = f;
        hp.medzera = FindOkrajPoint(f, k, k, z->centroid, s.W, s.P).medzera;
        Nastenka::create(z, static_cast<int>(z->nastenky.size()), hp);
    }
}

std::vector<VPoint> Graph::OutOfZhluk(Zhluk* z, VPoint* a, const VPoint* b, const Node* n, Edge* e) {
    std::vector<VPoint> result, fallback;
    for (const Segment& s : borderSegments(z)) {
        Point f;
        float k;
        if (!foot(a->point, s, f, k)) continue;
        bool free = true;
        for (const Node* m : z->NDnodes)
            if (m->id != n->id && Intersectbez(a->point, f, m)) {
                free = false;
                break;
            }
        VPoint exit;
        exit.point = f;
        exit.z = z;
        exit.NastenkaId = -1;
        exit.prev = a;
        exit.penality = Dist(a->point, f);
        // Listed once per near board, as the same point: every copy carries the last board's id.
        int copies = 0;
        for (const auto& kv : z->nastenky)
            if (near(kv.second.get(), f, settings.outmargin)) {
                exit.NastenkaId = kv.second->id;
                ++copies;
            }
        for (int i = 0; i < copies; ++i) {
            if (free) result.push_back(exit);
            fallback.push_back(exit);
        }
    }
    if (result.empty()) {
        e->rr++;
        result = fallback;
    }
    std::stable_sort(result.begin(), result.end(), compare_dist(b));
    return result;
}

}  // namespace kelvara
