// Clusters: detection (FindZ), membership, convex hull, centroid, border points and border boards.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "close_index.h"
#include "kelvara/graph.h"

namespace kelvara {

namespace {
constexpr double kPi = 3.14159265358979323846;
}

// Builds a new cluster under the next id from maxzid, so ids are not reused while the graph lives;
// the map keeps ownership and the returned pointer stays valid until dissolve erases the entry.
// When n and nn are the same vertex, it is listed once.
Zhluk* Graph::CreateZ(Node* n, Node* nn) {
    auto z = std::make_unique<Zhluk>();
    z->id = maxzid++;
    z->NDnodes.push_back(n);
    if (!same_node(n, nn)) z->NDnodes.push_back(nn);
    n->inZhluk = z->id;
    nn->inZhluk = z->id;
    Zhluk* raw = z.get();
    zhluks[raw->id] = std::move(z);
    return raw;
}

// Despite its name, this always makes a fresh cluster instead of joining an existing one.
Zhluk* Graph::AddToZ(Node* n, Node* nn) { return CreateZ(n, nn); }

bool Graph::AddToZ(Node* n, Zhluk* z) {
    // A vertex is a member of z exactly when its inZhluk names z (set below, reset by FindZ).
    if (n->inZhluk != z->id) z->NDnodes.push_back(n);
    n->inZhluk = z->id;
    return true;
}

// The boards are collected and membership is reset before the erase at the end, because erasing
// the map entry destroys the cluster and its boards.
void Graph::dissolve(const std::vector<Zhluk*>& gone) {
    // One sweep over pairs and polylines for all of them: nothing may keep pointing at them.
    std::vector<const Nastenka*> boards;
    for (Zhluk* z : gone) {
        for (Node* n : z->NDnodes) n->inZhluk = -1;
        for (auto& kv : z->nastenky) boards.push_back(kv.second.get());
    }
    if (!boards.empty()) forgetBoards(boards);
    const std::unordered_set<const Zhluk*> goneSet(gone.begin(), gone.end());
    auto isGone = [&](const Zhluk* z) { return z && goneSet.count(z) != 0; };
    for (auto& kv : edges)
        for (VPoint& p : kv.second->points)
            if (isGone(p.z)) p.z = nullptr;
    if (isGone(selectedZ)) selectedZ = nullptr;
    // Erased last, once no vertex, point, board list or selection refers to these clusters.
    for (Zhluk* z : gone) zhluks.erase(z->id);
}

// An unknown id does nothing.
void Graph::DestroyZ(int id) {
    if (Zhluk* z = zhlukById(id)) dissolve({z});
}

// Clusters are rebuilt from scratch, so every old cluster, its boards and every point's link to it
// go first.
void Graph::FindZ() {
    std::vector<Zhluk*> old;
    for (auto& kv : zhluks) old.push_back(kv.second.get());
    dissolve(old);

    const int n = static_cast<int>(nodes.size());
    if (n < 2) return;
    // Indexes vertices by their map key, so the keys must be exactly 0..n-1.
    std::vector<Node*> byId(n);
    for (auto& kv : nodes) byId[kv.first] = kv.second.get();

    // Rows and queue scans walk each vertex's close vertices in ascending id order, as a walk over a
    // full table of pairs would.
    const CloseIndex index(*this, byId);
    // processed marks a vertex whose close list has been walked, and queued marks one that has
    // entered a queue; neither is reset between groups, so a vertex is queued at most once in the
    // whole pass.
    std::vector<char> processed(n, 0), queued(n, 0);
    std::vector<int> row, scan;
    // Every 256 scans the caller of a pass is asked whether to go on; stopped, the groups found so
    // far stay, with their outlines.
    size_t scans = 0;
    bool go = true;
    // Counts scans, and on every 256th (the 256th, 512th, and so on) asks carryOn; go keeps the
    // answer, so one refusal ends all the loops below.
    auto scanned = [&] { return go = ++scans % 256 != 0 || carryOn(0, edges.size()); };
    for (int i = 0; i < n && go; ++i) {
        if (processed[i]) continue;  // scanned by an earlier group's queue
        index.closeTo(i, row);
        if (!scanned()) break;
        for (int j : row) {
            if (!go) break;
            // Only pairs with j above i start a group; once the queue has reached i, processed[i]
            // skips the rest of i's row.
            if (j <= i || processed[i] || processed[j]) continue;
            Zhluk* z = AddToZ(byId[i], byId[j]);
            std::list<Indexs> open;
            open.emplace_back(j, z);
            queued[j] = 1;
            // Breadth-first spread from j: each close vertex of a popped vertex joins the group,
            // and unseen ones are queued.
            while (!open.empty()) {
                Indexs cur = open.front();
                open.pop_front();
                int v = cur.i;
                if (processed[v]) continue;
                index.closeTo(v, scan);
                if (!scanned()) break;
                for (int k : scan) {
                    AddToZ(byId[k], cur.itzz);
                    // A processed or already queued vertex would only be dropped when its entry
                    // comes up: the scans keep their order, and the queue stays within n entries.
                    if (processed[k] || queued[k]) continue;
                    queued[k] = 1;
                    open.emplace_back(k, cur.itzz);
                }
                processed[v] = 1;
            }
        }
        processed[i] = 1;
    }
    // Outlines are built only after grouping ends, whether it finished or was stopped.
    for (auto& kv : zhluks) BuildOutline(kv.second.get());
}

// Gift-wrapping over the four corners of every member, starting at the top-left corner of a
// leftmost member and returning an empty list when there are no members.
std::list<Point> Graph::MakeKonvex(const Zhluk* z) const {
    std::vector<Point> cand;
    const Node* start = nullptr;
    for (const Node* n : z->NDnodes) {
        const int w = widthOf(n), h = heightOf(n);
        cand.emplace_back(n->x, n->y);
        cand.emplace_back(n->x + w, n->y);
        cand.emplace_back(n->x + w, n->y + h);
        cand.emplace_back(n->x, n->y + h);
        if (!start || n->x <= start->x) start = n;  // last member with the smallest x
    }
    std::list<Point> hull;
    if (!start) return hull;
    auto angle = [](Point from, Point to) {
        return static_cast<float>(
            std::atan2(static_cast<double>(to.y) - from.y, static_cast<double>(to.x) - from.x));
    };
    auto reduce = [](double v) {
        float f = static_cast<float>(v);
        if (f > kPi) f = static_cast<float>(static_cast<double>(f) - 2 * kPi);
        return f;
    };
    Point cur(start->x, start->y);
    // pmax is the direction of the previous step; the first step is measured as if arriving
    // straight down along +y.
    float pmax = static_cast<float>(kPi / 2);
    Point firstCorner = cur, secondCorner;
    // A hull has no more corners than candidates; the bound only guards degenerate sizes.
    const size_t maxCorners = cand.size() + 1;
    while (true) {
        hull.push_back(cur);
        if (hull.size() == 2) secondCorner = cur;
        Point next = cand[0];
        float d = Dist(cur, next);
        float max = angle(cur, next);
        for (const Point& P : cand) {
            if (P == cur) continue;
            float m = angle(cur, P);
            // Angle of the candidate turned relative to the previous direction, wrapped once into
            // (-pi, pi]; the largest turn wins, and on a tie the farther point wins, so collinear
            // corners in between are skipped.
            float g = reduce(static_cast<double>(m) + kPi / 2 - pmax);
            float hh = reduce(static_cast<double>(max) + kPi / 2 - pmax);
            float dp = Dist(cur, P);
            if (g > hh || (g == hh && dp > d)) {
                next = P;
                d = dp;
                max = m;
            }
        }
        cur = next;
        pmax = max;
        // Stopping at the second corner also closes a walk that goes round without passing the
        // start again.
        if (cur == firstCorner || (hull.size() >= 2 && cur == secondCorner)) break;
        if (hull.size() >= maxCorners) break;
    }
    return hull;
}

namespace {
// Shoelace centroid: cross products are exact in 64 bits and then summed as floats; the
// last-to-first edge is added after the loop, and at least one corner is required.
Point centroidOf(const std::list<Point>& hull) {
    std::vector<Point> H(hull.begin(), hull.end());
    const size_t n = H.size();
    float A = 0, Cx = 0, Cy = 0;
    auto cross = [](Point p, Point q) {
        return static_cast<float>(static_cast<int64_t>(p.x) * q.y - static_cast<int64_t>(q.x) * p.y);
    };
    for (size_t i = 0; i + 1 < n; ++i) {
        float p = cross(H[i], H[i + 1]);
        Cx += static_cast<float>(static_cast<int64_t>(H[i + 1].x) + H[i].x) * p;  // sums of far corners pass 2^31
        Cy += static_cast<float>(static_cast<int64_t>(H[i + 1].y) + H[i].y) * p;
        A += p;
    }
    // With a single corner, p is 0, so A is 0 and Cx = 0/0 is NaN; the check below then returns
    // that corner.
    float p = cross(H[n - 1], H[0]);
    A = (A + p) / 2;
    Cx = (static_cast<float>(static_cast<int64_t>(H[0].x) + H[n - 1].x) * p + Cx) / (6 * A);
    Cy = (static_cast<float>(static_cast<int64_t>(H[0].y) + H[n - 1].y) * p + Cy) / (6 * A);
    if (!std::isfinite(Cx) || !std::isfinite(Cy) || std::fabs(Cx) > 2e9f || std::fabs(Cy) > 2e9f)
        return H[0];  // a hull without area (vertices of no size) has its centroid at its first corner
    return Point(static_cast<int>(Cx), static_cast<int>(Cy));
}
}  // namespace

// Picks a border point about okrajE outside hull corner p: the signs smer1 (x) and smer2 (y)
// follow from where the previous and next corners lie, and later tests override earlier ones. The
// angle is the mean of the two side slopes' angles.
VPoint Graph::FindOkrajPoint(Point p, float k, float kk, Point c, Point pr, Point nxt) const {
    int smer1 = 1, smer2 = 1;
    bool kvadrant = false;
    if (p.x < nxt.x && pr.x < p.x) {
        kvadrant = true;
        if (pr.y > p.y || p.y > nxt.y) smer1 = 1, smer2 = 1;
        if (pr.y < p.y || p.y < nxt.y) smer1 = -1, smer2 = 1;
    }
    if (p.x < nxt.x && pr.x == p.x && pr.y < p.y) {
        kvadrant = true;
        smer1 = -1, smer2 = 1;
    }
    if (p.x > nxt.x && pr.x > p.x) {
        kvadrant = true;
        if (pr.y > p.y || p.y > nxt.y) smer1 = 1, smer2 = -1;
        if (pr.y < p.y || p.y < nxt.y) smer1 = -1, smer2 = -1;
    }
    if (p.x > nxt.x && pr.x == p.x) {
        smer1 = 1;
        if (pr.y > p.y) kvadrant = true, smer2 = -1;
    }
    if (p.x == nxt.x && pr.x < p.x && p.y < nxt.y) {
        kvadrant = true;
        smer2 = -1;
    }
    if (p.x == nxt.x && pr.x > p.x) {
        smer1 = -1;
        if (p.y > nxt.y) kvadrant = true, smer2 = 1;
    }
    if (p.x == pr.x && nxt.x > p.x) {
        smer1 = -1;
        if (p.y > pr.y) kvadrant = true, smer2 = 1;
    }
    if (pr.x >= p.x && p.x >= nxt.x && (pr.y <= p.y || p.y <= nxt.y)) smer2 = -1;

    float os = (static_cast<float>(std::atan(static_cast<double>(kk))) +
                static_cast<float>(std::atan(static_cast<double>(k)))) / 2;
    if (kvadrant) os = static_cast<float>(static_cast<double>(os) + kPi / 2);
    const int okrajE = settings.okrajE;
    double o = okrajE;
    // Example: okrajE 10 gives dlzka 14; at os = pi/4, 14 * 0.707 = 9.9 truncates to 9, so the
    // offset is (9, 9) with its signs.
    int dlzka = static_cast<int>(std::sqrt(o * o + o * o));
    auto capped = [&](double v) {
        double a = std::fabs(v);
        // Clamping before the conversion keeps huge magnitudes from overflowing long long; the
        // result is at most okrajE.
        long long t = a < 4e18 ? static_cast<long long>(a) : static_cast<long long>(4e18);
        return static_cast<int>(t < okrajE ? t : okrajE);
    };
    int dy = capped(dlzka * std::sin(static_cast<double>(os))) * smer2;
    int dx = capped(dlzka * std::cos(static_cast<double>(os))) * smer1;
    float dk = k - kk;
    // Near-vertical corners, with all three x within 9, push straight sideways away from the
    // centroid; when p.x equals c.x, the earlier signs stay and both offsets become the full
    // okrajE.
    if (dk > -5 && dk < 5 && std::abs(pr.x - p.x) <= 9 && std::abs(p.x - nxt.x) <= 9 && std::abs(nxt.x - pr.x) <= 9) {
        if (p.x < c.x) smer1 = -1, smer2 = 0;
        if (p.x > c.x) smer1 = 1, smer2 = 0;
        dy = okrajE * smer2;
        dx = okrajE * smer1;
    }
    VPoint v;
    v.point = Point(p.x + dx, p.y + dy);
    // The offset is also returned as medzera, which a board uses as the step between its slots.
    v.medzera = Point(dx, dy);
    return v;
}

// Each kept hull corner gets a border point and a board, numbered consecutively from 0, so
// OkrajKonvex[i] and board i describe the same corner.
void Graph::BuildOutline(Zhluk* z) {
    z->KonvexHull = MakeKonvex(z);
    z->OkrajKonvex.clear();
    if (z->KonvexHull.empty()) return;
    z->centroid = centroidOf(z->KonvexHull);
    std::vector<Point> H(z->KonvexHull.begin(), z->KonvexHull.end());
    const size_t n = H.size();
    int ii = 0;
    for (size_t i = 0; i < n; ++i) {
        // Neighbours wrap around, so the first corner's previous corner is the last one.
        Point pr = H[(i + n - 1) % n], p = H[i], nx = H[(i + 1) % n];
        Line in = MakeLine(pr, p), out = MakeLine(p, nx);
        // Corners between two vertical sides get neither a border point nor a board.
        if (in.vertical && out.vertical) continue;
        float kin = in.vertical ? static_cast<float>(in.vx) : in.k;  // a vertical side passes its x
        float kout = out.vertical ? static_cast<float>(out.vx) : out.k;
        VPoint v = FindOkrajPoint(p, kin, kout, z->centroid, pr, nx);
        z->OkrajKonvex.push_back(v.point);
        // If board ii already exists in this cluster, create returns the old board unchanged.
        Nastenka::create(z, ii, v);
        ++ii;
    }
}

}  // namespace kelvara
