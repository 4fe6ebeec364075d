// Heuristic 3's orthogonal routes: A* over (point, direction) with length, bends, clearance and
// crossings in the cost; moves jump along their line to where a turn can matter, and single steps
// over every grid line decide where jumps find no route.
#include "heuristic3/ortho_search.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace kelvara::h3 {

namespace {
constexpr double kWeight = 1.2;     // weighted A*: near-best routes in far fewer states
// Routes that enter vertices: the estimate ignores what entries cost, so a search trusts it more.
constexpr double kPricedWeight = 2.0;
constexpr long long kCrossingCap = 2000;  // states a crossing-aware search may take
// The share of the crossings per length of the one-bend routes that the estimate expects on the
// rest of the way: more heads for the goal sooner (fewer states), less looks further for fewer
// crossings.
constexpr double kCrossingShare = 0.85;
// States a clean search with jumps may take: stopping at the key lines (see `keyLines`) first,
// then at the vertices' sides alone (around piles the key lines are many, and each is a stop
// on every line the search runs along).
constexpr long long kKeyedCap = 8000;
constexpr long long kCleanCap = 60000;
// Beyond those budgets a clean search trusts the estimate this much: it heads for the goal.
constexpr double kGreedyWeight = 4.0;
constexpr long long kEndsCap = 4000;  // and takes this many states from each end in its first round
// walledIn: windows of half-side 2, 4, 8, 16 times the end's size, up to this many vertices in one.
constexpr int kWallRounds = 4;
constexpr size_t kWallVertices = 160;
// The proof that no clean route within the longest length exists, on the grid of the vertices
// near the ends: up to this many vertices in its window.
constexpr size_t kProofVertices = 400;
constexpr int kDx[4] = {1, 0, -1, 0}, kDy[4] = {0, 1, 0, -1};

void addLines(std::vector<long long>& v) {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
}

long long manhattan(Point p, Point q) { return std::llabs(static_cast<long long>(p.x) - q.x) + std::llabs(static_cast<long long>(p.y) - q.y); }

}  // namespace

RoutedSegments::RoutedSegments(const GridFrame& frame) : frame_(frame) {
    for (auto& c : cells_) c.resize(static_cast<size_t>(frame_.nx * frame_.ny));
}

void RoutedSegments::add(const std::vector<Point>& route) {
    for (size_t i = 0; i + 1 < route.size(); ++i) {
        const Point p = route[i], q = route[i + 1];
        if (p == q || (p.x != q.x && p.y != q.y)) continue;
        const bool h = p.y == q.y;
        const Seg s{h ? p.y : p.x, h ? std::min(p.x, q.x) : std::min(p.y, q.y), h ? std::max(p.x, q.x) : std::max(p.y, q.y)};
        // A segment is in every cell of its row (horizontal) or column (vertical) that it passes.
        const long long line = frame_.cellOf(s.c, h ? frame_.y0 : frame_.x0);
        const long long c0 = frame_.cellOf(s.lo, h ? frame_.x0 : frame_.y0), c1 = frame_.cellOf(s.hi, h ? frame_.x0 : frame_.y0);
        if (line < 0 || c0 < 0 || line >= (h ? frame_.ny : frame_.nx) || c1 >= (h ? frame_.nx : frame_.ny)) {
            outside_[h].push_back(s);
            continue;
        }
        for (long long k = c0; k <= c1; ++k) cells_[h][static_cast<size_t>(h ? line * frame_.nx + k : k * frame_.nx + line)].push_back(s);
    }
}

int RoutedSegments::count(Point p, Point q) const {
    const bool h = p.y == q.y;  // the step's; it crosses segments of the other orientation
    const long long from = h ? p.x : p.y, to = h ? q.x : q.y, c = h ? p.y : p.x;
    // The stretch the step owns: (from, to] going up, [to, from) going down.
    auto counts = [&](const Seg& s) {
        const bool owned = to > from ? s.c > from && s.c <= to : s.c >= to && s.c < from;
        return owned && s.lo < c && c < s.hi;
    };
    int n = 0;
    for (const Seg& s : outside_[!h]) n += counts(s);
    // The cells along the step's line hold each segment that meets it once.
    const long long line = frame_.cellOf(c, h ? frame_.y0 : frame_.x0);
    if (line < 0 || line >= (h ? frame_.ny : frame_.nx)) return n;
    const long long a0 = h ? frame_.x0 : frame_.y0, n1 = (h ? frame_.nx : frame_.ny) - 1;
    const long long k0 = std::max<long long>(0, frame_.cellOf(std::min(from, to), a0)), k1 = std::min(n1, frame_.cellOf(std::max(from, to), a0));
    for (long long k = k0; k <= k1; ++k)
        for (const Seg& s : cells_[!h][static_cast<size_t>(h ? line * frame_.nx + k : k * frame_.nx + line)]) n += counts(s);
    return n;
}

void StateCosts::clear() {
    // A table one large search grew is cut back where the last search used little of it: the
    // many small searches then stay within the cache instead of all over a large table.
    if (slots_.size() > (size_t{1} << 16) && 16 * notes_.size() < slots_.size()) {
        slots_.clear();
        bits_ = 14;  // grows to 2^15 slots on the first look-up
        stamp_ = 1;
        notes_.clear();
        return;
    }
    if (++stamp_ == 0) {
        for (Slot& x : slots_) x.stamp = 0;
        stamp_ = 1;
    }
    notes_.clear();
}

StateCosts::Best& StateCosts::at(uint64_t node, int dir) {
    if (2 * (notes_.size() + 1) > slots_.size()) grow();
    const size_t mask = slots_.size() - 1;
    const uint32_t d = static_cast<uint32_t>(dir);
    size_t i = static_cast<size_t>(((node ^ (static_cast<uint64_t>(dir) << 61)) * 0x9E3779B97F4A7C15ull) >> (64 - bits_));
    for (; slots_[i].stamp == stamp_; i = (i + 1) & mask)
        if (slots_[i].key == node && (slots_[i].note & 7u) == d) return notes_[slots_[i].note >> 3];
    const double inf = std::numeric_limits<double>::infinity();
    slots_[i] = Slot{node, stamp_, static_cast<uint32_t>(notes_.size() << 3) | d};
    notes_.push_back(Best{inf, LLONG_MAX, inf, -1, -1});
    return notes_.back();
}

void StateCosts::grow() {
    std::vector<Slot> old;
    old.swap(slots_);
    bits_ = std::max(12, bits_ + 1);
    slots_.assign(size_t{1} << bits_, Slot{0, 0, 0});
    const uint32_t live = stamp_;
    stamp_ = 1;
    const size_t mask = slots_.size() - 1;
    for (const Slot& x : old) {
        if (x.stamp != live) continue;
        size_t i = static_cast<size_t>(((x.key ^ (static_cast<uint64_t>(x.note & 7u) << 61)) * 0x9E3779B97F4A7C15ull) >> (64 - bits_));
        while (slots_[i].stamp == stamp_) i = (i + 1) & mask;
        slots_[i] = Slot{x.key, stamp_, x.note};
    }
}

OrthoSearch::OrthoSearch(const ObstacleIndex& index, const std::vector<Point>& centres, int clearance, double Kd,
                         double bend, double crossCost)
    : index_(index), centres_(centres), Kd_(Kd), bend_(bend), crossCost_(crossCost), routed_(index.frame()) {
    const long long k = std::max(0, clearance);
    for (size_t i = 0; i < index.size(); ++i) {
        const Box& b = index.plain(static_cast<int>(i));
        xs_.insert(xs_.end(), {b.l, b.r, b.l - k, b.r + k});
        ys_.insert(ys_.end(), {b.t, b.b, b.t - k, b.b + k});
    }
    // Entering a vertex costs a detour of about its size, as entryPrice prices a vertex: the
    // drawn box's width and height (a vertex drawn in the program keeps no size of its own).
    for (size_t i = 0; i < index.size(); ++i) {
        const Box& b = index.plain(static_cast<int>(i));
        price_.push_back(double(b.r - b.l) + double(b.b - b.t));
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

long long OrthoSearch::packed(Point p) {
    return static_cast<long long>((static_cast<uint64_t>(static_cast<uint32_t>(p.x)) << 32) | static_cast<uint32_t>(p.y));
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

double OrthoSearch::rest(Point p, int d, Point T, const Box& goal) const {
    const double length = (Kd_ + crossingRest_) * double(manhattan(p, T));
    if (d == 4 || insideBox(p, endA_) || insideBox(p, endB_)) return length;  // bends there are free
    // Bends inside the goal are free: none where the way ahead runs into it, one where some of
    // it lies ahead, two where all of it lies behind or beside.
    const bool h = kDy[d] == 0;
    const long long pa = h ? p.x : p.y, pc = h ? p.y : p.x;        // along the way, across it
    const long long lo = h ? goal.l : goal.t, hi = h ? goal.r : goal.b;  // the goal along
    const long long clo = h ? goal.t : goal.l, chi = h ? goal.b : goal.r;  // and across
    const bool ahead = (h ? kDx[d] : kDy[d]) > 0 ? hi > pa : lo < pa;
    int bends = !ahead ? 2 : (clo < pc && pc < chi ? 0 : 1);
    // With fewer than two bends the way runs on along this line up to the goal: where a vertex
    // stands in it first, it turns off and back.
    if (bends < 2 && rayEx_ && index_.blockedBefore(p, d, (h ? kDx[d] : kDy[d]) > 0 ? lo : hi, *rayEx_)) bends = 2;
    return length + bend_ * bends;
}

bool OrthoSearch::search(long long s, long long t, const Box& goal, const Exempt& ex, Mode mode, double weight, long long cap,
                         long long maxLength, bool& capped, std::vector<Point>& path) {
    capped = false;
    pool_.clear();
    open_.clear();
    best_.clear();
    const bool jumps = mode == Mode::Jumps || mode == Mode::PricedJumps, priced = mode == Mode::Priced || mode == Mode::PricedJumps;
    const Point T = at(t);
    uint32_t seq = 0;
    rayEx_ = priced ? nullptr : &ex;
    // Heap order: the lowest estimate first; among equal ones the state further along (the
    // larger cost so far), so that a search across open space follows one route instead of the
    // whole rectangle of equally short ones; then the order of insertion.
    auto later = [](const Open& x, const Open& y) {
        if (x.f != y.f) return x.f > y.f;
        if (x.g != y.g) return x.g < y.g;
        return x.seq > y.seq;
    };
    // Grid points by their index; a jump's points (not all grid points are looked up) by their
    // coordinates.
    auto reach = [&](long long node, int dir, int parent, double g, Point p) {
        const long long length = parent < 0 ? 0 : pool_[parent].length + manhattan(pool_[parent].p, p);
        if (length + manhattan(p, T) > maxLength) return;  // beyond the longest route wanted
        // The shortest way to each state goes on besides the cheapest: a way within the longest
        // length wanted is then found wherever one is, with proof where none is.
        StateCosts::Best& best = best_.at(static_cast<uint64_t>(node), byPoint_ ? 0 : dir);
        const bool cheaper = g < best.g, shorter = length < best.length || (length == best.length && g < best.shortG);
        if (!cheaper && !shorter) return;
        const int id = static_cast<int>(pool_.size()), was[2] = {best.cheapest, best.shortest};
        if (cheaper) best.g = g, best.cheapest = id;
        if (shorter) best.length = length, best.shortG = g, best.shortest = id;
        // A way that is now neither is passed over when its turn comes.
        for (int w : was)
            if (w >= 0 && w != best.cheapest && w != best.shortest) pool_[static_cast<size_t>(w)].passed = true;
        pool_.push_back(State{node, p, dir, parent, g, length, false});
        open_.push_back(Open{g + weight * rest(p, dir, T, goal), g, seq++, static_cast<int>(pool_.size() - 1)});
        std::push_heap(open_.begin(), open_.end(), later);
    };
    reach(jumps ? packed(at(s)) : s, 4, -1, 0.0, at(s));
    long long taken = 0;
    while (!open_.empty()) {
        std::pop_heap(open_.begin(), open_.end(), later);
        const int u = open_.back().state;
        open_.pop_back();
        const State st = pool_[u];
        if (st.passed) continue;  // neither the cheapest way here nor the shortest
        if (st.p == T) {
            path.clear();
            for (int c = u; c >= 0; c = pool_[c].parent) path.push_back(pool_[c].p);
            std::reverse(path.begin(), path.end());
            return true;
        }
        if (++taken > cap) {
            capped = true;
            return false;
        }
        const Point p = st.p;
        // A bend inside an end vertex is hidden under it: free.
        const bool freeBend = st.dir == 4 || insideBox(p, endA_) || insideBox(p, endB_);
        for (int d = 0; d < 4; ++d) {
            if (st.dir != 4 && d == (st.dir + 2) % 4) continue;  // no turning back
            if (jumps) {
                Point q;
                Shot sh;  // nothing along the run changes before its end: what its first unit meets
                if (!stop(p, d, ex, q, sh) || (sh.hard > 0 && !priced)) continue;
                const double len = double(manhattan(p, q));
                double c = Kd_ * len * (sh.soft > 0 ? 3.0 : 1.0);
                if (sh.hard > 0) c += Kd_ * entering(p, q, ex);
                if (d != st.dir && !freeBend) c += bend_;
                if (counting_) c += crossCost_ * routed_.count(p, q);
                reach(packed(q), d, u, st.g + c, q);
                continue;
            }
            const long long m = step(st.node, d);
            if (m < 0) continue;
            const Point q = at(m);
            const Shot sh = index_.axisShot(p, q, ex);
            const double len = double(manhattan(p, q));
            double c = Kd_ * len;
            if (sh.hard > 0 && !priced) continue;
            if (sh.soft > 0) c += 2.0 * Kd_ * len;  // inside another vertex or its clearance: kept short
            if (sh.hard > 0) c += Kd_ * entering(p, q, ex);
            if (d != st.dir && !freeBend) c += bend_;
            if (counting_) c += crossCost_ * routed_.count(p, q);
            reach(m, d, u, st.g + c, q);
        }
    }
    return false;
}

bool OrthoSearch::toTheEnd(long long s, long long t, const Box& A, const Box& B, const Exempt& ex, Mode mode,
                           long long maxLength, std::vector<Point>& path) {
    // Steps over every grid line: the shortest way to each point (whatever the direction it
    // came in) is all a route within the length needs, so states are points, four times fewer.
    byPoint_ = mode == Mode::Clean;
    bool found = false;
    for (long long cap = kEndsCap;; cap *= 4) {
        bool capped = false;
        if ((found = search(s, t, B, ex, mode, kGreedyWeight, cap, maxLength, capped, path)) || !capped) break;
        if ((found = search(t, s, A, ex, mode, kGreedyWeight, cap, maxLength, capped, path))) std::reverse(path.begin(), path.end());
        if (found || !capped) break;
    }
    byPoint_ = false;
    return found;
}

bool OrthoSearch::stop(Point p, int d, const Exempt& ex, Point& q, Shot& first) const {
    const bool h = kDy[d] == 0, up = (h ? kDx[d] : kDy[d]) > 0;
    const long long a = h ? p.x : p.y;
    const std::vector<long long>& keys = h ? keyX_ : keyY_;
    long long to = up ? LLONG_MAX : LLONG_MIN;
    if (up) {
        auto it = std::upper_bound(keys.begin(), keys.end(), a);
        if (it != keys.end()) to = *it;
    } else {
        auto it = std::lower_bound(keys.begin(), keys.end(), a);
        if (it != keys.begin()) to = *std::prev(it);
    }
    to = index_.nextSide(p, d, to, ex, first);
    if (to == LLONG_MAX || to == LLONG_MIN) return false;
    q = h ? Point(static_cast<int>(to), p.y) : Point(p.x, static_cast<int>(to));
    return true;
}

void OrthoSearch::keyLines(Point S, Point T, const Box& goal, bool inTheWay) {
    keyX_ = {S.x, T.x, goal.l, goal.r};
    keyY_ = {S.y, T.y, goal.t, goal.b};
    const Point corners[2] = {Point(T.x, S.y), Point(S.x, T.y)};
    if (inTheWay)
        for (Point c : corners)
        for (auto [p, q] : {std::make_pair(S, c), std::make_pair(c, T)}) {
            index_.within(Box{std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x), std::max(p.y, q.y)}, near_);
            for (int i : near_) {
                const Box& g = index_.grown(i);
                keyX_.insert(keyX_.end(), {g.l, g.r});
                keyY_.insert(keyY_.end(), {g.t, g.b});
            }
        }
    addLines(keyX_);
    addLines(keyY_);
}

double OrthoSearch::entering(Point p, Point q, const Exempt& ex) {
    // The move's middle, doubled to stay in integers: a vertex holds the move iff it holds that.
    const long long mx = static_cast<long long>(p.x) + q.x, my = static_cast<long long>(p.y) + q.y;
    index_.within(Box{std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x), std::max(p.y, q.y)}, near_);
    double sum = 0.0;
    for (int i : near_) {
        if (i == ex.a || i == ex.b || std::binary_search(ex.covers.begin(), ex.covers.end(), i)) continue;
        const Box& b = index_.plain(i);
        if (2 * b.l < mx && mx < 2 * b.r && 2 * b.t < my && my < 2 * b.b && !insideBox(p, b)) sum += price_[static_cast<size_t>(i)];
    }
    return sum;
}

bool OrthoSearch::localGrid(const Box& W, Point P, Point Q, const Exempt& ex, size_t most) {
    index_.within(W, near_);
    walls_.clear();
    for (int i : near_) {
        if (i == ex.a || i == ex.b || std::binary_search(ex.covers.begin(), ex.covers.end(), i)) continue;
        const Box& b = index_.plain(i);
        if (b.l < W.r && b.r > W.l && b.t < W.b && b.b > W.t && b.l < b.r && b.t < b.b) walls_.push_back(i);
    }
    if (walls_.size() > most) return false;
    // The window's grid: its sides, P's and Q's lines, and the sides of the vertices in it.
    wx_ = {W.l, W.r, P.x, Q.x};
    wy_ = {W.t, W.b, P.y, Q.y};
    for (int i : walls_) {
        const Box& b = index_.plain(i);
        if (b.l > W.l) wx_.push_back(b.l);
        if (b.r < W.r) wx_.push_back(b.r);
        if (b.t > W.t) wy_.push_back(b.t);
        if (b.b < W.b) wy_.push_back(b.b);
    }
    addLines(wx_);
    addLines(wy_);
    const size_t nx = wx_.size(), ny = wy_.size();
    auto col = [&](long long x) { return static_cast<size_t>(std::lower_bound(wx_.begin(), wx_.end(), x) - wx_.begin()); };
    auto row = [&](long long y) { return static_cast<size_t>(std::lower_bound(wy_.begin(), wy_.end(), y) - wy_.begin()); };
    // Step (i, j) to (i + 1, j) enters a vertex whose open interior holds it: wallH_; to (i, j + 1): wallV_.
    wallH_.assign(nx * ny, 0);
    wallV_.assign(nx * ny, 0);
    for (int k : walls_) {
        const Box& b = index_.plain(k);
        const size_t i0 = col(std::max(b.l, W.l)), i1 = col(std::min(b.r, W.r));
        const size_t j0 = row(std::max(b.t, W.t)), j1 = row(std::min(b.b, W.b));
        for (size_t j = j0; j <= j1; ++j)
            for (size_t i = i0; i <= i1; ++i) {
                const bool inX = wx_[i] > b.l && wx_[i] < b.r, inY = wy_[j] > b.t && wy_[j] < b.b;
                if (inY && i < i1) wallH_[j * nx + i] = 1;
                if (inX && j < j1) wallV_[j * nx + i] = 1;
            }
    }
    return true;
}

int OrthoSearch::cleanWithin(Point S, Point T, const Exempt& ex, long long maxLength) {
    const long long slack = (maxLength - manhattan(S, T)) / 2 + 1;
    if (slack <= 0) return 0;
    const Box W{std::min(S.x, T.x) - slack, std::min(S.y, T.y) - slack, std::max(S.x, T.x) + slack, std::max(S.y, T.y) + slack};
    if (!localGrid(W, S, T, ex, kProofVertices)) return -1;
    const size_t nx = wx_.size(), ny = wy_.size();
    auto at = [&](Point p) {
        return (std::lower_bound(wy_.begin(), wy_.end(), p.y) - wy_.begin()) * nx +
               static_cast<size_t>(std::lower_bound(wx_.begin(), wx_.end(), p.x) - wx_.begin());
    };
    // Shortest lengths from S over the grid's steps that enter no vertex (Dijkstra), each
    // point at most once; lengths beyond the longest wanted are not followed.
    wallDist_.assign(nx * ny, LLONG_MAX);
    using Item = std::pair<long long, size_t>;
    std::vector<Item> heap;
    const size_t s = at(S), t = at(T);
    wallDist_[s] = 0;
    heap.push_back({0, s});
    while (!heap.empty()) {
        std::pop_heap(heap.begin(), heap.end(), std::greater<Item>());
        const long long d = heap.back().first;  // named, not bound: lambdas below capture it
        const size_t n = heap.back().second;
        heap.pop_back();
        if (d != wallDist_[n]) continue;
        if (n == t) return 1;
        const size_t i = n % nx, j = n / nx;
        auto relax = [&](size_t m, long long len) {
            const long long nd = d + len;
            const Point q(static_cast<int>(wx_[m % nx]), static_cast<int>(wy_[m / nx]));
            if (nd + manhattan(q, T) > maxLength || nd >= wallDist_[m]) return;
            wallDist_[m] = nd;
            heap.push_back({nd, m});
            std::push_heap(heap.begin(), heap.end(), std::greater<Item>());
        };
        if (i + 1 < nx && !wallH_[n]) relax(n + 1, wx_[i + 1] - wx_[i]);
        if (i > 0 && !wallH_[n - 1]) relax(n - 1, wx_[i] - wx_[i - 1]);
        if (j + 1 < ny && !wallV_[n]) relax(n + nx, wy_[j + 1] - wy_[j]);
        if (j > 0 && !wallV_[n - nx]) relax(n - nx, wy_[j] - wy_[j - 1]);
    }
    return 0;
}

bool OrthoSearch::walledIn(Point P, const Box& own, const Exempt& ex) {
    if (index_.blocked(P, ex)) return false;  // not a clean start: the searches decide
    long long half = 2 * std::max<long long>({1, own.r - own.l, own.b - own.t});
    // A straight way out past the widest window: not walled in near P (most ends).
    const long long far = half << kWallRounds;
    for (int d = 0; d < 4; ++d)
        if (index_.clear(P, Point(static_cast<int>(std::clamp<long long>(P.x + kDx[d] * far, INT_MIN, INT_MAX)),
                                  static_cast<int>(std::clamp<long long>(P.y + kDy[d] * far, INT_MIN, INT_MAX))), ex))
            return false;
    for (int round = 0; round < kWallRounds; ++round, half *= 2) {
        const Box W{P.x - half, P.y - half, P.x + half, P.y + half};
        if (!localGrid(W, P, P, ex, kWallVertices)) return false;
        const size_t nx = wx_.size(), ny = wy_.size();
        auto col = [&](long long x) { return static_cast<size_t>(std::lower_bound(wx_.begin(), wx_.end(), x) - wx_.begin()); };
        auto row = [&](long long y) { return static_cast<size_t>(std::lower_bound(wy_.begin(), wy_.end(), y) - wy_.begin()); };
        wallSeen_.assign(nx * ny, 0);
        wallTodo_.clear();
        const size_t start = row(P.y) * nx + col(P.x);
        wallSeen_[start] = 1;
        wallTodo_.push_back(static_cast<long long>(start));
        bool out = false;
        for (size_t k = 0; k < wallTodo_.size() && !out; ++k) {
            const size_t n = static_cast<size_t>(wallTodo_[k]), i = n % nx, j = n / nx;
            if (i == 0 || j == 0 || i + 1 == nx || j + 1 == ny) out = true;  // at the window's side: maybe beyond
            const size_t next[4] = {i + 1 < nx && !wallH_[n] ? n + 1 : n, j + 1 < ny && !wallV_[n] ? n + nx : n,
                                    i > 0 && !wallH_[n - 1] ? n - 1 : n, j > 0 && !wallV_[n - nx] ? n - nx : n};
            for (size_t m : next)
                if (!wallSeen_[m]) {
                    wallSeen_[m] = 1;
                    wallTodo_.push_back(static_cast<long long>(m));
                }
        }
        if (!out) return true;
    }
    return false;
}

OrthoFound OrthoSearch::route(int a, int b, const Exempt& ex, bool countCrossings) {
    OrthoFound out;
    const Point S = centres_[a], T = centres_[b];
    out.points = {S, T};
    if (S == T) return out;  // as in the polyline style: the two centres
    // Vertices over an end's centre are entered by every route: the rest of it keeps out of the others.
    const Exempt open = index_.withCovers(S, T, ex);
    const Box &A = index_.plain(a), &B = index_.plain(b);
    // Vertices that face each other: where a line through the middle of what they share keeps
    // out of the other vertices, it is the route. They must share two units at least: the line
    // then lies strictly inside both, not along a side (a route there leaves nothing to nudge
    // it away from another one by).
    const bool above = std::max(A.l, B.l) + 1 < std::min(A.r, B.r), beside = std::max(A.t, B.t) + 1 < std::min(A.b, B.b);
    const long long midX = (std::max(A.l, B.l) + std::min(A.r, B.r)) / 2, midY = (std::max(A.t, B.t) + std::min(A.b, B.b)) / 2;
    if (above || beside) {
        const Point p = above ? Point(static_cast<int>(midX), S.y) : Point(S.x, static_cast<int>(midY));
        const Point q = above ? Point(static_cast<int>(midX), T.y) : Point(T.x, static_cast<int>(midY));
        if (index_.shoot(p, q, ex, false).hard == 0) {
            out.points = {p, q};
            if (countCrossings) routed_.add(out.points);
            return out;
        }
    }
    endA_ = A;
    endB_ = B;
    const long long s = nodeAt(S), t = nodeAt(T);
    std::vector<Point> path;
    bool capped = false;
    keyLines(S, T, B, true);
    // A clean route is taken up to three times the straight line and the two ends' sizes; a
    // longer one winds round piles, and entering a vertex or two is the better route.
    const double dx = double(S.x) - T.x, dy = double(S.y) - T.y;
    const long long longest = static_cast<long long>(std::ceil(3.0 * std::sqrt(dx * dx + dy * dy))) + (A.r - A.l) + (A.b - A.t) +
                              (B.r - B.l) + (B.b - B.t);
    bool found = false;
    // Where most crossing-aware searches of this router gave up (dense, long routes), the rest go
    // without them at once.
    if (countCrossings && (attempts_ < 16 || 2 * gaveUp_ <= attempts_)) {
        // Paying for crossings makes a search look at many more states: within a budget, else the
        // route without them. The crossings per length of the two one-bend routes go into the
        // estimate: routes in a crowded part cross about as much, and the search heads for its
        // goal instead of trying every way round them.
        long long crossed = 0;
        for (Point c : {Point(T.x, S.y), Point(S.x, T.y)}) crossed += routed_.count(S, c) + routed_.count(c, T);
        crossingRest_ = kCrossingShare * crossCost_ * double(crossed) / double(2 * manhattan(S, T));
        counting_ = true;
        found = search(s, t, B, open, Mode::Jumps, kWeight, kCrossingCap, longest, capped, path);
        ++attempts_;
        gaveUp_ += capped ? 1 : 0;
        counting_ = false;
        crossingRest_ = 0.0;
    }
    // An end walled in by vertices near it (piles of overlapping ones) has no clean route: told
    // on a small grid before a search over the whole one tries every way.
    if (!found && !walledIn(S, A, open) && !walledIn(T, B, open)) {
        // Within a budget the search weighs length and bends, first turning at the key lines,
        // then only where vertices are; beyond it searches that head for the goal go on to the
        // end (see `toTheEnd`).
        found = search(s, t, B, open, Mode::Jumps, kWeight, kKeyedCap, longest, capped, path);
        if (!found && capped) {
            keyLines(S, T, B, false);
            found = search(s, t, B, open, Mode::Jumps, kWeight, kCleanCap, longest, capped, path) ||
                    (capped && toTheEnd(s, t, A, B, open, Mode::Jumps, longest, path));
            keyLines(S, T, B, true);
        }
        // Where jumps find no route, the lines of the vertices near the ends tell whether any
        // clean route within the length is there; steps over every grid line find it where one is.
        if (!found && cleanWithin(S, T, open, longest) != 0) found = toTheEnd(s, t, A, B, open, Mode::Clean, longest, path);
    }
    if (!found) {
        // No clean route: each vertex entered costs a detour of its size, so the route enters
        // few and never winds round a pile to save one. Jumps find one in few states; steps over
        // every grid line where they find none.
        found = search(s, t, B, open, Mode::PricedJumps, kPricedWeight, LLONG_MAX, LLONG_MAX, capped, path);
        if (!found) search(s, t, B, open, Mode::Priced, kPricedWeight, LLONG_MAX, LLONG_MAX, capped, path);
    }
    counting_ = false;
    if (path.empty()) return out;  // not on the grid: cannot happen, the grid holds every centre
    // Grid points to bends: points where the route goes straight on are dropped.
    std::vector<Point>& pts = out.points;
    pts.clear();
    for (Point p : path) {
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
    if (countCrossings) routed_.add(pts);
    return out;
}

}  // namespace kelvara::h3
