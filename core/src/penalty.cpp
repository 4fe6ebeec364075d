// Penalties: finished edges, candidate routes, crossing records and the quality score.
#include <algorithm>
#include <cmath>

#include "crossing_record.h"
#include "kelvara/graph.h"
#include "routed_grid.h"
#include "segment_lines.h"

namespace kelvara {

namespace {
constexpr double kPi = 3.14159265358979323846;

// Length over reference distance. When the reference is 0 (both ends on one centre) the
// reference counts as one unit, so a route of length 0 scores 1 like a straight edge.
float lengthTerm(float length, float reference) {
    if (reference == 0.0f) return length == 0.0f ? 1.0f : length;
    return length / reference;
}

long long cellKey(long long cx, long long cy) {
    unsigned long long hi = static_cast<unsigned long long>(cx) << 32;  // unsigned: negative cells shift too
    return static_cast<long long>(hi ^ (static_cast<unsigned long long>(cy) & 0xffffffffULL));
}

// sum + term with the addition in double and one rounding to float, as every penalty sum is formed.
inline float addRounded(float sum, double term) { return static_cast<float>(static_cast<double>(sum) + term); }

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
                Z = addRounded(Z, kPi / u);
            }
            Z /= static_cast<float>(pts.size() - 2);
        }
    }
    float L = pts.size() >= 2 ? lengthTerm(length, Dist(pts.front().point, pts.back().point)) : 1.0f;
    float U = 0.0f;
    if (!e->ups.empty()) {
        for (const auto& up : e->ups) U = addRounded(U, (kPi / 2) / up->uhol);
        U /= static_cast<float>(e->ups.size());
    }
    e->penality = combine(settings, L, U, Z, e->rr);
    return e;
}

Graph::ChainSegment Graph::chainSegment(const VPoint* c, const Edge* e, bool indexed, bool withCrossings) const {
    ChainSegment s;
    const VPoint* P = c->prev;
    if (withCrossings)
        crossingsAhead(e, indexed, routed_.size(), c->point, P->point,
                       [&](Edge*, Point, float theta) { s.crossings.push_back((kPi / 2) / theta); });
    s.length = Dist(c->point, P->point);
    s.bendAtPrev = kPi / ComputeU(c->point, P->point, P->prev ? P->prev->point : centre(e->a));
    return s;
}

void Graph::scoreChain(VPoint* p, const Edge* e, float pen, const std::vector<const ChainSegment*>& segs,
                       bool withCrossings) const {
    Point A = centre(e->a), B = centre(e->b);
    // Crossings of the chain's own segments with the edges routed ahead of e, newest segment first.
    float crossSum = 0.0f;
    size_t crossings = 0;
    for (const ChainSegment* s : segs) {
        if (!withCrossings) break;
        for (double term : s->crossings) crossSum = addRounded(crossSum, term);
        crossings += s->crossings.size();
    }
    float U = crossings ? crossSum / static_cast<float>(crossings) : 0.0f;

    float length = Dist(p->point, B) + pen;
    const VPoint* lastInChain = p;
    for (const ChainSegment* s : segs) {
        length += s->length;
        lastInChain = lastInChain->prev;
    }
    length += Dist(lastInChain->point, A);
    float L = lengthTerm(length, Dist(A, B));

    // The bend at p looks toward B; every other element's bend was formed with its segment.
    float bends = addRounded(0.0f, kPi / ComputeU(B, p->point, p->prev ? p->prev->point : A));
    for (const ChainSegment* s : segs) bends = addRounded(bends, s->bendAtPrev);
    float Z = bends / static_cast<float>(segs.size() + 1);
    p->penality = combine(settings, L, U, Z, e->rr);
}

VPoint* Graph::UpdatePenality(VPoint* p, const Edge* e, float pen) const {
    const bool indexed = !plain && routing_ == e;  // routed_ then holds exactly the edges ahead of e
    std::vector<ChainSegment> own;
    for (const VPoint* c = p; c->prev; c = c->prev) own.push_back(chainSegment(c, e, indexed));
    std::vector<const ChainSegment*> segs;
    for (const ChainSegment& s : own) segs.push_back(&s);
    scoreChain(p, e, pen, segs);
    return p;
}

float Graph::Quality() const {
    if (edges.empty()) return 0.0f;
    float sum = 0.0f;
    for (const auto& kv : edges) sum += kv.second->penality;
    return sum / static_cast<float>(edges.size());
}

void Graph::noteRouted(Edge* e) {
    const uint32_t rank = static_cast<uint32_t>(routed_.size());
    routed_.push_back(e);
    if (e->points.size() < 2) return;
    auto s = e->points.begin();
    for (auto t = std::next(s); t != e->points.end(); ++s, ++t) {
        const uint32_t id = static_cast<uint32_t>(routedSegs_.size());
        routedSegs_.push_back(RoutedSegment{rank, s->point, t->point});
        routedStamp_.push_back(0);
        const GridBand band = filedBand(s->point, t->point);
        cellsAlong(band, routedCell_, [&](long long cx, long long cy) { routedCells_[cellKey(cx, cy)].push_back(id); });
    }
}

void Graph::resetRouted() {
    routed_.clear();
    routedSegs_.clear();
    routedCells_.clear();
    routedStamp_.clear();
    routedQuery_ = 0;
    // Cells one vertex clearance wide: long segments are filed along their line, not by box.
    routedCell_ = std::max<long long>(256, std::abs(settings.width) + 2LL * std::abs(settings.okrajE));
}

bool Graph::routedNear(Point u, Point v, size_t limit, std::vector<uint32_t>& out) const {
    out.clear();
    const GridBand band = queryBand(u, v);
    if (band.everything) return false;
    if (++routedQuery_ == 0) {
        std::fill(routedStamp_.begin(), routedStamp_.end(), 0);
        routedQuery_ = 1;
    }
    cellsAlong(band, routedCell_, [&](long long cx, long long cy) {
        auto it = routedCells_.find(cellKey(cx, cy));
        if (it == routedCells_.end()) return;
        for (uint32_t id : it->second) {
            if (routedStamp_[id] == routedQuery_) continue;
            routedStamp_[id] = routedQuery_;
            const RoutedSegment& rs = routedSegs_[id];
            if (rs.rank < limit && boxesMeet(u, v, rs.s, rs.t)) out.push_back(id);
        }
    });
    std::sort(out.begin(), out.end());  // routing order, then polyline order, as the plain loop visits them
    return true;
}

void Graph::crossingsAhead(const Edge* e, bool indexed, size_t limit, Point u, Point v,
                           const std::function<void(Edge*, Point, float)>& found) const {
    const Line uv = MakeLine(u, v);
    auto test = [&](Edge* f, Point s, Point t) {
        if (!plain && !boxesMeet(u, v, s, t)) return;
        Point X = plain ? Intersectp(u, v, s, t) : IntersectpOnLine(uv, u, v, s, t);
        if (X.x < 0) return;
        found(f, X, crossingAngle(u, X, s, t));
    };
    if (indexed) {
        if (routedNear(u, v, limit, near_)) {
            for (uint32_t id : near_) test(routed_[routedSegs_[id].rank], routedSegs_[id].s, routedSegs_[id].t);
        } else {
            for (const RoutedSegment& rs : routedSegs_)
                if (rs.rank < limit) test(routed_[rs.rank], rs.s, rs.t);
        }
        return;
    }
    for (Edge* f : sortedEdges) {
        if (f->id == e->id) break;
        if (f->points.size() < 2) continue;
        auto s = f->points.begin();
        for (auto t = std::next(s); t != f->points.end(); ++s, ++t) test(f, s->point, t->point);
    }
}

void Graph::RecordCrossings(Edge* E) {
    if (E->points.size() < 2) return;
    // Within a pass E was noted last; the edges ahead of it are the ones noted before.
    const bool indexed = !plain && !routed_.empty() && routed_.back() == E;
    auto u = E->points.begin();
    for (auto v = std::next(u); v != E->points.end(); ++u, ++v)
        crossingsAhead(E, indexed, routed_.size() - (indexed ? 1 : 0), u->point, v->point,
                       [&](Edge* F, Point X, float angle) { addCrossingRecord(recordBlocks_, maxupid, E, F, X, angle); });
}

}  // namespace kelvara
