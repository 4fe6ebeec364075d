// Heuristic 3's obstacle grid: exact segment-box tests, visiting only the cells a segment passes.
#include "heuristic3/obstacle_index.h"

#include <algorithm>
#include <cmath>

namespace kelvara::h3 {

// Returns true only when the segment passes through the box's open interior. The strict bounding
// test rejects a segment that just touches a side or runs along one. The four corners must then
// fall strictly on both sides of the segment's line, and corners lying on the line give 0 and
// count for neither side. Example: p=(0,5), q=(10,5) against l=2,t=0,r=4,b=10 gives -50 at (2,0)
// and +50 at (2,10), so true; with t=5 instead, maxy 5 <= t 5 rejects it.
bool entersBox(Point p, Point q, const Box& box) {
    const long long minx = std::min(p.x, q.x), maxx = std::max(p.x, q.x);
    const long long miny = std::min(p.y, q.y), maxy = std::max(p.y, q.y);
    if (maxx <= box.l || minx >= box.r || maxy <= box.t || miny >= box.b) return false;
    // 128-bit products: coordinates may use the whole int range.
    const __int128 dx = static_cast<long long>(q.x) - p.x, dy = static_cast<long long>(q.y) - p.y;
    bool pos = false, neg = false;
    auto side = [&](long long cx, long long cy) {
        __int128 s = dx * (cy - p.y) - dy * (cx - p.x);
        if (s > 0) pos = true;
        if (s < 0) neg = true;
    };
    side(box.l, box.t);
    side(box.r, box.t);
    side(box.r, box.b);
    side(box.l, box.b);
    return pos && neg;
}

namespace {
// Where the segment first meets the box, as a fraction of its length (ordering only).
double entryParam(Point p, Point q, const Box& box) {
    // Clipping by parameter along p→q: each side the segment moves towards raises t0 to where it
    // crosses that side's line. The result is the latest such crossing, and 0 when p already lies
    // inside. Example: p=(0,0), q=(10,0), l=4 gives clip(-10, -4), u=0.4, so t0=0.4.
    double t0 = 0, t1 = 1;
    const double dx = double(q.x) - p.x, dy = double(q.y) - p.y;
    auto clip = [&](double den, double num) {
        // A segment parallel to a pair of sides puts no bound from them.
        if (den == 0) return;
        double u = num / den;
        if (den < 0) t0 = std::max(t0, u);
        else t1 = std::min(t1, u);
    };
    clip(-dx, double(p.x) - box.l);
    clip(dx, double(box.r) - p.x);
    clip(-dy, double(p.y) - box.t);
    clip(dy, double(box.b) - p.y);
    return t0;
}
}  // namespace

// Fills the per-vertex rectangles and cluster ids, then buckets every clearance rectangle into a
// uniform grid stored as one flat list. start_[c]..start_[c+1] are cell c's entries. Every query
// below relies on each vertex being listed in every cell its grown box reaches.
void ObstacleIndex::build(const Graph& g) {
    const Sett& s = g.settings;
    // A negative clearance setting is treated as 0, so a grown box always contains its plain box.
    const long long grow = std::max(0, s.okrajE);
    const std::vector<Node*>& nodes = g.nodeList();
    const size_t n = nodes.size();
    plain_.assign(n, Box());
    grown_.assign(n, Box());
    cluster_.assign(n, -1);
    long long X0 = 0, Y0 = 0, X1 = 1, Y1 = 1;
    for (size_t i = 0; i < n; ++i) {
        const Node* v = nodes[i];
        Box p{v->x, v->y, static_cast<long long>(v->x) + g.widthOf(v), static_cast<long long>(v->y) + g.heightOf(v)};
        // Normalised so that l <= r and t <= b whatever sign the width and height have; all the
        // open-interval tests below rely on it.
        if (p.r < p.l) std::swap(p.l, p.r);
        if (p.b < p.t) std::swap(p.t, p.b);
        plain_[i] = p;
        grown_[i] = Box{p.l - grow, p.t - grow, p.r + grow, p.b + grow};
        cluster_[i] = v->inZhluk;
        const Box& gb = grown_[i];
        // The first vertex seeds the bounds; with no vertices they stay at (0,0)-(1,1).
        if (i == 0) X0 = gb.l, Y0 = gb.t, X1 = gb.r, Y1 = gb.b;
        X0 = std::min(X0, gb.l), Y0 = std::min(Y0, gb.t), X1 = std::max(X1, gb.r), Y1 = std::max(Y1, gb.b);
    }
    bounds_ = Box{X0, Y0, X1, Y1};
    frame_.x0 = X0;
    frame_.y0 = Y0;
    // About one vertex per cell, but no cell narrower than a clearance rectangle.
    const double area = double(X1 - X0 + 1) * double(Y1 - Y0 + 1);
    long long wide = 1;
    for (const Box& b : grown_) wide = std::max(wide, std::max(b.r - b.l, b.b - b.t));
    // The cell side is at least 256, at least the widest grown box side, and about sqrt(area/n).
    // Example: 100 vertices over 10000 by 10000 with small boxes gives sqrt(1.0002e8/100), which
    // is 1000, so an 11 by 11 grid.
    frame_.cell = std::max<long long>({256, wide, static_cast<long long>(std::sqrt(area / double(std::max<size_t>(n, 1))))});
    frame_.nx = std::max<long long>(1, (X1 - X0) / frame_.cell + 1);
    frame_.ny = std::max<long long>(1, (Y1 - Y0) / frame_.cell + 1);
    // Caps the grid at 4n+64 cells by doubling the side, so a few far-apart vertices do not
    // produce a huge empty grid.
    while (frame_.nx * frame_.ny > 4 * static_cast<long long>(n) + 64) {  // extreme spreads: coarser cells
        frame_.cell *= 2;
        frame_.nx = (X1 - X0) / frame_.cell + 1;
        frame_.ny = (Y1 - Y0) / frame_.cell + 1;
    }
    // One extra slot: vertex counts go to count[c+1], so the prefix sum below turns count[c] into
    // the offset where cell c's entries begin.
    std::vector<uint32_t> count(static_cast<size_t>(frame_.nx * frame_.ny) + 1, 0);
    auto span = [&](const Box& b, auto&& f) {
        for (long long cy = cellOf(b.t, frame_.y0); cy <= cellOf(b.b, frame_.y0); ++cy)
            for (long long cx = cellOf(b.l, frame_.x0); cx <= cellOf(b.r, frame_.x0); ++cx) f(static_cast<size_t>(cy * frame_.nx + cx));
    };
    for (size_t i = 0; i < n; ++i) span(grown_[i], [&](size_t c) { ++count[c + 1]; });
    for (size_t c = 1; c < count.size(); ++c) count[c] += count[c - 1];
    start_ = count;
    items_.assign(start_.back(), 0);
    // Per-cell write cursors. Vertices are placed in index order, so each cell's list is
    // ascending.
    std::vector<uint32_t> fill(start_.begin(), start_.end() - 1);
    for (size_t i = 0; i < n; ++i) span(grown_[i], [&](size_t c) { items_[fill[c]++] = static_cast<int>(i); });
    stamp_.assign(n, 0);
    query_ = 0;
}

// Walks the cells along the segment and tests each vertex once. hard counts vertices whose own
// rectangle is entered, and soft counts those whose clearance is entered and are not soft-exempt.
// With wantFirst, first is the earliest such vertex by entry fraction. The walk is abandoned as
// soon as hard exceeds hardLimit, so the counts are then partial.
Shot ObstacleIndex::shoot(Point p, Point q, const Exempt& ex, bool wantFirst, int hardLimit,
                          std::vector<int>* entered) const {
    Shot shot;
    if (plain_.empty() || p == q) return shot;
    // Stamps mark vertices already tested in this query. On wrap-around every stamp is cleared, so
    // an old stamp can never equal the new query number.
    if (++query_ == 0) {
        std::fill(stamp_.begin(), stamp_.end(), 0);
        query_ = 1;
    }
    double best = 2.0;
    forCellsAlong(frame_, p, q, [&](size_t c) {
        for (uint32_t k = start_[c]; k < start_[c + 1]; ++k) {
            const int i = items_[k];
            if (stamp_[i] == query_) continue;
            stamp_[i] = query_;
            if (hardExempt(i, ex) || !entersBox(p, q, grown_[i])) continue;
            const bool hard = entersBox(p, q, plain_[i]);
            const bool soft = !softExempt(i, ex);
            if (hard) ++shot.hard;
            if (hard && entered) entered->push_back(i);
            if (soft) ++shot.soft;
            if (shot.hard > hardLimit) return false;
            // A vertex entered only in its clearance while soft-exempt is not a candidate for
            // first.
            if (!wantFirst || (!hard && !soft)) continue;
            // The entry is measured on the clearance box when the clearance counts, otherwise on
            // the vertex itself.
            double t = entryParam(p, q, soft ? grown_[i] : plain_[i]);
            // Equal fractions go to the lower index, so the answer does not depend on the order in
            // which cells are visited.
            if (t < best || (t == best && i < shot.first)) best = t, shot.first = i;
        }
        return true;
    });
    return shot;
}

// Finds the earliest vertex entered, measuring on its clearance unless it is soft-exempt. Here
// soft counts every vertex entered at all and hard those whose own rectangle is entered. Once a
// first is found, the walk stops at columns lying wholly beyond its entry x. This pruning relies
// on forCellsAlong visiting cells outward from p, and a vertical segment is never pruned.
Shot ObstacleIndex::firstEntered(Point p, Point q, const Exempt& ex) const {
    Shot shot;
    if (plain_.empty() || p == q) return shot;
    if (++query_ == 0) {
        std::fill(stamp_.begin(), stamp_.end(), 0);
        query_ = 1;
    }
    // Columns are walked from p: once a box is entered, only columns before its entry point can
    // hold one entered earlier.
    const bool right = q.x > p.x, left = q.x < p.x;
    double best = 2.0, stopX = 0;
    forCellsAlong(frame_, p, q, [&](size_t c) {
        if (shot.first != -1 && (right || left)) {
            const long long cx = static_cast<long long>(c % static_cast<size_t>(frame_.nx));
            // Example: moving right with x0=0, cell 1000 and an entry at x=1500, column 2 starts
            // at 2000 > 1500, so the walk stops.
            if (right && frame_.x0 + cx * frame_.cell > stopX) return false;
            if (left && frame_.x0 + (cx + 1) * frame_.cell < stopX) return false;
        }
        for (uint32_t k = start_[c]; k < start_[c + 1]; ++k) {
            const int i = items_[k];
            if (stamp_[i] == query_) continue;
            stamp_[i] = query_;
            if (hardExempt(i, ex)) continue;
            const bool soft = !softExempt(i, ex);
            const Box& box = soft ? grown_[i] : plain_[i];
            if (!entersBox(p, q, box)) continue;
            ++shot.soft;
            if (entersBox(p, q, plain_[i])) ++shot.hard;
            const double t = entryParam(p, q, box);
            if (t < best || (t == best && i < shot.first)) {
                best = t, shot.first = i;
                stopX = p.x + t * (double(q.x) - p.x);
            }
        }
        return true;
    });
    return shot;
}

// Counts for an axis-parallel segment by scanning the rectangle of cells it covers, with no stamps
// needed. The open segment must meet the open grown box before a vertex counts.
Shot ObstacleIndex::axisShot(Point p, Point q, const Exempt& ex) const {
    Shot shot;
    if (plain_.empty() || p == q) return shot;
    const long long x0 = std::min(p.x, q.x), x1 = std::max(p.x, q.x), y0 = std::min(p.y, q.y), y1 = std::max(p.y, q.y);
    // Cell ranges are clamped to the grid, so a segment partly outside the frame only scans cells
    // that exist.
    const long long cx0 = std::max<long long>(0, cellOf(x0, frame_.x0)), cx1 = std::min(frame_.nx - 1, cellOf(x1, frame_.x0));
    const long long cy0 = std::max<long long>(0, cellOf(y0, frame_.y0)), cy1 = std::min(frame_.ny - 1, cellOf(y1, frame_.y0));
    for (long long cy = cy0; cy <= cy1; ++cy)
        for (long long cx = cx0; cx <= cx1; ++cx) {
            const size_t c = static_cast<size_t>(cy * frame_.nx + cx);
            for (uint32_t k = start_[c]; k < start_[c + 1]; ++k) {
                const int i = items_[k];
                const Box& g = grown_[i];
                // The open interval along the segment meets the open box (the segment is on one
                // line: its other extent is a point, strictly inside the box's).
                if (!(x0 < g.r && x1 > g.l && y0 < g.b && y1 > g.t)) continue;
                // Counted in the first cell the segment and the box share, so once.
                if (cx != std::max(cx0, cellOf(g.l, frame_.x0)) || cy != std::max(cy0, cellOf(g.t, frame_.y0))) continue;
                if (hardExempt(i, ex)) continue;
                const Box& b = plain_[i];
                // Hard needs the open segment to meet the vertex's own open rectangle, and soft
                // counts any clearance met unless soft-exempt.
                if (x0 < b.r && x1 > b.l && y0 < b.b && y1 > b.t) ++shot.hard;
                if (!softExempt(i, ex)) ++shot.soft;
            }
        }
    return shot;
}

// Casts a ray from p along d: 0 is +x, 1 is +y, 2 is -x, 3 is -y. It returns the nearest
// coordinate strictly beyond p, capped at limit, of any plain or grown side of a vertex whose
// clearance spans the ray's line (closed). Exemptions do not hide sides. first receives the hard
// and soft counts for the vertices entered by the first unit step.
long long ObstacleIndex::nextSide(Point p, int d, long long limit, const Exempt& ex, Shot& first) const {
    const bool h = d == 0 || d == 2, up = d == 0 || d == 1;
    long long best = limit;
    first = Shot();
    if (plain_.empty()) return best;
    const long long a = h ? p.x : p.y, c = h ? p.y : p.x;  // along the ray, across it
    const long long a0 = h ? frame_.x0 : frame_.y0, n = h ? frame_.nx : frame_.ny;
    const long long row = cellOf(c, h ? frame_.y0 : frame_.x0);
    if (row < 0 || row >= (h ? frame_.ny : frame_.nx)) return best;
    long long k = cellOf(a, a0);
    // A start outside the frame on the near side begins at the frame's first cell.
    if (up) k = std::max<long long>(0, k);
    else k = std::min(n - 1, k);
    // The cell of the limit (none: the frame's last); the frame is in model units, far from overflow.
    const bool none = limit == LLONG_MAX || limit == LLONG_MIN;
    const long long last = up ? (none ? n - 1 : std::min(n - 1, cellOf(std::max(a, limit), a0)))
                              : (none ? 0 : std::max<long long>(0, cellOf(std::min(a, limit), a0)));
    // The first unit of the way: (a, a + 1) or (a - 1, a) along, c across.
    const long long u0 = up ? a : a - 1, u1 = u0 + 1;
    // When the start had to be clamped, p lies outside the frame, so its first unit meets no
    // vertex and first stays zero.
    const bool inFrame = k == cellOf(a, a0);  // else no vertex meets it
    for (bool firstCell = true; up ? k <= last : k >= last; k += up ? 1 : -1, firstCell = false) {
        const size_t cell = static_cast<size_t>(h ? row * frame_.nx + k : k * frame_.nx + row);
        for (uint32_t m = start_[cell]; m < start_[cell + 1]; ++m) {
            const int i = items_[m];
            const Box &g = grown_[i], &b = plain_[i];
            if (h ? (c < g.t || c > g.b) : (c < g.l || c > g.r)) continue;
            // The cell of p holds every vertex the first unit meets, each once.
            if (firstCell && inFrame && !hardExempt(i, ex)) {
                const long long gl = h ? g.l : g.t, gr = h ? g.r : g.b, gc0 = h ? g.t : g.l, gc1 = h ? g.b : g.r;
                // Open tests: the unit interval must overlap the clearance along the ray, and the
                // ray's line must lie strictly inside it across.
                if (u0 < gr && u1 > gl && gc0 < c && c < gc1) {
                    const long long bl = h ? b.l : b.t, br = h ? b.r : b.b, bc0 = h ? b.t : b.l, bc1 = h ? b.b : b.r;
                    if (u0 < br && u1 > bl && bc0 < c && c < bc1) ++first.hard;
                    if (!softExempt(i, ex)) ++first.soft;
                }
            }
            // For an increasing ray these are ordered near clearance, near side, far side, far
            // clearance; each is a stopping candidate.
            const long long sides[4] = {h ? g.l : g.t, h ? b.l : b.t, h ? b.r : b.b, h ? g.r : g.b};
            for (long long side : sides)
                if (up ? side > a && side < best : side < a && side > best) best = side;
        }
        // Sides in later cells lie beyond this one.
        if (up ? best < a0 + (k + 1) * frame_.cell : best >= a0 + k * frame_.cell) break;
    }
    return best;
}

// Tells whether a vertex's own rectangle, not hard-exempt, lies across the open stretch from p to
// limit. The ray's line must be strictly inside the rectangle across it. A limit at or behind p
// blocks nothing.
bool ObstacleIndex::blockedBefore(Point p, int d, long long limit, const Exempt& ex) const {
    const bool h = d == 0 || d == 2, up = d == 0 || d == 1;
    if (plain_.empty()) return false;
    const long long a = h ? p.x : p.y, c = h ? p.y : p.x;  // along the ray, across it
    if (up ? limit <= a : limit >= a) return false;
    const long long a0 = h ? frame_.x0 : frame_.y0, n = h ? frame_.nx : frame_.ny;
    const long long row = cellOf(c, h ? frame_.y0 : frame_.x0);
    if (row < 0 || row >= (h ? frame_.ny : frame_.nx)) return false;
    const long long k0 = up ? std::max<long long>(0, cellOf(a, a0)) : std::min(n - 1, cellOf(a, a0));
    const long long k1 = up ? std::min(n - 1, cellOf(limit, a0)) : std::max<long long>(0, cellOf(limit, a0));
    for (long long k = k0; up ? k <= k1 : k >= k1; k += up ? 1 : -1) {
        const size_t cell = static_cast<size_t>(h ? row * frame_.nx + k : k * frame_.nx + row);
        for (uint32_t m = start_[cell]; m < start_[cell + 1]; ++m) {
            const int i = items_[m];
            const Box& b = plain_[i];
            const long long bl = h ? b.l : b.t, br = h ? b.r : b.b, bc0 = h ? b.t : b.l, bc1 = h ? b.b : b.r;
            if (!(bc0 < c && c < bc1)) continue;
            // The open stretch of the ray before the limit meets the box's open extent along it.
            const bool meets = up ? (br > a && bl < limit) : (bl < a && br > limit);
            if (meets && !hardExempt(i, ex)) return true;
        }
    }
    return false;
}

// One cell suffices because every vertex is listed in each cell its clearance reaches, and that
// contains its rectangle. A point outside the grid is never blocked.
bool ObstacleIndex::blocked(Point p, const Exempt& ex) const {
    if (plain_.empty()) return false;
    long long cx = cellOf(p.x, frame_.x0), cy = cellOf(p.y, frame_.y0);
    if (cx < 0 || cy < 0 || cx >= frame_.nx || cy >= frame_.ny) return false;
    const size_t c = static_cast<size_t>(cy * frame_.nx + cx);
    for (uint32_t k = start_[c]; k < start_[c + 1]; ++k) {
        const int i = items_[k];
        if (!hardExempt(i, ex) && insideBox(p, plain_[i])) return true;
    }
    return false;
}

// Lists, in ascending order, the non-hard-exempt vertices whose rectangle holds p by insideBox.
void ObstacleIndex::covering(Point p, const Exempt& ex, std::vector<int>& out) const {
    out.clear();
    if (plain_.empty()) return;
    long long cx = cellOf(p.x, frame_.x0), cy = cellOf(p.y, frame_.y0);
    if (cx < 0 || cy < 0 || cx >= frame_.nx || cy >= frame_.ny) return;
    const size_t c = static_cast<size_t>(cy * frame_.nx + cx);
    for (uint32_t k = start_[c]; k < start_[c + 1]; ++k) {
        const int i = items_[k];
        if (!hardExempt(i, ex) && insideBox(p, plain_[i])) out.push_back(i);
    }
    std::sort(out.begin(), out.end());
}

// True when some other vertex, not hard-exempt, has c on its closed rectangle anywhere but at one
// of its four corners. Example: the midpoint of its side counts, while (b.l, b.t) itself does not.
bool ObstacleIndex::flatCorner(Point c, int owner, const Exempt& ex) const {
    long long cx = cellOf(c.x, frame_.x0), cy = cellOf(c.y, frame_.y0);
    if (cx < 0 || cy < 0 || cx >= frame_.nx || cy >= frame_.ny) return false;
    const size_t cell = static_cast<size_t>(cy * frame_.nx + cx);
    for (uint32_t k = start_[cell]; k < start_[cell + 1]; ++k) {
        const int i = items_[k];
        if (i == owner || hardExempt(i, ex)) continue;
        const Box& b = plain_[i];
        const bool in = c.x >= b.l && c.x <= b.r && c.y >= b.t && c.y <= b.b;
        const bool corner = (c.x == b.l || c.x == b.r) && (c.y == b.t || c.y == b.b);
        if (in && !corner) return true;
    }
    return false;
}

// True when the segment enters no non-hard-exempt vertex's open rectangle. The assignment inside
// returns false, which ends the walk at the first hit.
bool ObstacleIndex::clear(Point p, Point q, const Exempt& ex) const {
    if (plain_.empty() || p == q) return true;
    bool clean = true;
    forCellsAlong(frame_, p, q, [&](size_t c) {
        for (uint32_t k = start_[c]; k < start_[c + 1]; ++k) {
            const int i = items_[k];
            if (!hardExempt(i, ex) && entersBox(p, q, plain_[i])) return clean = false;
        }
        return true;
    });
    return clean;
}

// Lists once each, ascending, the vertices whose clearance box meets or touches box (closed
// comparisons).
void ObstacleIndex::within(const Box& box, std::vector<int>& out) const {
    out.clear();
    if (plain_.empty()) return;
    if (++query_ == 0) {
        std::fill(stamp_.begin(), stamp_.end(), 0);
        query_ = 1;
    }
    for (long long cy = std::max<long long>(0, cellOf(box.t, frame_.y0)); cy <= std::min(frame_.ny - 1, cellOf(box.b, frame_.y0)); ++cy)
        for (long long cx = std::max<long long>(0, cellOf(box.l, frame_.x0)); cx <= std::min(frame_.nx - 1, cellOf(box.r, frame_.x0)); ++cx) {
            const size_t c = static_cast<size_t>(cy * frame_.nx + cx);
            for (uint32_t k = start_[c]; k < start_[c + 1]; ++k) {
                const int i = items_[k];
                if (stamp_[i] == query_) continue;
                stamp_[i] = query_;
                const Box& g = grown_[i];
                if (g.r >= box.l && g.l <= box.r && g.b >= box.t && g.t <= box.b) out.push_back(i);
            }
        }
    std::sort(out.begin(), out.end());
}

// Copies ex and adds to covers every non-hard-exempt vertex containing S or T, sorted with
// duplicates removed.
Exempt ObstacleIndex::withCovers(Point S, Point T, const Exempt& ex) const {
    Exempt open = ex;
    std::vector<int> at;
    covering(S, ex, open.covers);
    covering(T, ex, at);
    open.covers.insert(open.covers.end(), at.begin(), at.end());
    std::sort(open.covers.begin(), open.covers.end());
    open.covers.erase(std::unique(open.covers.begin(), open.covers.end()), open.covers.end());
    return open;
}

}  // namespace kelvara::h3
