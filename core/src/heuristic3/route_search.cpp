// Heuristic 3's route search: best-first over board slots, successors found by shooting segments.
#include "heuristic3/route_search.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <queue>
#include <tuple>

namespace kelvara::h3 {

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr int kMaxDepth = 3;  // blockers of blockers followed per expansion

double dist(Point a, Point b) { return std::hypot(double(a.x) - b.x, double(a.y) - b.y); }

// The corner of a box that vertex board r faces: boards 0 and 1 on the left, 1 and 3 on top.
Point cornerOf(const Box& b, int r) {
    return Point(static_cast<int>(r < 2 ? b.l : b.r), static_cast<int>(r % 2 == 0 ? b.b : b.t));
}
}  // namespace

Router::Router(const Graph& g) : g_(g) {
    index_.build(g);
    nodes_ = g.nodeList();
    n_ = static_cast<int>(nodes_.size());
    vertexBoards_.assign(4 * static_cast<size_t>(n_), nullptr);
    clusterRange_.assign(n_, {0, 0});
    for (int i = 0; i < n_; ++i)
        for (int r = 0; r < 4; ++r) {
            auto it = nodes_[i]->nastenky.find(r);
            if (it != nodes_[i]->nastenky.end()) vertexBoards_[4 * i + r] = it->second.get();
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
    wide_ = static_cast<long long>(wide);
    bendScale_ = std::max(0.0, double(s.Kz)) * wide;
    soft_ = Kd_ * 4.0 * std::max(1, s.okrajE);  // a narrow gap costs as much as a detour of 4 clearances
    crossCost_ = std::max(0.0, double(s.Ku)) * wide;
    maxExpansions_ = 4000;
    best_.assign(keys_, 0.0);
    bestHard_.assign(keys_, 0);
    bestStamp_.assign(keys_, 0);
    closedStamp_.assign(keys_, 0);
    triedStamp_.assign(keys_, 0);
    restStamp_.assign(keys_, 0);
    rest_.assign(keys_, 0.0);
}

Exempt Router::exempt(const Edge* e) const {
    Exempt ex;
    ex.a = e->a->id;
    ex.b = e->b->id;
    ex.za = e->a->inZhluk;
    ex.zb = e->b->inZhluk;
    return ex;
}

Point Router::pointOf(int key) const {
    if (key < 8 * n_) {
        const int v = key / 8, r = key % 8;
        if (r < 4) return vertexBoards_[4 * v + r]->last;
        return cornerOf(index_.plain(v), r - 4);
    }
    return clusterBoards_[key - 8 * n_]->last;
}

VPoint Router::vpointOf(int key) const {
    VPoint p;
    p.point = pointOf(key);
    p.NastenkaId = -1;
    if (key < 8 * n_) {
        const int v = key / 8, r = key % 8;
        if (r < 4) {
            const Nastenka* b = vertexBoards_[4 * v + r];
            p.a = nodes_[v];
            p.NastenkaId = b->id;
            p.medzera = b->medzera;
        }
    } else {
        const Nastenka* b = clusterBoards_[key - 8 * n_];
        p.z = clusterOfBoard_[key - 8 * n_];
        p.NastenkaId = b->id;
        p.medzera = b->medzera;
    }
    return p;
}

double Router::segmentCost(Point p, Point q, const Shot& s) const { return Kd_ * dist(p, q) + soft_ * s.soft; }

double Router::bendCost(Point a, Point b, Point c) const {
    const double ux = double(a.x) - b.x, uy = double(a.y) - b.y, vx = double(c.x) - b.x, vy = double(c.y) - b.y;
    double angle = std::atan2(std::abs(ux * vy - uy * vx), ux * vx + uy * vy);  // pi = straight on
    return bendScale_ * kPi / std::max(angle, 0.5);
}

bool Router::search(Point S, Point T, const Exempt& ex, std::vector<int>& keys) {
    if (++searchStamp_ == 0) {
        std::fill(bestStamp_.begin(), bestStamp_.end(), 0);
        std::fill(closedStamp_.begin(), closedStamp_.end(), 0);
        searchStamp_ = 1;
    }
    pool_.clear();
    using Item = std::tuple<double, uint32_t, int>;  // f, insertion order (ties), pool index
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
    uint32_t seq = 0;
    // Estimate of the cost still to go: the straight line to the goal, with its crossings where
    // crossings count (not a lower bound then, but it keeps the search on course).
    auto rest = [&](int key, Point q) {
        double h = Kd_ * dist(q, T);
        if (crossings_) {
            if (restStamp_[key] != searchStamp_) {
                restStamp_[key] = searchStamp_;
                rest_[key] = crossCost_ * crossings_->count(q, T);
            }
            h += rest_[key];
        }
        return (crossings_ ? 1.5 : 2.0) * h;  // weighted: near-best routes in far fewer expansions
    };
    auto improve = [&](int key, Point q, int parent, double cost) {
        if (bestStamp_[key] == searchStamp_ && best_[key] <= cost) return;
        bestStamp_[key] = searchStamp_;
        best_[key] = cost;
        pool_.push_back(SNode{q, key, parent, cost, parent < 0 || !crossings_, 0});
        open.emplace(cost + rest(key, q), seq++, static_cast<int>(pool_.size() - 1));
    };
    improve(startKey_, S, -1, 0.0);

    int expansions = 0;
    while (!open.empty()) {
        const int u = std::get<2>(open.top());
        open.pop();
        const SNode node = pool_[u];
        if (closedStamp_[node.key] == searchStamp_ || best_[node.key] < node.g) continue;
        if (!node.counted) {
            // Crossings are counted when a node comes first, not for every candidate.
            const double g = node.g + crossCost_ * crossings_->count(pool_[node.parent].p, node.p);
            pool_[u].g = best_[node.key] = g;
            pool_[u].counted = true;
            open.emplace(g + rest(node.key, node.p), seq++, u);
            continue;
        }
        closedStamp_[node.key] = searchStamp_;
        if (node.key == goalKey_) {
            keys.clear();
            for (int c = node.parent; c >= 0 && pool_[c].key != startKey_; c = pool_[c].parent) keys.push_back(pool_[c].key);
            std::reverse(keys.begin(), keys.end());
            return true;
        }
        if (++expansions > maxExpansions_) return false;  // the complete search decides
        if (crossings_ && crossings_->work() > workLimit_) return false;  // too dear here: without them
        const Point p = node.p;
        const bool bends = node.parent >= 0;
        const Point pp = bends ? pool_[node.parent].p : p;
        if (++tryStamp_ == 0) {
            std::fill(triedStamp_.begin(), triedStamp_.end(), 0);
            tryStamp_ = 1;
        }
        auto relax = [&](int key, Point q, const Shot& s) {
            improve(key, q, u, node.g + segmentCost(p, q, s) + (bends ? bendCost(pp, p, q) : 0.0));
        };
        // Lazy sight: aim at the goal; where a vertex stands in the way, aim at its corners and its
        // cluster's border, and so on for whatever stands in the way of those.
        std::vector<std::pair<int, int>> todo;  // (key, depth), worked in order
        todo.emplace_back(goalKey_, 0);
        auto corners = [&](int i, int depth) {
            for (int r = 0; r < 4; ++r) {
                const Nastenka* b = vertexBoards_[4 * i + r];
                if (b && !index_.blocked(b->last, ex)) todo.emplace_back(8 * i + r, depth);
                else todo.emplace_back(8 * i + 4 + r, depth);
            }
            for (int j = clusterRange_[i].first; j < clusterRange_[i].second; ++j)
                if (!index_.blocked(clusterBoards_[j]->last, ex)) todo.emplace_back(8 * n_ + j, depth);
        };
        for (size_t k = 0; k < todo.size(); ++k) {
            const int key = todo[k].first, depth = todo[k].second;
            if (triedStamp_[key] == tryStamp_) continue;
            triedStamp_[key] = tryStamp_;
            if (key != goalKey_ && closedStamp_[key] == searchStamp_) continue;
            const Point q = key == goalKey_ ? T : pointOf(key);
            const Shot s = index_.shoot(p, q, ex, true);
            if (s.hard == 0 && (!keepClear_ || s.soft == 0)) relax(key, q, s);
            if ((s.hard || s.soft) && s.first != -1 && depth < kMaxDepth && s.first != ownerOf(key))
                corners(s.first, depth + 1);
        }
    }
    return false;
}

Router::Outcome Router::complete(Point S, Point T, const Exempt& ex, bool clean, const Box& window) {
    Outcome out;
    if (++searchStamp_ == 0) {
        std::fill(bestStamp_.begin(), bestStamp_.end(), 0);
        std::fill(closedStamp_.begin(), closedStamp_.end(), 0);
        searchStamp_ = 1;
    }
    // Candidates: the goal, and every corner in the window that is not inside a vertex, with the
    // slot of the board that faces it. A clean search also leaves out corners on another vertex's
    // side (no shortest clean route bends there); a route that enters vertices may have to, e.g.
    // where it leaves a wall along its side.
    index_.within(window, window_);
    candidates_.clear();
    candidates_.emplace_back(goalKey_, T);
    for (int i : window_) {
        for (int r = 0; r < 4; ++r) {
            const Point corner = pointOf(8 * i + 4 + r);
            if (index_.blocked(corner, ex) || (clean && index_.flatCorner(corner, i, ex))) continue;  // nor its slot
            if (vertexBoards_[4 * i + r] && !index_.blocked(pointOf(8 * i + r), ex))
                candidates_.emplace_back(8 * i + r, pointOf(8 * i + r));
            candidates_.emplace_back(8 * i + 4 + r, corner);
        }
        for (int j = clusterRange_[i].first; j < clusterRange_[i].second; ++j)
            if (!index_.blocked(clusterBoards_[j]->last, ex)) candidates_.emplace_back(8 * n_ + j, clusterBoards_[j]->last);
    }
    pool_.clear();
    using Item = std::tuple<int, double, uint32_t, int>;  // vertices entered, f, insertion order, pool index
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
    uint32_t seq = 0;
    auto improve = [&](int key, Point q, int parent, int hard, double cost) {
        if (bestStamp_[key] == searchStamp_ && std::tie(bestHard_[key], best_[key]) <= std::tie(hard, cost)) return;
        bestStamp_[key] = searchStamp_;
        best_[key] = cost;
        bestHard_[key] = hard;
        pool_.push_back(SNode{q, key, parent, cost, true, hard});
        open.emplace(hard, cost + 2.0 * Kd_ * dist(q, T), seq++, static_cast<int>(pool_.size() - 1));
    };
    improve(startKey_, S, -1, 0, 0.0);
    std::vector<Point> reached;  // nodes expanded, for the proof that S's reach ends in the window
    while (!open.empty()) {
        const int u = std::get<3>(open.top());
        open.pop();
        const SNode node = pool_[u];
        if (closedStamp_[node.key] == searchStamp_ || std::tie(bestHard_[node.key], best_[node.key]) < std::tie(node.hard, node.g))
            continue;
        closedStamp_[node.key] = searchStamp_;
        if (node.key == goalKey_) {
            out.found = true;
            out.hard = node.hard;
            for (int c = node.parent; c >= 0 && pool_[c].key != startKey_; c = pool_[c].parent) out.keys.push_back(pool_[c].key);
            std::reverse(out.keys.begin(), out.keys.end());
            return out;
        }
        const Point p = node.p;
        reached.push_back(p);
        const bool bends = node.parent >= 0;
        const Point pp = bends ? pool_[node.parent].p : p;
        // A segment that would enter more vertices than the best way to the goal so far is of no use.
        const bool goalSeen = bestStamp_[goalKey_] == searchStamp_;
        const int limit = goalSeen ? bestHard_[goalKey_] - node.hard : INT_MAX;
        if (limit < 0) continue;
        for (const auto& c : candidates_) {
            const int key = c.first;
            if (closedStamp_[key] == searchStamp_) continue;
            if (clean && !index_.clear(p, c.second, ex)) continue;
            const Shot s = index_.shoot(p, c.second, ex, false, limit);
            if (s.hard > limit) continue;
            improve(key, c.second, u, node.hard + s.hard,
                    node.g + segmentCost(p, c.second, s) + (bends ? bendCost(pp, p, c.second) : 0.0));
        }
    }
    // Not found. S's clean reach ends inside the window when no node reached sees the window's
    // border: a shortest way out bends only at corners inside it and leaves square to a side or
    // through a corner of the window.
    const Box& w = window;
    const bool inRange = w.l >= INT_MIN && w.t >= INT_MIN && w.r <= INT_MAX && w.b <= INT_MAX;  // else no proof
    if (clean && inRange) {
        out.enclosed = std::none_of(reached.begin(), reached.end(), [&](Point p) {
            const Point exits[] = {Point(static_cast<int>(w.l), p.y), Point(static_cast<int>(w.r), p.y),
                                   Point(p.x, static_cast<int>(w.t)), Point(p.x, static_cast<int>(w.b)),
                                   Point(static_cast<int>(w.l), static_cast<int>(w.t)), Point(static_cast<int>(w.r), static_cast<int>(w.t)),
                                   Point(static_cast<int>(w.l), static_cast<int>(w.b)), Point(static_cast<int>(w.r), static_cast<int>(w.b))};
            return std::any_of(std::begin(exits), std::end(exits), [&](Point x) { return index_.clear(p, x, ex); });
        });
    }
    return out;
}

Box Router::windowAround(Point S, Point T, long long grow) const {
    return Box{std::min<long long>(S.x, T.x) - grow, std::min<long long>(S.y, T.y) - grow,
               std::max<long long>(S.x, T.x) + grow, std::max<long long>(S.y, T.y) + grow};
}

bool Router::wholeDrawing(const Box& w) const {
    const Box& d = index_.bounds();
    return w.l < d.l && w.t < d.t && w.r > d.r && w.b > d.b;
}

bool Router::cleanRoute(Point S, Point T, const Exempt& ex, std::vector<int>& keys) {
    // Windows around the ends that double until the search finds a route, or proves that either
    // end's clean reach is shut in, or holds the whole drawing.
    for (long long grow = 2 * std::max<long long>(wide_, 300);; grow *= 2) {
        const Box w = windowAround(S, T, grow);
        Outcome o = complete(S, T, ex, true, w);
        if (o.found) {
            keys = std::move(o.keys);
            return true;
        }
        if (o.enclosed || wholeDrawing(w) || complete(T, S, ex, true, w).enclosed) return false;
    }
}

int Router::fewestEntered(Point S, Point T, const Exempt& ex, int lowest, std::vector<int>& keys) {
    // Windows that double until the route enters no more than the least any route must, or the
    // window holds the whole drawing.
    for (long long grow = 2 * std::max<long long>(wide_, 300);; grow *= 2) {
        const Box w = windowAround(S, T, grow);
        Outcome o = complete(S, T, ex, false, w);  // the goal is a candidate: always found
        if (o.hard <= lowest || wholeDrawing(w)) {
            keys = std::move(o.keys);
            return o.hard;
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
    crossings_ = crossings;
    const Exempt ex = exempt(e);
    const Point S = g_.centre(e->a), T = g_.centre(e->b);
    if (S == T) return out;
    std::vector<int> keys;
    // Vertices over an end's centre are entered by every route: such an edge has no clean route,
    // which one cell's look decides before any search.
    const Exempt open = index_.withCovers(S, T, ex);
    const int covers = static_cast<int>(open.covers.size());
    if (covers > 0) crossings_ = nullptr;
    // Crossing-aware first, within a budget; where crossings make the search wander, without them.
    // Where most crossing-aware searches of this router gave up (dense, long routes), the
    // rest go without them at once.
    if (crossings_ && attempts_ >= 16 && 2 * gaveUp_ > attempts_) crossings_ = nullptr;
    CrossingIndex* const noted = crossings_;
    if (crossings_) workLimit_ = crossings_->work() + crossBudget_;
    bool found = crossings_ && search(S, T, ex, keys);
    if (crossings_) ++attempts_, gaveUp_ += found ? 0 : 1;
    crossings_ = nullptr;
    if (!found && covers == 0) found = search(S, T, ex, keys);
    if (found && along(S, T, keys, ex).soft > 0) {
        // The route passes closer to another vertex than the clearance: a route that keeps the
        // clearance from every other vertex replaces it unless that is much longer, i.e. more than
        // a quarter longer than the straight line and 4 clearances, and costs more (a clearance
        // entered counts as a detour of 4 clearances, and crossings count).
        std::vector<int> clear;
        keepClear_ = true;
        const bool kept = search(S, T, ex, clear);
        keepClear_ = false;
        const double bound = 1.25 * dist(S, T) + 4.0 * std::max(0, g_.settings.okrajE);
        if (kept && (routeLength(S, T, clear) <= bound || routeCost(S, T, clear, ex, noted) <= routeCost(S, T, keys, ex, noted)))
            keys.swap(clear);
    }
    if (!found) {
        // The covers passed freely from here on, the rest of the route can still keep out of the
        // other vertices.
        found = (covers > 0 && search(S, T, open, keys)) || cleanRoute(S, T, open, keys);
        out.deciders = open.covers;
        if (!found) out.deciders.insert(out.deciders.end(), window_.begin(), window_.end());  // the proof's window
        // Such a route enters the covers and no other vertex: the fewest possible. Where none keeps
        // out of the others, the fewest entered (counted segment by segment), at least one more.
        if (!found) fewestEntered(S, T, ex, covers + 1, keys);
    }
    // A route that keeps out of all but the covers keeps so: the covers do not count when points
    // are dropped.
    std::vector<Point> pts = pointsOf(S, T, keys);
    simplify(pts, keys, found ? open : ex);
    for (int k : keys) out.inner.push_back(vpointOf(k));
    for (size_t i = 0; i + 1 < pts.size(); ++i) out.hard += index_.shoot(pts[i], pts[i + 1], ex, false).hard;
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

Shot Router::along(Point S, Point T, const std::vector<int>& keys, const Exempt& ex) const {
    const std::vector<Point> pts = pointsOf(S, T, keys);
    Shot sum;
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        const Shot s = index_.shoot(pts[i], pts[i + 1], ex, false);
        sum.hard += s.hard;
        sum.soft += s.soft;
    }
    return sum;
}

double Router::routeLength(Point S, Point T, const std::vector<int>& keys) const {
    const std::vector<Point> pts = pointsOf(S, T, keys);
    double length = 0;
    for (size_t i = 0; i + 1 < pts.size(); ++i) length += dist(pts[i], pts[i + 1]);
    return length;
}

double Router::routeCost(Point S, Point T, const std::vector<int>& keys, const Exempt& ex, CrossingIndex* crossings) const {
    const std::vector<Point> pts = pointsOf(S, T, keys);
    double cost = 0;
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        cost += segmentCost(pts[i], pts[i + 1], index_.shoot(pts[i], pts[i + 1], ex, false));
        if (i > 0) cost += bendCost(pts[i - 1], pts[i], pts[i + 1]);
        if (crossings) cost += crossCost_ * crossings->count(pts[i], pts[i + 1]);
    }
    return cost;
}

}  // namespace kelvara::h3
