// Heuristic 3's orthogonal routes: A* over (grid point, direction) with length, bends, clearance
// and crossings in the cost; steps are tested against the vertices as they are taken.
#include "heuristic3/ortho_search.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <deque>
#include <queue>
#include <tuple>
#include <unordered_set>

namespace kelvara::h3 {

namespace {
constexpr double kEnter = 1.0e9;    // entering a vertex: dearer than any detour
constexpr double kWeight = 1.2;     // weighted A*: near-best routes in far fewer states
constexpr long long kCrossingCap = 3000;  // states a crossing-aware search may take
constexpr long long kCleanCap = 60000;   // states a clean search takes before the other end is looked at
constexpr long long kEnclosedCap = 4000; // points the look at the other end's reach may visit
constexpr int kDx[4] = {1, 0, -1, 0}, kDy[4] = {0, 1, 0, -1};

void addLines(std::vector<long long>& v) {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
}

long long manhattan(Point p, Point q) { return std::llabs(static_cast<long long>(p.x) - q.x) + std::llabs(static_cast<long long>(p.y) - q.y); }
}  // namespace

OrthoSearch::OrthoSearch(const ObstacleIndex& index, const std::vector<Point>& centres, int clearance, double Kd,
                         double bend, double crossCost)
    : index_(index), centres_(centres), Kd_(Kd), bend_(bend), crossCost_(crossCost) {
    const long long k = std::max(0, clearance);
    for (size_t i = 0; i < index.size(); ++i) {
        const Box& b = index.plain(static_cast<int>(i));
        xs_.insert(xs_.end(), {b.l, b.r, b.l - k, b.r + k});
        ys_.insert(ys_.end(), {b.t, b.b, b.t - k, b.b + k});
    }
    for (Point c : centres) {
        xs_.push_back(c.x);
        ys_.push_back(c.y);
    }
    addLines(xs_);
    addLines(ys_);
    nx_ = static_cast<long long>(xs_.size());
    ny_ = static_cast<long long>(ys_.size());
}

long long OrthoSearch::nodeAt(Point p) const {
    const long long i = std::lower_bound(xs_.begin(), xs_.end(), static_cast<long long>(p.x)) - xs_.begin();
    const long long j = std::lower_bound(ys_.begin(), ys_.end(), static_cast<long long>(p.y)) - ys_.begin();
    return j * nx_ + i;
}

long long OrthoSearch::step(long long n, int d) const {
    const long long i = n % nx_ + kDx[d], j = n / nx_ + kDy[d];
    if (i < 0 || j < 0 || i >= nx_ || j >= ny_) return -1;
    return j * nx_ + i;
}

bool OrthoSearch::search(long long s, long long t, const Exempt& ex, Mode mode, long long cap, bool& capped,
                         std::vector<long long>& path) {
    capped = false;
    pool_.clear();
    best_.clear();
    const Point T = at(t);
    auto rest = [&](Point p) {
        return Kd_ * double(manhattan(p, T)) + (p.x != T.x && p.y != T.y ? bend_ : 0.0);
    };
    using Item = std::tuple<double, uint32_t, int>;  // f, insertion order (ties), pool index
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
    uint32_t seq = 0;
    auto key = [](long long node, int dir) { return static_cast<uint64_t>(node) * 5 + static_cast<uint64_t>(dir); };
    pool_.push_back(State{s, 4, -1, 0.0});
    best_[key(s, 4)] = 0.0;
    open.emplace(kWeight * rest(at(s)), seq++, 0);
    long long taken = 0;
    while (!open.empty()) {
        const int u = std::get<2>(open.top());
        open.pop();
        const State st = pool_[u];
        if (best_[key(st.node, st.dir)] < st.g) continue;  // a cheaper way here came first
        if (st.node == t) {
            path.clear();
            for (int c = u; c >= 0; c = pool_[c].parent) path.push_back(pool_[c].node);
            std::reverse(path.begin(), path.end());
            return true;
        }
        if (++taken > cap) {
            capped = true;
            return false;
        }
        const Point p = at(st.node);
        const bool inside = mode == Mode::Fewest && index_.blocked(p, ex);
        for (int d = 0; d < 4; ++d) {
            if (st.dir != 4 && d == (st.dir + 2) % 4) continue;  // no turning back
            const long long m = step(st.node, d);
            if (m < 0) continue;
            const Point q = at(m);
            const Shot sh = index_.shoot(p, q, ex, false);
            const double len = double(manhattan(p, q));
            double c = Kd_ * len;
            if (sh.hard > 0) {
                if (mode == Mode::Clean) continue;
                c += inside ? 2.0 * Kd_ * len : kEnter * sh.hard;  // counted where it enters
            } else if (sh.soft > 0) {
                c += 2.0 * Kd_ * len;  // inside another vertex's clearance: kept short
            }
            // A bend inside an end vertex is hidden under it: free.
            if (st.dir != 4 && d != st.dir && !insideBox(p, endA_) && !insideBox(p, endB_)) c += bend_;
            if (crossings_) {
                // Routes meet on the grid's points, where a crossing is no proper one: the step
                // is counted a unit further on, so it crosses what passes through its far end.
                const Point f(p.x + kDx[d], p.y + kDy[d]), r(q.x + kDx[d], q.y + kDy[d]);
                c += crossCost_ * crossings_->count(f, r);
            }
            const double g = st.g + c;
            auto it = best_.find(key(m, d));
            if (it != best_.end() && it->second <= g) continue;
            best_[key(m, d)] = g;
            pool_.push_back(State{m, d, u, g});
            open.emplace(g + kWeight * rest(q), seq++, static_cast<int>(pool_.size() - 1));
        }
    }
    return false;
}

bool OrthoSearch::enclosed(long long s, const Exempt& ex, long long cap) {
    std::unordered_set<long long> seen{s};
    std::deque<long long> todo{s};
    while (!todo.empty()) {
        if (static_cast<long long>(seen.size()) > cap) return false;
        const long long n = todo.front();
        todo.pop_front();
        for (int d = 0; d < 4; ++d) {
            const long long m = step(n, d);
            if (m < 0 || seen.count(m)) continue;
            if (index_.shoot(at(n), at(m), ex, false).hard > 0) continue;
            seen.insert(m);
            todo.push_back(m);
        }
    }
    return true;
}

OrthoFound OrthoSearch::route(int a, int b, const Exempt& ex, CrossingIndex* crossings) {
    OrthoFound out;
    const Point S = centres_[a], T = centres_[b];
    out.points = {S, T};
    if (S == T) return out;  // as in the polyline style: the two centres
    // Vertices over an end's centre are entered by every route: the rest of it keeps out of the others.
    const Exempt open = index_.withCovers(S, T, ex);
    // Vertices that face each other: a line through the middle of what they share makes the
    // straight route.
    const Box &A = index_.plain(a), &B = index_.plain(b);
    auto addLine = [](std::vector<long long>& v, long long c) {
        auto it = std::lower_bound(v.begin(), v.end(), c);
        if (it == v.end() || *it != c) v.insert(it, c);
    };
    const bool above = std::max(A.l, B.l) < std::min(A.r, B.r), beside = std::max(A.t, B.t) < std::min(A.b, B.b);
    const long long midX = (std::max(A.l, B.l) + std::min(A.r, B.r)) / 2, midY = (std::max(A.t, B.t) + std::min(A.b, B.b)) / 2;
    if (above) addLine(xs_, midX);
    if (beside) addLine(ys_, midY);
    nx_ = static_cast<long long>(xs_.size());
    ny_ = static_cast<long long>(ys_.size());
    // Where that line keeps out of the other vertices, it is the route.
    if (above || beside) {
        const Point p = above ? Point(static_cast<int>(midX), S.y) : Point(S.x, static_cast<int>(midY));
        const Point q = above ? Point(static_cast<int>(midX), T.y) : Point(T.x, static_cast<int>(midY));
        if (index_.shoot(p, q, ex, false).hard == 0) {
            out.points = {p, q};
            return out;
        }
    }
    crossings_ = crossings;
    endA_ = A;
    endB_ = B;
    const long long s = nodeAt(S), t = nodeAt(T);
    std::vector<long long> path;
    bool capped = false, reversed = false;
    // Crossing-aware within a budget of states; where crossings make the search wander, without them.
    bool found = crossings_ && search(s, t, open, Mode::Clean, kCrossingCap, capped, path);
    crossings_ = nullptr;
    if (!found) found = search(s, t, open, Mode::Clean, kCleanCap, capped, path);
    if (!found && capped) {
        // S reaches far: a clean route is missing only where T's reach ends soon.
        if (enclosed(t, open, kEnclosedCap)) reversed = true;
        else found = search(s, t, open, Mode::Clean, LLONG_MAX, capped, path);
    }
    if (!found) {
        // No clean route: the fewest vertices entered, searched from the end whose reach is small.
        crossings_ = nullptr;
        if (reversed) {
            search(t, s, open, Mode::Fewest, LLONG_MAX, capped, path);
            std::reverse(path.begin(), path.end());
        } else {
            search(s, t, open, Mode::Fewest, LLONG_MAX, capped, path);
        }
    }
    crossings_ = nullptr;
    if (path.empty()) return out;  // not on the grid: cannot happen, the grid holds every centre
    // Grid points to bends: points where the route goes straight on are dropped.
    std::vector<Point>& pts = out.points;
    pts.clear();
    for (long long n : path) {
        const Point p = this->at(n);
        if (pts.size() >= 2) {
            const Point u = pts[pts.size() - 2], v = pts.back();
            if ((u.x == v.x && v.x == p.x) || (u.y == v.y && v.y == p.y)) pts.pop_back();
        }
        pts.push_back(p);
    }
    // Bends inside an end vertex are hidden: the route starts and ends at the last of them, so
    // facing vertices get a straight route.
    while (pts.size() > 2 && insideBox(pts[1], index_.plain(a))) pts.erase(pts.begin());
    while (pts.size() > 2 && insideBox(pts[pts.size() - 2], index_.plain(b))) pts.pop_back();
    for (size_t i = 0; i + 1 < pts.size(); ++i) out.hard += index_.shoot(pts[i], pts[i + 1], ex, false).hard;
    return out;
}

}  // namespace kelvara::h3
