// Heuristic 3's route search: best-first over the vertices' corners, successors found by shooting segments.
#include "heuristic3/route_search.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "heuristic3/entry_price.h"

namespace kelvara::h3 {

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr int kMaxDepth = 6;        // blockers of blockers followed per expansion
constexpr int kAloneFirst = 24;     // expansions from S before the search from T joins in

double dist(Point a, Point b) { return std::hypot(double(a.x) - b.x, double(a.y) - b.y); }

// Corner r of a box: 0 and 1 on the left, 1 and 3 on top (as the vertex boards face them).
Point cornerOf(const Box& b, int r) {
    return Point(static_cast<int>(r < 2 ? b.l : b.r), static_cast<int>(r % 2 == 0 ? b.b : b.t));
}
}  // namespace

Router::Router(const Graph& g) : g_(g) {
    index_.build(g);
    nodes_ = g.nodeList();
    n_ = static_cast<int>(nodes_.size());
    clusterRange_.assign(n_, {0, 0});
    price_.assign(n_, 0.0);
    for (int i = 0; i < n_; ++i) {
        // A vertex of the settings' size keeps no size of its own: its box tells it.
        const Box& b = index_.plain(i);
        price_[i] = nodes_[i]->ownSize ? entryPrice(*nodes_[i]) : double(b.r - b.l) + double(b.b - b.t);
    }
    for (const auto& kv : g.zhluks) {
        Zhluk* z = kv.second.get();
        const int from = static_cast<int>(clusterBoards_.size());
        for (const auto& b : z->nastenky) {
            clusterBoards_.push_back(b.second.get());
            clusterOfBoard_.push_back(z);
        }
        const int to = static_cast<int>(clusterBoards_.size());
        for (const Node* m : z->NDnodes)
            if (m->inZhluk == z->id && m->id >= 0 && m->id < n_) clusterRange_[m->id] = {from, to};
    }
    startKey_ = 8 * n_ + static_cast<int>(clusterBoards_.size());
    goalKey_ = startKey_ + 1;
    keys_ = goalKey_ + 1;
    const Sett& s = g.settings;
    Kd_ = std::max(0.0, double(s.Kd));
    const double wide = std::abs(double(s.width)) + std::abs(double(s.height));  // the routes' length unit
    bendScale_ = std::max(0.0, double(s.Kz)) * wide;
    soft_ = Kd_ * 4.0 * std::max(1, s.okrajE);  // a narrow gap costs as much as a detour of 4 clearances
    crossCost_ = std::max(0.0, double(s.Ku)) * wide;
    for (Frontier* F : {&forward_, &backward_}) {
        F->best.assign(keys_, 0.0);
        F->bestStamp.assign(keys_, 0);
        F->closedStamp.assign(keys_, 0);
    }
    triedStamp_.assign(keys_, 0);
}

Exempt Router::exempt(const Edge* e) const {
    Exempt ex;
    ex.a = e->a->id;
    ex.b = e->b->id;
    ex.za = e->a->inZhluk;
    ex.zb = e->b->inZhluk;
    return ex;
}

// Keys: 8 per vertex (its clearance rectangle's corners, then its plain rectangle's), then the
// clusters' boards, the start and the goal.
Point Router::pointOf(int key) const {
    if (key < 8 * n_) {
        const int v = key / 8, r = key % 8;
        return r < 4 ? cornerOf(index_.grown(v), r) : cornerOf(index_.plain(v), r - 4);
    }
    return clusterBoards_[key - 8 * n_]->last;
}

VPoint Router::vpointOf(int key) const {
    if (key < 8 * n_) {
        // On no board; it names the vertex it bends round, so a move of that vertex re-routes it.
        VPoint p = freePoint(pointOf(key));
        p.a = nodes_[key / 8];
        return p;
    }
    VPoint p;
    p.point = pointOf(key);
    const Nastenka* b = clusterBoards_[key - 8 * n_];
    p.z = clusterOfBoard_[key - 8 * n_];
    p.NastenkaId = b->id;
    p.medzera = b->medzera;
    return p;
}

void Router::inward(int key, int& ix, int& iy) {
    const int r = key % 4;
    ix = r < 2 ? 1 : -1;
    iy = r % 2 == 0 ? -1 : 1;
}

double Router::lengthOf(const std::vector<Point>& pts) {
    double length = 0;
    for (size_t i = 0; i + 1 < pts.size(); ++i) length += dist(pts[i], pts[i + 1]);
    return length;
}

double Router::bendCost(Point a, Point b, Point c) const {
    const double ux = double(a.x) - b.x, uy = double(a.y) - b.y, vx = double(c.x) - b.x, vy = double(c.y) - b.y;
    double angle = std::atan2(std::abs(ux * vy - uy * vx), ux * vx + uy * vy);  // pi = straight on
    return bendScale_ * kPi / std::max(angle, 0.5);
}

void Router::begin(Frontier& F, Point from, Point to) {
    if (++F.stamp == 0) {
        std::fill(F.bestStamp.begin(), F.bestStamp.end(), 0);
        std::fill(F.closedStamp.begin(), F.closedStamp.end(), 0);
        F.stamp = 1;
    }
    F.pool.clear();
    F.open = decltype(F.open)();
    F.seq = 0;
    F.from = from;
    F.to = to;
    F.expansions = 0;
    F.reached = -1;
    F.longest = 0;
    F.best[startKey_] = 0.0;
    F.bestStamp[startKey_] = F.stamp;
    F.pool.push_back(SNode{from, startKey_, -1, 0.0, true, 0.0});
    F.open.emplace(Kd_ * dist(from, to), F.seq++, 0);
}

int Router::step(Frontier& F, Mode mode, const Exempt& ex, bool crossings) {
    for (;;) {
        if (F.open.empty()) return -1;
        const int u = std::get<2>(F.open.top());
        F.open.pop();
        const SNode node = F.pool[u];
        if (F.closedStamp[node.key] == F.stamp || F.best[node.key] < node.g) continue;
        if (!node.counted) {
            // Crossings are counted when a node comes first, not for every candidate.
            const double g = node.g + crossCost_ * crossings_->count(F.pool[node.parent].p, node.p);
            F.pool[u].g = F.best[node.key] = g;
            F.pool[u].counted = true;
            F.open.emplace(g + Kd_ * dist(node.p, F.to), F.seq++, u);
            if (crossings_->work() > workLimit_) return 0;  // the caller gives up
            continue;
        }
        F.closedStamp[node.key] = F.stamp;
        if (node.key == goalKey_) {
            F.reached = u;
            return 1;
        }
        ++F.expansions;
        const Point p = node.p;
        const bool bends = node.parent >= 0;
        const Point pp = bends ? F.pool[node.parent].p : p;
        if (++tryStamp_ == 0) {
            std::fill(triedStamp_.begin(), triedStamp_.end(), 0);
            tryStamp_ = 1;
        }
        auto improve = [&](int key, Point q, double cost) {
            if (F.bestStamp[key] == F.stamp && F.best[key] <= cost) return;
            const double length = node.length + dist(p, q);
            if (F.longest > 0 && length + dist(q, F.to) > F.longest) return;
            F.bestStamp[key] = F.stamp;
            F.best[key] = cost;
            F.pool.push_back(SNode{q, key, u, cost, !crossings, length});
            F.open.emplace(cost + Kd_ * dist(q, F.to), F.seq++, static_cast<int>(F.pool.size() - 1));
        };
        // Lazy sight: aim at the goal; where a vertex stands in the way, aim at its corners and its
        // cluster's border, and so on for whatever stands in the way of those.
        todo_.clear();
        todo_.emplace_back(goalKey_, 0);
        auto corners = [&](int i, int depth) {
            if (met_) met_->push_back(i);
            // Around a clearance where one is kept, else around the plain rectangle as close as the
            // gap allows, or as far as the clearance.
            const bool near = index_.nearExempt(i, ex);
            for (int r = 0; r < 4; ++r) {
                if (!near) todo_.emplace_back(8 * i + r, depth);
                if (mode != Mode::Clearance || near) todo_.emplace_back(8 * i + 4 + r, depth);
            }
            for (int j = clusterRange_[i].first; j < clusterRange_[i].second; ++j) todo_.emplace_back(8 * n_ + j, depth);
        };
        for (size_t k = 0; k < todo_.size(); ++k) {
            const int key = todo_[k].first, depth = todo_[k].second;
            if (triedStamp_[key] == tryStamp_) continue;
            triedStamp_[key] = tryStamp_;
            if (key != goalKey_ && F.closedStamp[key] == F.stamp) continue;
            const Point q = key == goalKey_ ? F.to : pointOf(key);
            if (q == p || (key != goalKey_ && index_.blocked(q, ex))) continue;
            if (key < 8 * n_) {
                // A shortest route bends at a corner only round its box: it never arrives heading into it.
                int ix, iy;
                inward(key, ix, iy);
                if ((static_cast<long long>(q.x) - p.x) * ix > 0 && (static_cast<long long>(q.y) - p.y) * iy > 0) continue;
            }
            entered_.clear();
            const Shot s = mode == Mode::Clearance ? index_.firstEntered(p, q, ex)
                                                   : index_.shoot(p, q, ex, true, INT_MAX, mode == Mode::Priced ? &entered_ : nullptr);
            const bool allowed = mode == Mode::Priced || (s.hard == 0 && (mode == Mode::Plain || s.soft == 0));
            if (allowed) {
                // A vertex entered pays its price, not its clearance as well.
                int soft = s.soft;
                double cost = node.g + Kd_ * dist(p, q) + (bends ? bendCost(pp, p, q) : 0.0);
                for (int v : entered_) {
                    cost += Kd_ * price_[v];
                    soft -= index_.nearExempt(v, ex) ? 0 : 1;
                }
                cost += soft_ * soft;
                improve(key, q, cost);
            }
            if ((s.hard || s.soft) && s.first != -1 && depth < kMaxDepth && s.first != ownerOf(key))
                corners(s.first, depth + 1);
        }
    }
}

std::vector<int> Router::keysOf(const Frontier& F, bool reversed) const {
    std::vector<int> keys;
    for (int c = F.pool[F.reached].parent; c >= 0 && F.pool[c].key != startKey_; c = F.pool[c].parent) keys.push_back(F.pool[c].key);
    if (!reversed) std::reverse(keys.begin(), keys.end());
    return keys;
}

int Router::searchBoth(Point S, Point T, Mode mode, const Exempt& ex, double longest, std::vector<int>& keys) {
    begin(forward_, S, T);
    forward_.longest = longest;
    bool back = false, backDone = false;
    for (;;) {
        const int f = step(forward_, mode, ex, false);
        if (f == 1) {
            keys = keysOf(forward_, false);
            return 1;
        }
        if (f == -1) {
            // The search from T may still have found one where this one's lazy sight missed it.
            if (back && backDone) {
                keys = keysOf(backward_, true);
                return 1;
            }
            return 0;
        }
        if (!back && forward_.expansions >= kAloneFirst) {
            begin(backward_, T, S);
            backward_.longest = longest;
            back = true;
        }
        if (back && !backDone) {
            const int b = step(backward_, mode, ex, false);
            if (b == -1) return 0;  // T's reach is shut in
            backDone = b == 1;
        }
    }
}

void Router::simplify(std::vector<Point>& pts, std::vector<int>& keys, const Exempt& ex) const {
    // pts = S, inner..., T; keys = inner keys. Drop a point where the shortcut enters no more.
    const size_t m = pts.size();
    std::vector<Shot> seg(m);
    for (size_t i = 0; i + 1 < m; ++i) seg[i] = index_.shoot(pts[i], pts[i + 1], ex, false);
    std::vector<size_t> keep{0};
    size_t i = 0;
    while (i + 1 < m) {
        size_t next = i + 1;
        for (size_t k = m - 1; k > i + 1; --k) {
            int hard = 0, soft = 0;
            for (size_t j = i; j < k; ++j) hard += seg[j].hard, soft += seg[j].soft;
            const Shot s = index_.shoot(pts[i], pts[k], ex, false);
            if (s.hard <= hard && s.soft <= soft) {
                next = k;
                break;
            }
        }
        keep.push_back(next);
        i = next;
    }
    std::vector<Point> p2;
    std::vector<int> k2;
    for (size_t j : keep) {
        if (!p2.empty() && pts[j] == p2.back() && j != m - 1) continue;  // a repeated point is no bend
        p2.push_back(pts[j]);
        if (j != 0 && j != m - 1) k2.push_back(keys[j - 1]);
    }
    pts.swap(p2);
    keys.swap(k2);
}

void Router::straighten(std::vector<Point>& pts, std::vector<VPoint>& inner, const Exempt& ex, CrossingIndex* crossings) const {
    // pts = S, inner..., T. Two bends in a row (round the two corners of a side, or of two boxes)
    // become one where the lines that lead into the first and out of the second meet beyond them:
    // the route keeps its clearance and enters no more, and the detour and the crossings it adds
    // cost less than the bend saved.
    struct Seg {
        int hard = -1, soft = 0, crossed = -1;  // -1: not known yet
    };
    std::vector<Seg> seg(pts.size() - 1);
    auto shot = [&](size_t i) -> Seg& {
        if (seg[i].hard < 0) {
            const Shot s = index_.shoot(pts[i], pts[i + 1], ex, false);
            seg[i].hard = s.hard;
            seg[i].soft = s.soft;
        }
        return seg[i];
    };
    auto crossed = [&](size_t i) {
        if (seg[i].crossed < 0) seg[i].crossed = crossings->count(pts[i], pts[i + 1]);
        return seg[i].crossed;
    };
    const bool countCrossings = crossings && crossCost_ > 0;
    for (size_t j = 1; j + 2 < pts.size();) {
        const Point a = pts[j - 1], p = pts[j], q = pts[j + 1], b = pts[j + 2];
        bool merged = false;
        if (inner[j - 1].NastenkaId == -1 && inner[j].NastenkaId == -1) {
            // X = p + t (p - a) = q + s (q - b), t and s positive.
            const double ux = double(p.x) - a.x, uy = double(p.y) - a.y, vx = double(q.x) - b.x, vy = double(q.y) - b.y;
            const double den = ux * vy - uy * vx;
            const double wx = double(q.x) - p.x, wy = double(q.y) - p.y;
            const double t = den != 0 ? (wx * vy - wy * vx) / den : 0, s = den != 0 ? (wx * uy - wy * ux) / den : 0;
            const double fx = p.x + t * ux, fy = p.y + t * uy;
            if (t > 0 && s > 0 && std::abs(fx) < 1e9 && std::abs(fy) < 1e9) {
                const Point x(static_cast<int>(std::lround(fx)), static_cast<int>(std::lround(fy)));
                const double extra = dist(a, x) + dist(x, b) - dist(a, p) - dist(p, q) - dist(q, b);
                const double saved = bendCost(a, p, q) + bendCost(p, q, b) - bendCost(a, x, b);
                if (x != a && x != b && Kd_ * extra < saved && !index_.blocked(x, ex)) {
                    const int hard = shot(j - 1).hard + shot(j).hard + shot(j + 1).hard;
                    const int soft = seg[j - 1].soft + seg[j].soft + seg[j + 1].soft;
                    const Shot s1 = index_.shoot(a, x, ex, false);
                    const Shot s2 = s1.hard <= hard && s1.soft <= soft ? index_.shoot(x, b, ex, false) : s1;
                    bool fits = s1.hard + s2.hard <= hard && s1.soft + s2.soft <= soft;
                    int c1 = 0, c2 = 0;
                    if (fits && countCrossings) {
                        // Each crossing costs more than the bend weighs, so more of them rarely pays.
                        const int had = crossed(j - 1) + crossed(j) + crossed(j + 1);
                        const double room = (saved - Kd_ * extra) / crossCost_ + had;
                        c1 = crossings->count(a, x);
                        c2 = c1 < room ? crossings->count(x, b) : 0;
                        fits = c1 + c2 < room;
                    }
                    if (fits) {
                        pts[j] = x;
                        pts.erase(pts.begin() + static_cast<long>(j) + 1);
                        inner[j - 1].point = x;
                        inner.erase(inner.begin() + static_cast<long>(j));
                        seg[j - 1] = Seg{s1.hard, s1.soft, countCrossings ? c1 : -1};
                        seg[j] = Seg{s2.hard, s2.soft, countCrossings ? c2 : -1};
                        seg.erase(seg.begin() + static_cast<long>(j) + 1);
                        merged = true;
                    }
                }
            }
        }
        // A merged bend may merge again with the next one.
        if (!merged) ++j;
    }
}

OrthoFound Router::routeOrthogonal(const Edge* e, bool countCrossings) {
    if (!ortho_) {
        std::vector<Point> centres;
        for (const Node* v : nodes_) centres.push_back(g_.centre(v));
        // Every bend is a right angle here: one costs ten times what a right angle costs a
        // polyline, which at the default weights is the length of a vertex's width and height.
        const double bend = 10.0 * bendCost(Point(0, 1), Point(0, 0), Point(1, 0));
        ortho_ = std::make_unique<OrthoSearch>(index_, centres, g_.settings.okrajE, Kd_, bend, crossCost_);
    }
    return ortho_->route(e->a->id, e->b->id, exempt(e), countCrossings);
}

Found Router::route(const Edge* e, CrossingIndex* crossings) {
    Found out;
    const Exempt ex = exempt(e);
    const Point S = g_.centre(e->a), T = g_.centre(e->b);
    if (S == T) return out;
    // Vertices over an end's centre are entered by every route, and those whose clearance holds an
    // end's centre are come close to by every route: both are passed freely from here on.
    Exempt open = index_.withCovers(S, T, ex);
    const int covers = static_cast<int>(open.covers.size());
    std::vector<int> at;
    for (Point end : {S, T}) {
        index_.within(Box{end.x, end.y, end.x, end.y}, at);
        for (int i : at)
            if (!index_.nearExempt(i, open) && insideBox(end, index_.grown(i))) open.near.push_back(i);
    }
    std::sort(open.near.begin(), open.near.end());
    open.near.erase(std::unique(open.near.begin(), open.near.end()), open.near.end());

    // The shortest route that keeps every clearance; else the shortest that enters no vertex,
    // a clearance entered counting as a detour; else one that pays for every vertex it enters.
    // An end inside another vertex: every route enters it, so none is clean and the price decides.
    // Every search keeps within three straight lines and the ends' sizes: a route that keeps out
    // of vertices only by winding round a pile gives way to one that enters them at their price.
    const Box &A = index_.plain(ex.a), &B = index_.plain(ex.b);
    const double longest = longestRoute(dist(S, T), double(A.r - A.l), double(A.b - A.t), double(B.r - B.l), double(B.b - B.t));
    std::vector<int> keys;
    int found = covers > 0 ? 0 : searchBoth(S, T, Mode::Clearance, open, longest, keys);
    // Among the routes at most 1 % longer than that one, the one that pays least for crossing the
    // routes before it, within a budget. Where most such searches of this router gave up (dense,
    // long routes), the rest keep the shortest at once.
    if (found == 1 && crossings && !(attempts_ >= 16 && 2 * gaveUp_ > attempts_)) {
        crossings_ = crossings;
        workLimit_ = crossings_->work() + crossBudget_;
        begin(forward_, S, T);
        forward_.longest = std::min(longest, 1.01 * lengthOf(pointsOf(S, T, keys)) + 1.0);
        int r = 0;
        while (r == 0 && crossings_->work() <= workLimit_) r = step(forward_, Mode::Clearance, open, true);
        if (r == 1) keys = keysOf(forward_, false);
        ++attempts_;
        if (r == 0) ++gaveUp_;
        crossings_ = nullptr;
    }
    std::vector<int> met;
    if (found == 0 && covers == 0) {
        met_ = &met;
        found = searchBoth(S, T, Mode::Plain, open, longest, keys);
        met_ = nullptr;
    }
    if (found == 0) {
        begin(forward_, S, T);
        forward_.longest = longest;
        while (step(forward_, Mode::Priced, open, false) == 0) {
        }
        keys = forward_.reached >= 0 ? keysOf(forward_, false) : std::vector<int>();
        out.deciders = open.covers;
        out.deciders.insert(out.deciders.end(), met.begin(), met.end());
    }
    std::vector<Point> pts = pointsOf(S, T, keys);
    simplify(pts, keys, open);
    for (int k : keys) out.inner.push_back(vpointOf(k));
    straighten(pts, out.inner, open, crossings);
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        entered_.clear();
        out.hard += index_.shoot(pts[i], pts[i + 1], ex, false, INT_MAX, &entered_).hard;
        out.deciders.insert(out.deciders.end(), entered_.begin(), entered_.end());
    }
    for (int& v : out.deciders) v = nodes_[v]->id;
    std::sort(out.deciders.begin(), out.deciders.end());
    out.deciders.erase(std::unique(out.deciders.begin(), out.deciders.end()), out.deciders.end());
    return out;
}

std::vector<Point> Router::pointsOf(Point S, Point T, const std::vector<int>& keys) const {
    std::vector<Point> pts{S};
    for (int k : keys) pts.push_back(pointOf(k));
    pts.push_back(T);
    return pts;
}

}  // namespace kelvara::h3
