// Heuristic 3's routed-segment grid: crossings found by visiting only the cells a segment passes.
#include "heuristic3/crossing_index.h"

#include <algorithm>

#include "crossing_record.h"

namespace kelvara::h3 {

namespace {
// Returns the sign of the cross product (b−a)×(c−a): 1 when c lies left of a→b, -1 when right, 0
// when collinear. The __int128 keeps the product of two 64-bit differences from overflowing.
// Example: a(0,0), b(1,0), c(0,1) gives 1.
int orient(Point a, Point b, Point c) {
    const __int128 s = __int128(static_cast<long long>(b.x) - a.x) * (static_cast<long long>(c.y) - a.y) -
                       __int128(static_cast<long long>(b.y) - a.y) * (static_cast<long long>(c.x) - a.x);
    return s > 0 ? 1 : (s < 0 ? -1 : 0);
}
}  // namespace

// Example: nx 10 and ny 8 give a pad of 2 on each axis, so the grid becomes 14 by 12 with its
// origin moved back two cells. For nx 3, nx/4 is 0, so the max gives a pad of 1.
CrossingIndex::CrossingIndex(const GridFrame& drawing) : frame_(drawing) {
    // A margin of a quarter of the drawing on every side for slots pushed outwards.
    const long long padX = std::max<long long>(1, frame_.nx / 4), padY = std::max<long long>(1, frame_.ny / 4);
    frame_.x0 -= padX * frame_.cell;
    frame_.y0 -= padY * frame_.cell;
    frame_.nx += 2 * padX;
    frame_.ny += 2 * padY;
    cells_.resize(static_cast<size_t>(frame_.nx * frame_.ny));
}

// Segment ids follow the order in which they are added; rank_ counts the edges added before this
// one, and idx is the segment's place in the polyline. A segment with an end outside the padded
// frame goes to outside_, which every query scans.
void CrossingIndex::add(Edge* e) {
    if (e->points.size() < 2) return;
    uint32_t idx = 0;
    auto s = e->points.begin();
    for (auto t = std::next(s); t != e->points.end(); ++s, ++t, ++idx) {
        const uint32_t id = static_cast<uint32_t>(segs_.size());
        segs_.push_back(Seg{e, rank_, idx, s->point, t->point});
        stamp_.push_back(0);
        if (!frame_.inside(s->point.x, s->point.y) || !frame_.inside(t->point.x, t->point.y)) {
            outside_.push_back(id);
            continue;
        }
        forCellsAlong(frame_, s->point, t->point, [&](size_t c) { cells_[c].push_back(id); });
    }
    ++rank_;
}

template <class F>
void CrossingIndex::near(Point u, Point v, F&& f) {
    // A stamp marks an id once per query even when it lies in several cells. When query_ wraps
    // round to 0, all stamps are cleared so that no old stamp can equal the new query.
    if (++query_ == 0) {
        std::fill(stamp_.begin(), stamp_.end(), 0);
        query_ = 1;
    }
    found_.clear();
    auto take = [&](uint32_t id) {
        ++work_;
        if (stamp_[id] == query_) return;
        stamp_[id] = query_;
        if (boxesMeet(u, v, segs_[id].p, segs_[id].q)) found_.push_back(id);
    };
    for (uint32_t id : outside_) take(id);
    if (frame_.inside(u.x, u.y) && frame_.inside(v.x, v.y)) {
        forCellsAlong(frame_, u, v, [&](size_t c) {
            for (uint32_t id : cells_[c]) take(id);
        });
    } else {
        // A query segment that leaves the frame falls back to checking every stored segment.
        for (uint32_t id = 0; id < segs_.size(); ++id) take(id);
    }
    f();
}

void CrossingIndex::record(Graph& g, Edge* E) {
    if (E->points.size() < 2) return;
    auto u = E->points.begin();
    for (auto v = std::next(u); v != E->points.end(); ++u, ++v) {
        near(u->point, v->point, [&] {
            // Sorting makes the crossings recorded in the order the edges were added and then
            // along each polyline, whatever the order the cells were visited.
            std::sort(found_.begin(), found_.end());  // ids grow with rank and polyline order
            for (uint32_t id : found_) {
                const Seg& s = segs_[id];
                std::optional<Point> X = g.Intersectp(u->point, v->point, s.p, s.q);
                if (!X) continue;
                g.recordCrossing(E, s.e, *X, crossingAngle(u->point, *X, s.p, s.q));
            }
        });
    }
}

int CrossingIndex::count(Point u, Point v) {
    int n = 0;
    near(u, v, [&] {
        for (uint32_t id : found_) {
            const Seg& s = segs_[id];
            // Only proper crossings count, with strictly opposite signs on both tests, so a touch,
            // a shared end or a collinear overlap adds nothing. Example: (0,0)–(2,2) against
            // (0,2)–(2,0) counts 1.
            if (orient(u, v, s.p) * orient(u, v, s.q) < 0 && orient(s.p, s.q, u) * orient(s.p, s.q, v) < 0) ++n;
        }
    });
    return n;
}

}  // namespace kelvara::h3
