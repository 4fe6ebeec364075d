// Nudging: the segments of a channel, one line apart each, in an order that avoids crossings.
#include "heuristic3/nudge.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cmath>
#include <map>
#include <memory>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

namespace kelvara::h3 {

namespace {

// A spread segment may come near another channel: that one is spread next, until no channel
// moves. Every move lowers the crowding of its orientation, so the passes end; the cap only
// guards against moves of one orientation changing the other's extents back and forth.
constexpr int kPasses = 40;

struct Route {
    Edge* e;
    int a, b;  // obstacles of the ends
    std::vector<Point> pts;
    bool changed = false;
};

// One segment, seen along its line: `c` the line's coordinate, [lo, hi] its extent along it.
struct Seg {
    int route, i;
    long long c, lo, hi;
    int turn;  // -1 for each end that turns towards lower coordinates, +1 towards higher
};

bool axisParallel(const std::vector<Point>& p) {
    for (size_t i = 0; i + 1 < p.size(); ++i)
        if (p[i].x != p[i + 1].x && p[i].y != p[i + 1].y) return false;
    return true;
}

// Coordinates along (`along`) and across a segment of a horizontal (h) or vertical line.
long long along(Point p, bool h) { return h ? p.x : p.y; }
long long across(Point p, bool h) { return h ? p.y : p.x; }

int find(std::vector<int>& parent, int x) {
    while (parent[x] != x) x = parent[x] = parent[parent[x]];
    return x;
}

// Drops repeated points and points where the route goes straight on; the ends stay.
void tidy(std::vector<Point>& pts) {
    std::vector<Point> out;
    for (size_t i = 0; i < pts.size(); ++i) {
        const Point p = pts[i];
        if (!out.empty() && out.back() == p && i + 1 < pts.size()) continue;
        if (out.size() >= 2 && i + 1 < pts.size()) {
            const Point u = out[out.size() - 2], v = out.back();
            if ((u.x == v.x && v.x == p.x) || (u.y == v.y && v.y == p.y)) out.pop_back();
        }
        out.push_back(p);
    }
    if (out.size() >= 2 && out[out.size() - 2] == out.back() && out.size() > 2) out.erase(out.end() - 2);
    pts.swap(out);
}

// The box of segment j of a route (points j and j+1), or nothing where there is no such segment.
void addSegment(const std::vector<Point>& p, int j, std::vector<Box>& out) {
    if (j < 0 || j + 1 >= static_cast<int>(p.size())) return;
    out.push_back(Box{std::min(p[j].x, p[j + 1].x), std::min(p[j].y, p[j + 1].y), std::max(p[j].x, p[j + 1].x),
                      std::max(p[j].y, p[j + 1].y)});
}
void addRoute(const std::vector<Point>& p, std::vector<Box>& out) {
    for (int j = 0; j + 1 < static_cast<int>(p.size()); ++j) addSegment(p, j, out);
}
bool meets(const Box& a, const Box& b) { return a.l <= b.r && b.l <= a.r && a.t <= b.b && b.t <= a.b; }

// Where spreading changed something: boxes of segments and vertex rectangles that differ from
// what a channel last saw. Looked up by channel: does anything lie where the channel could see it?
class Changes {
public:
    // Boxes go into square cells of `cell` units; a box over many cells is kept apart and
    // looked at by every query.
    explicit Changes(long long cell) : cell_(std::max<long long>(1, cell)) {}
    void add(const Box& b) {
        const int k = static_cast<int>(boxes_.size());
        boxes_.push_back(b);
        const long long x0 = cellOf(b.l), x1 = cellOf(b.r), y0 = cellOf(b.t), y1 = cellOf(b.b);
        if ((x1 - x0 + 1) * (y1 - y0 + 1) > kMaxCells) {
            wide_.push_back(k);
            return;
        }
        for (long long x = x0; x <= x1; ++x)
            for (long long y = y0; y <= y1; ++y) cells_[key(x, y)].push_back(k);
    }
    void add(const std::vector<Box>& bs) {
        for (const Box& b : bs) add(b);
    }
    bool meet(const Box& q) const {
        for (int k : wide_)
            if (meets(q, boxes_[k])) return true;
        const long long x0 = cellOf(q.l), x1 = cellOf(q.r), y0 = cellOf(q.t), y1 = cellOf(q.b);
        if ((x1 - x0 + 1) * (y1 - y0 + 1) > static_cast<long long>(cells_.size())) {
            for (const Box& b : boxes_)
                if (meets(q, b)) return true;
            return false;
        }
        for (long long x = x0; x <= x1; ++x)
            for (long long y = y0; y <= y1; ++y) {
                auto it = cells_.find(key(x, y));
                if (it == cells_.end()) continue;
                for (int k : it->second)
                    if (meets(q, boxes_[k])) return true;
            }
        return false;
    }
    size_t size() const { return boxes_.size(); }
    std::vector<Box> since(size_t k) const { return std::vector<Box>(boxes_.begin() + static_cast<long>(k), boxes_.end()); }

private:
    static constexpr long long kMaxCells = 64;
    long long cellOf(long long v) const { return v >= 0 ? v / cell_ : -((-v + cell_ - 1) / cell_); }
    static long long key(long long x, long long y) { return x * 1000003LL + y; }
    long long cell_;
    std::vector<Box> boxes_;
    std::vector<int> wide_;
    std::unordered_map<long long, std::vector<int>> cells_;
};

class Nudger {
public:
    // With `changes`, each move is noted there; with `only` too, the first pass places a channel
    // only where a change could reach it (`endMoved`: the end vertices whose rectangles changed).
    Nudger(const ObstacleIndex& index, std::vector<Route>& routes, long long margin, Changes* changes, bool only,
           const std::vector<char>* endMoved)
        : index_(index), routes_(routes), margin_(std::max<long long>(1, margin)), changes_(changes), only_(only),
          endMoved_(endMoved) {
        // Away from the sides beside first; along a side only where nothing else fits.
        for (bool alongSides : {false, true})
            for (double gap = double(margin_); gap >= 1.0; gap /= 2)
                for (double inset : {std::min(gap, double(margin_) / 2), 1.0})
                    for (double shift : {0.0, gap / 2, -gap / 2, gap, -gap})
                        tries_.push_back(Try{shift, gap, alongSides ? 0.0 : inset});
    }

    // One pass over the segments of one orientation; true when a segment moved. After the first
    // pass, a channel is placed again only where something moved near it since the start of the
    // last pass of its orientation: it was placed then and stayed (or was left as settled), and
    // placing reads nothing else, so it would stay again.
    bool spread(bool h) {
        const bool first = spreads_.size() < 2;
        spreads_.push_back(std::make_unique<Changes>(16 * margin_));
        window_.clear();
        if (first) {
            if (only_) window_.push_back(changes_);
        } else {
            for (size_t k = spreads_.size() - 3; k < spreads_.size(); ++k) window_.push_back(spreads_[k].get());
        }
        const bool every = first && !only_;
        // Nothing moved since the last pass of this orientation began: no channel can move now.
        if (!first && std::all_of(window_.begin(), window_.end(), [](const Changes* w) { return w->size() == 0; }))
            return false;
        std::vector<Seg>& segs = segs_;  // kept between passes for its capacity only
        segs.clear();
        for (int r = 0; r < static_cast<int>(routes_.size()); ++r) {
            const std::vector<Point>& p = routes_[r].pts;
            for (int i = 0; i + 1 < static_cast<int>(p.size()); ++i) {
                if (across(p[i], h) != across(p[i + 1], h) || p[i] == p[i + 1]) continue;
                Seg s{r, i, across(p[i], h), std::min(along(p[i], h), along(p[i + 1], h)),
                      std::max(along(p[i], h), along(p[i + 1], h)), 0};
                // Where the route goes on at each end: towards lower or higher coordinates.
                const long long c = s.c;
                if (i > 0) s.turn += across(p[i - 1], h) < c ? -1 : across(p[i - 1], h) > c ? 1 : 0;
                if (i + 2 < static_cast<int>(p.size())) s.turn += across(p[i + 2], h) < c ? -1 : across(p[i + 2], h) > c ? 1 : 0;
                segs.push_back(s);
            }
        }
        std::vector<int>& order = order_;
        order.resize(segs.size());
        std::iota(order.begin(), order.end(), 0);
        lineOf_.resize(segs.size());  // the lines side by side: the sort reads nothing else
        for (size_t k = 0; k < segs.size(); ++k) lineOf_[k] = segs[k].c;
        // Ties by index: channels and their memo keys come out the same with any standard library.
        std::sort(order.begin(), order.end(),
                  [&](int x, int y) { return lineOf_[x] < lineOf_[y] || (lineOf_[x] == lineOf_[y] && x < y); });
        // Channels: segments of different routes closer than a margin across, overlapping along.
        std::vector<int>& parent = parent_;
        parent.resize(segs.size());
        std::iota(parent.begin(), parent.end(), 0);
        for (size_t k = 0; k < order.size(); ++k) {
            const Seg& s = segs[order[k]];
            for (size_t j = k + 1; j < order.size() && segs[order[j]].c - s.c < margin_; ++j) {
                const Seg& t = segs[order[j]];
                if (t.route == s.route || t.lo >= s.hi || s.lo >= t.hi) continue;
                parent[find(parent, order[k])] = find(parent, order[j]);
            }
        }
        lines_.clear();
        for (int k : order) lines_.emplace_back(segs[k].c, k);
        shifted_.assign(segs.size(), 0);
        inChannel_.assign(segs.size(), 0);
        shiftedTo_.clear();
        // The channels by their root, ascending; each one's members in line order.
        const size_t n = segs.size();
        start_.assign(n + 1, 0);
        root_.resize(n);
        for (size_t k = 0; k < n; ++k) ++start_[(root_[k] = find(parent, static_cast<int>(k))) + 1];
        for (size_t k = 0; k < n; ++k) start_[k + 1] += start_[k];
        fill_.assign(start_.begin(), start_.end() - 1);
        members_.resize(n);
        for (int k : order) members_[fill_[root_[k]]++] = k;
        bool moved = false;
        for (size_t r = 0; r < n; ++r) {
            if (start_[r + 1] - start_[r] < 2) continue;
            ch_.assign(members_.begin() + start_[r], members_.begin() + start_[r + 1]);
            if (every || reached(segs, ch_, h, first)) moved |= place(segs, ch_, h);
        }
        return moved;
    }

private:
    // Could a change since the channel's last placing alter where placing puts it? Placing reads
    // its members (closer than a margin to one another), the vertices within its reach across,
    // their end vertices, and the segments on the lines it may move to, which stay within
    // (2n + 4) margins of its lines and end rectangles, and the segments closer than a margin to
    // those lines (its crowding); along, only what overlaps the members counts.
    bool reached(const std::vector<Seg>& segs, const std::vector<int>& ch, bool h, bool first) const {
        const long long n = static_cast<long long>(ch.size());
        long long lo = LLONG_MAX, hi = LLONG_MIN, c0 = LLONG_MAX, c1 = LLONG_MIN;
        for (int k : ch) {
            const Seg& s = segs[k];
            const Route& r = routes_[s.route];
            lo = std::min(lo, s.lo);
            hi = std::max(hi, s.hi);
            c0 = std::min(c0, s.c);
            c1 = std::max(c1, s.c);
            for (int v : {s.i == 0 ? r.a : -1, s.i + 2 == static_cast<int>(r.pts.size()) ? r.b : -1}) {
                if (v < 0) continue;
                if (first && (static_cast<size_t>(v) >= endMoved_->size() || (*endMoved_)[v])) return true;
                const Box& b = index_.plain(v);
                c0 = std::min(c0, h ? b.t : b.l);
                c1 = std::max(c1, h ? b.b : b.r);
            }
        }
        const long long wide = (2 * n + 5) * margin_ + 2;
        c0 -= wide;
        c1 += wide;
        const Box reach = h ? Box{lo, c0, hi, c1} : Box{c0, lo, c1, hi};
        for (const Changes* w : window_)
            if (w->meet(reach)) return true;
        return false;
    }

    // The room across for segment s, both bounds allowed: up to the nearest sides of the vertices
    // beside it (not its ends; running along a side does not enter), looked for within `reach`;
    // an end segment stays strictly inside its end vertex.
    void room(const Seg& s, bool h, long long reach, long long& low, long long& high) const {
        const Route& r = routes_[s.route];
        // The band widens from a few margins up to `reach` until it holds a side on both hands:
        // a vertex outside a band lies beyond it, so it cannot be nearer than a side found inside.
        // Once a hand has its side, the band widens on the other hand only.
        bool lowSet = false, highSet = false;
        for (long long w = std::min(reach, 4 * margin_);; w = std::min(reach, 4 * w)) {
            const long long c0 = lowSet ? s.c : s.c - w, c1 = highSet ? s.c : s.c + w;
            const Box band = h ? Box{s.lo, c0, s.hi, c1} : Box{c0, s.lo, c1, s.hi};
            near_.clear();
            index_.within(band, near_);
            for (int v : near_) {
                if (v == r.a || v == r.b) continue;
                const Box& b = index_.plain(v);
                const long long lo = h ? b.l : b.t, hi = h ? b.r : b.b, v0 = h ? b.t : b.l, v1 = h ? b.b : b.r;
                if (lo >= s.hi || s.lo >= hi) continue;  // not beside the segment
                if (v1 <= s.c) low = std::max(low, v1);
                else if (v0 >= s.c) high = std::min(high, v0);
                // a vertex the segment runs through gives no room to keep
            }
            lowSet = lowSet || low >= s.c - w;
            highSet = highSet || high <= s.c + w;
            if (w >= reach || (lowSet && highSet)) break;
        }
        auto inEnd = [&](int v) {
            const Box& b = index_.plain(v);
            low = std::max(low, (h ? b.t : b.l) + 1);
            high = std::min(high, (h ? b.b : b.r) - 1);
        };
        if (s.i == 0) inEnd(r.a);
        if (s.i + 2 == static_cast<int>(r.pts.size())) inEnd(r.b);
    }

    // Places the channel's segments in order across it, `gap` apart (a margin, or less where a
    // segment's room is too narrow), as near an even spread around their mean line as each one's
    // room allows, and on no line where a segment outside the channel would lie under one of
    // them. False when nothing moved.
    // How a channel is ordered: lines apart keep their order; on one line, lower coordinates take
    // the segments that turn that way at their ends (kTurns), or, where that order does not fit,
    // the segments whose room ends lower (kRooms).
    enum Order { kWhole, kTurns, kRooms };

    bool place(std::vector<Seg>& segs, std::vector<int>& ch, bool h, Order order = kWhole) {
        const long long n = static_cast<long long>(ch.size());
        std::unordered_map<int, std::pair<long long, long long>> rooms;
        for (int k : ch) {
            // The vertices stay where they are while spreading: a segment's room changes only with
            // its line, its extent or the reach.
            const Seg& s = segs[k];
            const long long reach = (n + 1) * margin_;
            Room& kept = rooms_[(static_cast<long long>(s.route) << 24) + s.i];
            if (kept.reach != reach || kept.c != s.c || kept.lo != s.lo || kept.hi != s.hi) {
                kept = Room{s.c, s.lo, s.hi, reach, LLONG_MIN / 4, LLONG_MAX / 4};
                room(s, h, reach, kept.low, kept.high);
            }
            rooms[k] = {kept.low, kept.high};
        }
        std::stable_sort(ch.begin(), ch.end(), [&](int x, int y) {
            if (segs[x].c != segs[y].c) return segs[x].c < segs[y].c;
            if (order == kRooms && rooms[x] != rooms[y]) return rooms[x].second != rooms[y].second ? rooms[x].second < rooms[y].second : rooms[x].first < rooms[y].first;
            if (segs[x].turn != segs[y].turn) return segs[x].turn < segs[y].turn;
            return routes_[segs[x].route].e->id < routes_[segs[y].route].e->id;
        });
        std::vector<double> low(n), high(n);
        for (long long k = 0; k < n; ++k) {
            low[k] = double(rooms[ch[k]].first);
            high[k] = double(rooms[ch[k]].second);
        }
        std::vector<long long> to(n);
        // Members that overlap along must be a gap apart, in their order; others may share a line.
        // Made only where a try is worked out in full.
        std::vector<std::vector<long long>> before, after;
        auto pairs = [&] {
            if (!before.empty() || n == 0) return;
            before.resize(n);
            after.resize(n);
            for (long long k = 0; k < n; ++k)
                for (long long j = 0; j < k; ++j) {
                    const Seg &p = segs[ch[j]], &q = segs[ch[k]];
                    if (p.lo < q.hi && q.lo < p.hi) before[k].push_back(j);
                }
            for (long long k = 0; k < n; ++k)
                for (long long j : before[k]) after[j].push_back(k);
        };
        // Members of one line spread evenly around it.
        std::vector<double> rank(n);
        for (long long k = 0, first = 0; k < n; ++k) {
            if (segs[ch[k]].c != segs[ch[first]].c) first = k;
            long long last = k;
            while (last + 1 < n && segs[ch[last + 1]].c == segs[ch[k]].c) ++last;
            const long long m = last - first + 1;
            rank[k] = double(k - first) - double(m - 1) / 2;
        }
        // Forward: each at its place of the spread, above its room's floor and the members before
        // it; backward: under its room's ceiling and the members after. Then: do they fit, apart
        // from the rest?
        // `why`: where a try failed, the member whose line lies on another route's segment (or
        // none where the members alone rule the try out).
        auto fits = [&](const Try& t, Failed& why) {
            pairs();
            const double shift = t.shift, gap = t.gap, inset = t.inset;
            std::vector<double>& x = x_;
            x.assign(static_cast<size_t>(n), 0.0);
            for (long long k = 0; k < n; ++k) {
                x[k] = std::max(double(segs[ch[k]].c) + shift + gap * rank[k], low[k] + inset);
                for (long long j : before[k]) x[k] = std::max(x[k], x[j] + gap);
            }
            for (long long k = n - 1; k >= 0; --k) {
                x[k] = std::min(x[k], high[k] - inset);
                for (long long j : after[k]) x[k] = std::min(x[k], x[j] - gap);
            }
            why = Failed{-1, 0};
            for (long long k = 0; k < n; ++k) {
                to[k] = std::llround(x[k]);
                if (double(to[k]) < low[k] || double(to[k]) > high[k]) return false;
                for (long long j : before[k])
                    if (to[k] <= to[j]) return false;
                if (coversAnother(segs, ch, segs[ch[k]], to[k])) {
                    why = Failed{k, to[k]};
                    return false;
                }
            }
            return true;
        };
        // The tries in order, the first that fits wins. The lines a try gives follow from the
        // members alone; only whether another route's segment lies on them can change. So a
        // channel placed before with the same members and rooms looks again only at those lines:
        // a try that failed for its members fails again, one that failed on a taken line is
        // worked out anew only where that line is free now, and the one that fitted keeps its
        // lines where they are still free.
        std::vector<long long>& key = key_;
        key.assign({static_cast<long long>(order), n});
        for (long long k = 0; k < n; ++k) {
            const Seg& s = segs[ch[k]];
            const auto& rm = rooms[ch[k]];
            key.insert(key.end(), {static_cast<long long>(s.route), static_cast<long long>(s.i), s.c, s.lo, s.hi,
                                   static_cast<long long>(s.turn), rm.first, rm.second});
        }
        Placing& memo = placings_[(((static_cast<long long>(segs[ch[0]].route) << 24) + segs[ch[0]].i) << 2) + order];
        if (memo.key != key) {
            memo.key = key;
            memo.failed.clear();
            memo.fitted = -1;
        }
        bool found = false;
        for (size_t t = 0; t < tries_.size() && !found; ++t) {
            if (t < memo.failed.size()) {
                const Failed f = memo.failed[t];
                if (f.k < 0 || coversAnother(segs, ch, segs[ch[f.k]], f.line)) continue;
            } else if (static_cast<long long>(t) == memo.fitted) {
                Failed why{-1, 0};
                for (long long k = 0; k < n && why.k < 0; ++k)
                    if (coversAnother(segs, ch, segs[ch[k]], memo.to[k])) why = Failed{k, memo.to[k]};
                if (why.k < 0) {
                    to = memo.to;
                    found = true;
                    break;
                }
                memo.failed.push_back(why);
                memo.fitted = -1;
                continue;
            }
            Failed why{-1, 0};
            if (fits(tries_[t], why)) {
                found = true;
                memo.failed.resize(t);
                memo.fitted = static_cast<long long>(t);
                memo.to = to;
            } else if (t < memo.failed.size()) {
                memo.failed[t] = why;
            } else {
                memo.failed.push_back(why);
            }
        }
        if (!found && order == kTurns) return place(segs, ch, h, kRooms);
        if (!found && order == kRooms) {
            // Last resort: each segment but the first to the nearest free line in its room.
            bool moved = false;
            const std::vector<int> none;
            for (long long k = 1; k < n; ++k) {
                Seg& s = segs[ch[k]];
                if (!coversAnother(segs, none, s, s.c)) continue;
                for (long long d = 1; d <= 2 * margin_; ++d) {
                    long long t = s.c - d;
                    if (double(t) < low[k] || coversAnother(segs, none, s, t)) t = s.c + d;
                    if (double(t) < low[k] || double(t) > high[k] || coversAnother(segs, none, s, t)) continue;
                    move(segs, ch[k], t, h);
                    moved = true;
                    break;
                }
            }
            return moved;
        }
        if (!found && order == kWhole) {
            // The whole channel does not fit: the segments of each line spread on their own,
            // between the rest.
            bool moved = false;
            for (size_t k = 0; k < ch.size();) {
                size_t last = k;
                while (last + 1 < ch.size() && segs[ch[last + 1]].c == segs[ch[k]].c) ++last;
                if (last > k) {
                    std::vector<int> line(ch.begin() + static_cast<long>(k), ch.begin() + static_cast<long>(last) + 1);
                    moved |= place(segs, line, h, kTurns);
                }
                k = last + 1;
            }
            return moved;
        }
        if (!found) return false;  // no room to tell them apart
        bool moved = false;
        for (long long k = 0; k < n && !moved; ++k) moved = to[k] != segs[ch[k]].c;
        if (!moved || !(crowding(segs, ch, &to) < crowding(segs, ch, nullptr))) return false;
        for (long long k = 0; k < n; ++k)
            if (to[k] != segs[ch[k]].c) {
                move(segs, ch[k], to[k], h);
                moved = true;
            }
        return moved;
    }

    // Segment k to line c, its route's two points with it.
    void move(std::vector<Seg>& segs, int k, long long c, bool h) {
        Seg& s = segs[k];
        Route& r = routes_[s.route];
        // The segment, its neighbours (whose extents change) and theirs (whose turns change).
        std::vector<Box>& near = moved_;
        near.clear();
        for (int j = s.i - 2; j <= s.i + 2; ++j) addSegment(r.pts, j, near);
        for (int j : {s.i, s.i + 1}) (h ? r.pts[j].y : r.pts[j].x) = static_cast<int>(c);
        for (int j = s.i - 1; j <= s.i + 1; ++j) addSegment(r.pts, j, near);
        if (changes_) changes_->add(near);
        spreads_.back()->add(near);
        if (shifted_[k]) {
            auto& old = shiftedTo_[s.c];
            old.erase(std::find(old.begin(), old.end(), k));
        }
        shifted_[k] = 1;
        s.c = c;
        shiftedTo_[s.c].push_back(k);
        r.changed = true;
    }

    // How crowded the channel's members are, on their lines or (with `to`) on those: the pairs
    // of a member and a segment of another route that overlap along and lie on one line, then
    // how much nearer than a margin the pairs of such segments on different lines are, summed.
    // A channel moves only where this drops: moves that crowd the segments beside the channel
    // as much as they ease it would be undone by the next pass, and so on for ever.
    std::pair<long long, long long> crowding(const std::vector<Seg>& segs, const std::vector<int>& ch,
                                             const std::vector<long long>* to) const {
        std::pair<long long, long long> sum{0, 0};
        auto add = [&](long long d) {
            if (d == 0) ++sum.first;
            else if (d < margin_) sum.second += margin_ - d;
        };
        auto overlap = [&](const Seg& a, const Seg& b) { return a.route != b.route && a.lo < b.hi && b.lo < a.hi; };
        for (int k : ch) inChannel_[k] = 1;
        for (size_t k = 0; k < ch.size(); ++k) {
            const Seg& s = segs[ch[k]];
            const long long c = to ? (*to)[k] : s.c;
            for (size_t j = 0; j < k; ++j)
                if (overlap(s, segs[ch[j]])) add(std::llabs(c - (to ? (*to)[j] : segs[ch[j]].c)));
            auto other = [&](int t) {
                if (!inChannel_[t] && overlap(s, segs[t])) add(std::llabs(c - segs[t].c));
            };
            for (auto it = std::lower_bound(lines_.begin(), lines_.end(), std::make_pair(c - margin_ + 1, INT_MIN));
                 it != lines_.end() && it->first < c + margin_; ++it)
                if (!shifted_[it->second]) other(it->second);
            for (auto it = shiftedTo_.lower_bound(c - margin_ + 1); it != shiftedTo_.end() && it->first < c + margin_; ++it)
                for (int t : it->second) other(t);
        }
        for (int k : ch) inChannel_[k] = 0;
        return sum;
    }

    // Would segment s on line c lie on a segment of another route that is not in the channel?
    bool coversAnother(const std::vector<Seg>& segs, const std::vector<int>& ch, const Seg& s, long long c) const {
        auto lies = [&](int t) {
            const Seg& o = segs[t];
            if (o.route == s.route || o.lo >= s.hi || s.lo >= o.hi) return false;
            return std::find(ch.begin(), ch.end(), t) == ch.end();
        };
        for (auto it = std::lower_bound(lines_.begin(), lines_.end(), std::make_pair(c, INT_MIN)); it != lines_.end() && it->first == c; ++it)
            if (!shifted_[it->second] && lies(it->second)) return true;
        auto it = shiftedTo_.find(c);
        if (it != shiftedTo_.end())
            for (int t : it->second)
                if (lies(t)) return true;
        return false;
    }

    // The segments of this pass by their line: as they were at its start (`lines_`, sorted,
    // without the shifted ones), and the shifted ones where they are now.
    std::vector<std::pair<long long, int>> lines_;
    std::vector<char> shifted_;
    std::map<long long, std::vector<int>> shiftedTo_;
    mutable std::vector<char> inChannel_;
    // Scratch of the passes, kept for its capacity.
    std::vector<Seg> segs_;
    std::vector<int> order_, parent_, root_, start_, fill_, members_, ch_;
    std::vector<long long> lineOf_;
    const ObstacleIndex& index_;
    std::vector<Route>& routes_;
    long long margin_;
    Changes* changes_;
    bool only_;
    // A try at placing a channel, and why one failed (`k` < 0: the members alone).
    struct Try {
        double shift, gap, inset;
    };
    struct Failed {
        long long k, line;
    };
    // How a channel was last placed: its members and rooms (`key`), the tries that failed before
    // the one that fitted (or all of them), and the lines that one gave.
    struct Placing {
        std::vector<long long> key;
        std::vector<Failed> failed;
        long long fitted = -1;
        std::vector<long long> to;
    };
    std::vector<Try> tries_;
    // A segment's room as last found, by route and segment, with what it was found for.
    struct Room {
        long long c = 0, lo = 0, hi = 0, reach = -1, low = 0, high = 0;
    };
    std::unordered_map<long long, Room> rooms_;
    std::unordered_map<long long, Placing> placings_;  // by the channel's first member and its order
    std::vector<long long> key_;
    std::vector<double> x_;
    // What moved in each pass of either orientation, and the passes a channel's placing looks at.
    std::vector<std::unique_ptr<Changes>> spreads_;
    std::vector<const Changes*> window_;
    std::vector<Box> moved_;
    const std::vector<char>* endMoved_;
    mutable std::vector<int> near_;
};

}  // namespace

std::vector<Edge*> NudgeRoutes(const Graph& g, const ObstacleIndex& index, const std::vector<Edge*>& edges,
                               SpreadMemo* memo) {
    std::vector<Route> routes;
    routes.reserve(edges.size());
    for (Edge* e : edges) {
        Route r{e, e->a->id, e->b->id, {}};
        r.pts.reserve(e->points.size());
        for (const VPoint& p : e->points) r.pts.push_back(p.point);
        if (r.pts.size() >= 2 && axisParallel(r.pts)) routes.push_back(std::move(r));
    }
    const long long margin = g.settings.margin;
    // What differs from the memo's drawing: vertex rectangles, routes (as they were and are), and
    // what had not settled. Without a memo of this margin every channel is placed.
    const bool local = memo && memo->margin == margin;
    Changes changes(16 * std::max<long long>(1, margin));
    size_t found = 0;
    std::vector<char> endMoved(index.size(), 0);
    std::vector<char> differs(routes.size(), 1);
    if (local) {
        for (size_t i = 0; i < std::max(index.size(), memo->plain.size()); ++i) {
            const bool was = i < memo->plain.size(), is = i < index.size();
            if (was && is) {
                const Box &a = memo->plain[i], &b = index.plain(static_cast<int>(i));
                if (a.l == b.l && a.t == b.t && a.r == b.r && a.b == b.b) continue;
            }
            if (was) changes.add(memo->plain[i]);
            if (is) {
                changes.add(index.plain(static_cast<int>(i)));
                endMoved[i] = 1;
            }
        }
        std::vector<Box> boxes;
        // `found`: routes the memo holds; where it holds more, some are gone.
        for (size_t k = 0; k < routes.size(); ++k) {
            const Route& r = routes[k];
            auto it = memo->routes.find(r.e->id);
            found += it != memo->routes.end();
            if (it != memo->routes.end() && it->second.a == r.a && it->second.b == r.b && it->second.pts == r.pts) {
                differs[k] = 0;
                continue;
            }
            addRoute(r.pts, boxes);
            if (it != memo->routes.end()) addRoute(it->second.pts, boxes);
        }
        if (found < memo->routes.size()) {
            std::unordered_set<int> present;
            for (const Route& r : routes) present.insert(r.e->id);
            for (const auto& kv : memo->routes)
                if (!present.count(kv.first)) addRoute(kv.second.pts, boxes);
        }
        changes.add(boxes);
        changes.add(memo->unsettled);
    }
    Nudger nudger(index, routes, margin, memo ? &changes : nullptr, local, &endMoved);

    bool settled = false;
    size_t lastPass = 0;
    for (int pass = 0; pass < kPasses && !settled; ++pass) {
        lastPass = changes.size();
        const bool across = nudger.spread(true);
        const bool down = nudger.spread(false);
        settled = !across && !down;
    }
    if (memo) {
        // The passes ran out with segments still moving: their channels were not seen to settle.
        memo->unsettled = settled ? std::vector<Box>() : changes.since(lastPass);
        memo->margin = margin;
        memo->plain.resize(index.size());
        for (size_t i = 0; i < index.size(); ++i) memo->plain[i] = index.plain(static_cast<int>(i));
        if (!local) memo->routes.clear();
        if (memo->routes.size() > found) {
            std::unordered_set<int> present;
            for (const Route& r : routes) present.insert(r.e->id);
            for (auto it = memo->routes.begin(); it != memo->routes.end();)
                it = present.count(it->first) ? std::next(it) : memo->routes.erase(it);
        }
    }
    std::vector<Edge*> changed;
    for (size_t k = 0; k < routes.size(); ++k) {
        Route& r = routes[k];
        if (memo && (r.changed || differs[k])) {
            SpreadMemo::Kept& kept = memo->routes[r.e->id];
            kept.a = r.a;
            kept.b = r.b;
            kept.pts = r.pts;
        }
        if (!r.changed) continue;
        tidy(r.pts);
        if (memo) {
            // Tidying joins segments or drops empty ones: channels see a different route than settled.
            SpreadMemo::Kept& kept = memo->routes[r.e->id];
            if (kept.pts != r.pts) {
                addRoute(kept.pts, memo->unsettled);
                addRoute(r.pts, memo->unsettled);
                kept.pts = r.pts;
            }
        }
        Edge* e = r.e;
        VPoint first = e->points.front(), last = e->points.back();
        first.point = r.pts.front();
        last.point = r.pts.back();
        e->points.clear();
        e->points.push_back(first);
        for (size_t i = 1; i + 1 < r.pts.size(); ++i) e->points.push_back(freePoint(r.pts[i]));
        e->points.push_back(last);
        changed.push_back(e);
    }
    return changed;
}

}  // namespace kelvara::h3
