// Heuristic 3's obstacles: vertex rectangles in a uniform grid, with exact segment tests.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "heuristic3/grid.h"
#include "kelvara/graph.h"

namespace kelvara::h3 {

// A closed box in model units; "entering" it means passing through its open interior.
struct Box {
    long long l = 0, t = 0, r = 0, b = 0;
};

// Does the closed segment p-q meet the open box? Exact in 64-bit integers: no axis of the box and
// not the segment's own line separates them. Touching the boundary is allowed.
bool entersBox(Point p, Point q, const Box& box);
// Is the point strictly inside the box?
inline bool insideBox(Point p, const Box& box) {
    return p.x > box.l && p.x < box.r && p.y > box.t && p.y < box.b;
}

// Who may be passed: the two ends are no obstacle at all, and members of the ends' clusters cost
// nothing for coming closer than the clearance (their plain rectangles still block).
struct Exempt {
    int a = -1, b = -1;    // end vertices
    int za = -1, zb = -1;  // their clusters, or -1
    // Vertices over an end's centre: every route enters them, so a search may pass them freely.
    std::vector<int> covers;
    // Vertices whose clearance rectangle holds an end's centre: no route keeps their clearance, so
    // coming closer costs nothing (their plain rectangles still block). Ascending.
    std::vector<int> near;
};

// What a segment meets, among the vertices not exempt.
struct Shot {
    int hard = 0;          // plain rectangles entered
    int soft = 0;          // clearance rectangles entered (plain ones count here too)
    int first = -1;        // the clearance rectangle entered first along the segment, or -1
};

class ObstacleIndex {
public:
    // Vertex i of the graph's node list is obstacle i.
    void build(const Graph& g);
    // What the segment meets. The count stops once more than `hardLimit` vertices are entered.
    // With `entered`, the plain rectangles entered are appended to it.
    Shot shoot(Point p, Point q, const Exempt& ex, bool wantFirst = true, int hardLimit = INT_MAX,
               std::vector<int>* entered = nullptr) const;
    // Whether the segment keeps out of every clearance rectangle (plain rectangle where only that
    // one is kept out of), and if not, the one it enters first: `first`, with `hard` and `soft`
    // counting only what was met before the walk could stop (at least one).
    Shot firstEntered(Point p, Point q, const Exempt& ex) const;
    // What the horizontal or vertical segment p-q meets: the counts `shoot` gives, found without
    // its walk and bookkeeping (each box counted in one cell only), for searches that take many
    // short axis-parallel steps.
    Shot axisShot(Point p, Point q, const Exempt& ex) const;
    // The nearest side (plain or grown) beyond p in direction d (0 right, 1 down, 2 left, 3 up)
    // of a vertex whose closed clearance rectangle holds p's line: up to there nothing along the
    // line, nor a step off it, meets a vertex differently. LLONG_MAX (right, down) or LLONG_MIN
    // (left, up) where there is none. Sides beyond `limit` are not looked for (it is returned
    // where nothing comes before it). `first`: what the first unit of the way meets, as
    // `axisShot` tells, which holds up to that side.
    long long nextSide(Point p, int d, long long limit, const Exempt& ex, Shot& first) const;
    // Does the ray from p in direction d enter the plain rectangle of a vertex not exempt before
    // it passes `limit` (a coordinate along the ray)? A rectangle p is inside already counts.
    bool blockedBefore(Point p, int d, long long limit, const Exempt& ex) const;
    // Is the point strictly inside the plain rectangle of a vertex not exempt?
    bool blocked(Point p, const Exempt& ex) const;
    // Is corner c of obstacle `owner` on the side of another plain rectangle not exempt (in it,
    // and not its corner)? The free space then makes no turn at c that a shortest route bends round.
    bool flatCorner(Point c, int owner, const Exempt& ex) const;
    // Does the segment keep out of every plain rectangle not exempt? Stops at the first one entered.
    bool clear(Point p, Point q, const Exempt& ex) const;
    // Vertices not exempt whose plain rectangle holds the point strictly inside, ascending.
    void covering(Point p, const Exempt& ex, std::vector<int>& out) const;
    // `ex` with the vertices over S or over T (every route between them enters those) as covers.
    Exempt withCovers(Point S, Point T, const Exempt& ex) const;
    // The box around every clearance rectangle.
    const Box& bounds() const { return bounds_; }
    size_t size() const { return plain_.size(); }
    const GridFrame& frame() const { return frame_; }
    const Box& plain(int i) const { return plain_[i]; }
    const Box& grown(int i) const { return grown_[i]; }
    int cluster(int i) const { return cluster_[i]; }
    // May a route come closer to vertex i than the clearance (an end, a cover, an end's cluster, near an end)?
    bool nearExempt(int i, const Exempt& ex) const { return softExempt(i, ex); }
    // Obstacles whose clearance rectangle meets the closed box, ascending.
    void within(const Box& box, std::vector<int>& out) const;

private:
    bool hardExempt(int i, const Exempt& ex) const {
        return i == ex.a || i == ex.b || (!ex.covers.empty() && std::binary_search(ex.covers.begin(), ex.covers.end(), i));
    }
    bool softExempt(int i, const Exempt& ex) const {
        return hardExempt(i, ex) || (cluster_[i] != -1 && (cluster_[i] == ex.za || cluster_[i] == ex.zb)) ||
               (!ex.near.empty() && std::binary_search(ex.near.begin(), ex.near.end(), i));
    }
    long long cellOf(long long v, long long origin) const { return frame_.cellOf(v, origin); }

    std::vector<Box> plain_, grown_;
    std::vector<int> cluster_;
    GridFrame frame_;
    Box bounds_;
    std::vector<uint32_t> start_;  // cell c holds items_[start_[c] .. start_[c+1])
    std::vector<int> items_;
    mutable std::vector<uint32_t> stamp_;
    mutable uint32_t query_ = 0;
};

}  // namespace kelvara::h3
