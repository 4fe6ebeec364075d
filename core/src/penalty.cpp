// Penalties: finished edges, candidate routes, crossing records and the quality score.
#include <algorithm>
#include <cmath>
#include <limits>

#include "chain_bound.h"
#include "crossing_record.h"
#include "workers.h"
#include "kelvara/graph.h"
#include "routed_grid.h"
#include "segment_lines.h"

namespace kelvara {

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr uint32_t kRowSegments = 32;  // routed segments tried in a row rather than through the grid

// Length over reference distance. When the reference is 0 (both ends on one centre) the
// reference counts as one unit, so a route of length 0 scores 1 like a straight edge.
float lengthTerm(float length, float reference) {
    if (reference == 0.0f) return length == 0.0f ? 1.0f : length;
    return length / reference;
}

// sum + term with the addition in double and one rounding to float, as every penalty sum is formed.
inline float addRounded(float sum, double term) { return static_cast<float>(static_cast<double>(sum) + term); }

float combine(const Sett& s, float L, float U, float Z, int rr) {
    double sum = static_cast<double>(s.Kd) * L + static_cast<double>(s.Ku) * U + static_cast<double>(s.Kz) * Z +
                 static_cast<double>(s.Ke) * rr;
    return static_cast<float>(sum / 3.0);
}
}  // namespace

// The length and bend terms of e's route (L, Z), as its penalty forms them.
static void routeTerms(const Edge* e, float& L, float& Z) {
    float length = 0.0f;
    Z = 0.0f;
    const auto& pts = e->points;
    if (pts.size() >= 2) {
        auto prev = pts.begin();
        for (auto it = std::next(pts.begin()); it != pts.end(); ++it) {
            length += Graph::Dist(prev->point, it->point);
            prev = it;
        }
        if (pts.size() > 2) {
            auto last = std::prev(pts.end());
            for (auto it = std::next(pts.begin()); it != last; ++it) {
                float u = Graph::ComputeU(std::prev(it)->point, it->point, std::next(it)->point);
                Z = addRounded(Z, kPi / u);
            }
            Z /= static_cast<float>(pts.size() - 2);
        }
    }
    L = pts.size() >= 2 ? lengthTerm(length, Graph::Dist(pts.front().point, pts.back().point)) : 1.0f;
}

Edge* Graph::UpdatePenality(Edge* e) const {
    float L, Z;
    routeTerms(e, L, Z);
    float U = 0.0f;
    if (!e->ups.empty()) {
        for (const UpRef up : e->ups) U = addRounded(U, (kPi / 2) / up.angle());
        U /= static_cast<float>(e->ups.size());
    }
    e->penality = combine(settings, L, U, Z, e->rr);
    return e;
}

float Graph::RoutePenality(const Edge* e) const {
    float L, Z;
    routeTerms(e, L, Z);
    return combine(settings, L, 0.0f, Z, e->rr);
}

Graph::ChainSegment Graph::chainSegment(const VPoint* c, const Edge* e, bool indexed, bool withCrossings,
                                        long slot) const {
    ChainSegment s;
    const VPoint* P = c->prev;
    if (withCrossings && indexed && slot >= 0) s.shared = crossingTerms(static_cast<size_t>(slot), c->point, P->point);
    if (withCrossings && !s.shared)
        crossingsAhead(e, indexed, 0, routed_.size(), c->point, P->point,
                       [&](Edge*, Point, float theta) { s.own.push_back(theta); });
    s.length = Dist(c->point, P->point);
    s.bendAtPrev = kPi / ComputeU(c->point, P->point, P->prev ? P->prev->point : centre(e->a));
    s.bendAtHead = kPi / ComputeU(centre(e->b), c->point, P->point);
    return s;
}

void Graph::scoreChain(VPoint* p, const Edge* e, float pen, const std::vector<const ChainSegment*>& segs,
                       bool withCrossings) const {
    Point A = centre(e->a), B = centre(e->b);
    // Crossings of the chain's own segments with the edges routed ahead of e, newest segment first.
    float crossSum = 0.0f;
    size_t crossings = 0;
    for (const ChainSegment* s : segs) {
        const std::vector<float>& angles = s->crossings();
        crossings += angles.size();  // without crossings: the segments' whose crossings are known
        if (!withCrossings) continue;
        for (float angle : angles) crossSum = addRounded(crossSum, (kPi / 2) / angle);
    }
    float U = crossings ? crossSum / static_cast<float>(crossings) : 0.0f;
    if (!withCrossings) {
        // A bound of U: every term is (pi/2) / an angle of at most float(pi), so at least
        // 0.49999998, and n float additions lose less than n * 2^-24 of the sum; with a crossing
        // known in the chain and fewer than 80 000 crossings in all, U is above 0.49. The
        // unknown crossings are those of the newest segment with the routed segments of a pass.
        const bool counted = !plain && routing_ == e;
        U = counted && crossings && crossings + routedSegs_.size() < 80000 ? 0.49f : 0.0f;
    }

    float length = Dist(p->point, B) + pen;
    const VPoint* lastInChain = p;
    for (const ChainSegment* s : segs) {
        length += s->length;
        lastInChain = lastInChain->prev;
    }
    length += Dist(lastInChain->point, A);
    float L = lengthTerm(length, Dist(A, B));

    // The bend at p looks toward B; every other element's bend was formed with its segment.
    float bends = addRounded(0.0f, segs.empty() ? kPi / ComputeU(B, p->point, A) : segs.front()->bendAtHead);
    for (const ChainSegment* s : segs) bends = addRounded(bends, s->bendAtPrev);
    float Z = bends / static_cast<float>(segs.size() + 1);
    p->penality = combine(settings, L, U, Z, e->rr);
}

float scoreBelow(const Sett& s, const ChainSums& sums, float reference, float U, int rr) {
    // A float sum of k positive terms, one rounding each, loses less than k units of 2^-24 of the
    // true sum. Twice that, taken off the sums formed in double, keeps them below the float sums,
    // the rounding to float included. The length term is 1 or more when the reference is 0.
    auto shaved = [](double sum, size_t terms) {
        return static_cast<float>(sum * (1.0 - 2.0 * static_cast<double>(terms + 1) * std::ldexp(1.0, -24)));
    };
    const float L = reference == 0.0f ? 0.0f : shaved(sums.length, sums.lengthTerms) / reference;
    const float Z = shaved(sums.bends, sums.bendTerms) / static_cast<float>(sums.bendTerms);
    return combine(s, L, U, Z, rr);
}

void Graph::boundFromTotals(VPoint* c, ChainSegment& head, const Edge* e, long slot, const ChainTotals& chain) {
    head = chainSegment(c, e, routing_ == e, false, slot);
    ChainSums sums;
    sums.length = static_cast<double>(Dist(c->point, centre(e->b))) + head.length + chain.length + chain.rootToStart;
    sums.lengthTerms = chain.segments + 3;
    sums.bends = head.bendAtHead + head.bendAtPrev + chain.bends;
    sums.bendTerms = chain.segments + 2;
    // As scoreChain bounds the crossing term: the new segment's crossings are among the pass's routed segments.
    const bool counted = routing_ == e && chain.crossings && chain.crossings + routedSegs_.size() < 80000;
    c->penality = scoreBelow(settings, sums, Dist(centre(e->a), centre(e->b)), counted ? 0.49f : 0.0f, e->rr);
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

void Graph::penaltiesAndLoops() {
    // Each penalty reads only its own edge's route and records, so the pass's workers share them.
    const std::vector<Edge*> order(sortedEdges.begin(), sortedEdges.end());
    forEachOnWorkers(order.size(), workerCount(threads), [&](size_t i, unsigned) { UpdatePenality(order[i]); });
    PlaceLoops();
}

float Graph::Quality() const {
    if (edges.empty()) return 0.0f;
    float sum = 0.0f;
    for (const auto& kv : edges) sum += kv.second->penality;
    return sum / static_cast<float>(edges.size());
}

const std::vector<float>* Graph::crossingTerms(size_t slot, Point u, Point v) const {
    if (slot >= segmentTerms_.size()) segmentTerms_.resize(slot + 1);
    if (!segmentTerms_[slot]) {
        segmentTerms_[slot] = std::make_unique<SegmentTerms>();
        segmentTermsBytes_ += kSlotBytes;
    } else if (newestTerms_ != slot) {
        unlinkTerms(slot);
    }
    if (newestTerms_ != slot) linkNewestTerms(slot);
    SegmentTerms& c = *segmentTerms_[slot];
    if (c.u != u || c.v != v || c.upTo > routed_.size()) {  // another segment over this sight line
        if (c.upTo == routed_.size() && c.upTo > 0) return nullptr;  // made for this edge: may be in use
        c.u = u, c.v = v, c.upTo = 0;
        c.angles.clear();
    }
    if (c.upTo < routed_.size()) {
        const size_t had = c.angles.capacity();
        // The new angles are gathered first, so the kept list grows once, to its size.
        anglesScratch_.clear();
        crossingsAhead(nullptr, true, c.upTo, routed_.size(), u, v,
                       [&](Edge*, Point, float theta) { anglesScratch_.push_back(theta); });
        c.angles.insert(c.angles.end(), anglesScratch_.begin(), anglesScratch_.end());
        c.upTo = routed_.size();
        segmentTermsBytes_ += (c.angles.capacity() - had) * sizeof(float);
    }
    return &c.angles;
}

void Graph::unlinkTerms(size_t slot) const {
    SegmentTerms& t = *segmentTerms_[slot];
    (t.older == kNoSlot ? oldestTerms_ : segmentTerms_[t.older]->newer) = t.newer;
    (t.newer == kNoSlot ? newestTerms_ : segmentTerms_[t.newer]->older) = t.older;
    t.older = t.newer = kNoSlot;
}

void Graph::linkNewestTerms(size_t slot) const {
    SegmentTerms& t = *segmentTerms_[slot];
    t.older = newestTerms_;
    (newestTerms_ == kNoSlot ? oldestTerms_ : segmentTerms_[newestTerms_]->newer) = slot;
    newestTerms_ = slot;
}

void Graph::trimSegmentTerms() {
    // A sight line asked for by the last edges is likely asked for by the next ones.
    constexpr size_t kBudget = size_t(128) << 20;
    if (segmentTermsBytes_ <= kBudget) return;
    while (segmentTermsBytes_ > kBudget / 8 * 7 && oldestTerms_ != kNoSlot) {
        const size_t slot = oldestTerms_;
        unlinkTerms(slot);
        segmentTermsBytes_ -= kSlotBytes + segmentTerms_[slot]->angles.capacity() * sizeof(float);
        segmentTerms_[slot].reset();
    }
}

void Graph::noteRouted(Edge* e) {
    const uint32_t rank = static_cast<uint32_t>(routed_.size());
    routed_.push_back(e);
    auto s = e->points.begin();
    for (auto t = s == e->points.end() ? s : std::next(s); t != e->points.end(); ++s, ++t) {
        const uint32_t id = static_cast<uint32_t>(routedSegs_.size());
        routedSegs_.push_back(RoutedSegment{rank, s->point, t->point, MakeLine(s->point, t->point)});
        if (routedSegs_.size() > 64 * routedScratch_.seen.size()) routedScratch_.seen.push_back(0);
        const GridBand band = filedBand(s->point, t->point);
        const CellEntry entry{id, std::min(s->point.x, t->point.x), std::min(s->point.y, t->point.y),
                              std::max(s->point.x, t->point.x), std::max(s->point.y, t->point.y)};
        cellsAlong(band, routedCell_, [&](long long cx, long long cy) { routedCells_[routedCellAt(cx, cy)].push_back(entry); });
    }
    routedFirstSeg_.push_back(static_cast<uint32_t>(routedSegs_.size()));
}

void Graph::resetRouted() {
    routed_.clear();
    routedSegs_.clear();
    routedScratch_.seen.clear();
    routedFirstSeg_.assign(1, 0);
    segmentTerms_.clear();
    oldestTerms_ = newestTerms_ = kNoSlot;
    segmentTermsBytes_ = 0;
    // Cells one vertex clearance wide: long segments are filed along their line, not by box.
    routedCell_ = std::max<long long>(256, widestVertex() + 2LL * std::abs(settings.okrajE));
    // The grid spans the vertices' box and a few cells around it (boards and cluster exits lie
    // near their vertices); at most 1024 cells a side, larger cells beyond that.
    long long x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool any = false;
    for (const auto& kv : nodes) {
        const long long x = kv.second->x, y = kv.second->y;
        x0 = any ? std::min(x0, x) : x, y0 = any ? std::min(y0, y) : y;
        x1 = any ? std::max(x1, x) : x, y1 = any ? std::max(y1, y) : y;
        any = true;
    }
    const long long margin = 4 * routedCell_ + widestVertex() + tallestVertex();
    x0 -= margin, y0 -= margin, x1 += margin, y1 += margin;
    routedCell_ = std::max(routedCell_, std::max(x1 - x0, y1 - y0) / 1024 + 1);
    routedX0_ = x0 / routedCell_ - 1, routedY0_ = y0 / routedCell_ - 1;
    routedNx_ = x1 / routedCell_ + 2 - routedX0_, routedNy_ = y1 / routedCell_ + 2 - routedY0_;
    routedCells_.assign(static_cast<size_t>(routedNx_ * routedNy_), {});
}

size_t Graph::routedCellAt(long long cx, long long cy) const {
    cx = std::clamp(cx - routedX0_, 0LL, routedNx_ - 1);
    cy = std::clamp(cy - routedY0_, 0LL, routedNy_ - 1);
    return static_cast<size_t>(cy * routedNx_ + cx);
}

bool Graph::routedNear(Point u, Point v, const Line& uv, size_t first, size_t limit, RoutedScratch& scratch) const {
    std::vector<uint32_t>& out = scratch.near;
    std::vector<uint64_t>& seen = scratch.seen;
    std::vector<const std::vector<CellEntry>*>& cells = scratch.cells;
    out.clear();
    const GridBand band = queryBand(u, v, uv);
    if (band.everything) return false;
    const uint32_t lo = routedFirstSeg_[first], hi = routedFirstSeg_[limit];
    // boxesMeet(u, v, s, t) with the query's box widened by 15 on both sides.
    const long long qx0 = std::min(u.x, v.x) - 30LL, qx1 = std::max(u.x, v.x) + 30LL;
    const long long qy0 = std::min(u.y, v.y) - 30LL, qy1 = std::max(u.y, v.y) + 30LL;
    uint32_t seenLo = std::numeric_limits<uint32_t>::max(), seenHi = 0;
    // The cells are named first and their lists asked for from memory together, so the walk does
    // not wait for one cell's list after the other.
    cells.clear();
    cellsAlong(band, routedCell_, [&](long long cx, long long cy) {
        const std::vector<CellEntry>* cell = &routedCells_[routedCellAt(cx, cy)];
        __builtin_prefetch(cell);
        cells.push_back(cell);
    });
    for (const std::vector<CellEntry>* cell : cells) __builtin_prefetch(cell->data());
    for (const std::vector<CellEntry>* listed : cells) {
        // A cell lists its segments by ascending id, so the wanted ranks are one run of it.
        const std::vector<CellEntry>& cell = *listed;
        auto from = lo ? std::lower_bound(cell.begin(), cell.end(), lo,
                                          [](const CellEntry& c, uint32_t id) { return c.id < id; })
                       : cell.begin();
        for (auto k = from; k != cell.end() && k->id < hi; ++k) {
            // A long segment lies in several cells of the walk: once met, it is not tested again.
            uint64_t& word = seen[k->id >> 6];
            const uint64_t bit = 1ULL << (k->id & 63);
            if (word & bit) continue;
            if (qx0 > k->x1 || k->x0 > qx1 || qy0 > k->y1 || k->y0 > qy1) continue;
            word |= bit;
            seenLo = std::min(seenLo, k->id >> 6), seenHi = std::max(seenHi, k->id >> 6);
        }
    }
    // The segments met, each once, by ascending id: routing order, then polyline order, as the
    // plain loop visits them. The bits are cleared on the way.
    for (uint32_t w = seenLo; w <= seenHi && seenLo <= seenHi; ++w) {
        for (uint64_t bits = seen[w]; bits; bits &= bits - 1)
            out.push_back(w * 64 + static_cast<uint32_t>(__builtin_ctzll(bits)));
        seen[w] = 0;
    }
    return true;
}

template <class Found>
void Graph::crossingsAhead(const Edge* e, bool indexed, size_t first, size_t limit, Point u, Point v,
                           Found&& found, RoutedScratch* scratch) const {
    const Line uv = MakeLine(u, v);
    auto test = [&](Edge* f, Point s, Point t) {
        if (!plain && !boxesMeet(u, v, s, t)) return;
        std::optional<Point> X = plain ? Intersectp(u, v, s, t) : IntersectpOnLine(uv, u, v, s, t);
        if (!X) return;
        found(f, *X, crossingAngle(u, *X, s, t));
    };
    // routedNear lists only segments whose boxes meet u-v's as boxesMeet widens them.
    auto testRouted = [&](uint32_t id, bool boxesChecked) {
        const RoutedSegment& r = routedSegs_[id];
        if (!boxesChecked && !boxesMeet(u, v, r.s, r.t)) return;
        std::optional<Point> X = IntersectpOnLines(uv, r.line, u, v, r.s, r.t);
        if (!X) return;
        found(routed_[r.rank], *X, crossingAngle(u, *X, r.s, r.t));
    };
    if (indexed) {
        const uint32_t lo = routedFirstSeg_[first], hi = routedFirstSeg_[limit];
        // A few segments (those routed since a kept segment was last asked for) are cheaper to
        // try in a row than to find through the grid.
        RoutedScratch& walk = scratch ? *scratch : routedScratch_;
        if (hi - lo > kRowSegments && routedNear(u, v, uv, first, limit, walk)) {
            for (uint32_t id : walk.near) testRouted(id, true);
        } else {
            for (uint32_t id = lo; id < hi; ++id) testRouted(id, false);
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
        crossingsAhead(E, indexed, 0, routed_.size() - (indexed ? 1 : 0), u->point, v->point,
                       [&](Edge* F, Point X, float angle) { recordCrossing(E, F, X, angle); });
}

void Graph::recordRoutedCrossings() {
    // Routes no longer change, and a record only needs the routes ahead of its edge: the
    // crossings of a block of edges are found at once, on the pass's threads, then stored one
    // edge after the other in routing order and listed at the end, as edge by edge would.
    struct Crossing {
        Edge* F;
        Point X;
        float angle;
    };
    constexpr size_t kBlock = 16;
    const size_t n = routed_.size();
    const unsigned workers = workerCount(threads);
    std::vector<RoutedScratch> scratch(workers);
    for (RoutedScratch& s : scratch) s.seen.assign(routedScratch_.seen.size(), 0);
    std::vector<std::vector<Crossing>> found(std::min(n, kBlock));
    // Numbered and stored block by block, listed at the end (as made one by one, in the same order).
    crossings_.collect();
    crossings_.beginBatch();
    for (size_t start = 0; start < n; start += kBlock) {
        const size_t end = std::min(n, start + kBlock);
        try {
            forEachOnWorkers(end - start, workers, [&](size_t i, unsigned w) {
                std::vector<Crossing>& out = found[i];
                out.clear();
                const Edge* E = routed_[start + i];
                if (E->points.size() < 2) return;
                auto u = E->points.begin();
                for (auto v = std::next(u); v != E->points.end(); ++u, ++v)
                    crossingsAhead(
                        E, true, 0, start + i, u->point, v->point,
                        [&](Edge* F, Point X, float angle) { out.push_back(Crossing{F, X, angle}); }, &scratch[w]);
            });
        } catch (...) {
            crossings_.listBatch(workers);
            throw;
        }
        for (size_t r = start; r < end; ++r) {
            crossings_.startRun(routed_[r]);
            for (const Crossing& c : found[r - start]) crossings_.append(maxupid++, c.F, c.X, c.angle);
        }
        // The routes are all done: the caller hears that again, and may still stop the pass.
        if (!carryOn(n, sortedEdges.size())) break;
    }
    crossings_.listBatch(workers);
}

}  // namespace kelvara
