// Heuristic 3's route search: A* from centre to centre over the vertices' corners, with lazy sight tests.
#pragma once

#include <cstdint>
#include <memory>
#include <queue>
#include <tuple>
#include <vector>

#include "heuristic3/crossing_index.h"
#include "heuristic3/obstacle_index.h"
#include "heuristic3/ortho_search.h"
#include "kelvara/graph.h"

namespace kelvara::h3 {

// A found route: its inner points (corners of the clearance or plain rectangles, cluster slots)
// and how many vertices it enters that are not its own.
struct Found {
    std::vector<VPoint> inner;
    int hard = 0;
    // Where the route enters vertices: the vertices that decided it (those over an end's centre
    // and those that stood in the way of the searches that found no clean route), ascending; a
    // move of one may clean it.
    std::vector<int> deciders;
};

class Router {
public:
    // Reads the graph's vertices and clusters; the clusters' board slots are read when used, so
    // edges put on them between two routes are seen by the next one.
    explicit Router(const Graph& g);
    // With `crossings`, a route pays for crossing the segments noted there (the edges before it).
    Found route(const Edge* e, CrossingIndex* crossings = nullptr);
    // The orthogonal route of e (its grid is made at the first call). With `countCrossings` it
    // pays for crossing the orthogonal routes found before it this way, and is noted among them.
    OrthoFound routeOrthogonal(const Edge* e, bool countCrossings = false);
    const ObstacleIndex& index() const { return index_; }
    // Vertices a segment of edge e enters that are not its own (the same test the search uses).
    int entered(const Edge* e, Point p, Point q) const { return index_.shoot(p, q, exempt(e), false).hard; }

private:
    struct SNode {
        Point p;
        int key;
        int parent;
        double g;
        bool counted;  // the crossings of the segment from the parent are in g
        double length;  // of the way from the start
    };
    // What a search may pass: keep out of the clearance rectangles, keep out of the plain ones
    // (a clearance entered costs a detour), or enter anything at the vertex's entry price.
    enum class Mode { Clearance, Plain, Priced };
    // One best-first search from `from` to `to` over the corners of the vertices in the way.
    struct Frontier {
        using Item = std::tuple<double, uint32_t, int>;  // f, insertion order (ties), pool index
        std::vector<SNode> pool;
        std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
        std::vector<double> best;
        std::vector<uint32_t> bestStamp, closedStamp;
        uint32_t stamp = 0, seq = 0;
        Point from, to;
        int expansions = 0;
        int reached = -1;  // pool index of the goal once taken
        double longest = 0;  // where positive: no way longer than this is taken
    };
    Exempt exempt(const Edge* e) const;
    Point pointOf(int key) const;
    VPoint vpointOf(int key) const;
    int ownerOf(int key) const { return key < 8 * n_ ? key / 8 : -1; }
    void begin(Frontier& F, Point from, Point to);
    // One expansion: 1 when the goal is taken, -1 when nothing is left to expand, 0 otherwise.
    int step(Frontier& F, Mode mode, const Exempt& ex, bool crossings);
    // A search from S to T and, once that takes a while, one from T to S beside it: where either
    // end's reach is shut in, that side runs out early. No way longer than `longest` is taken.
    // 1 found, 0 none.
    int searchBoth(Point S, Point T, Mode mode, const Exempt& ex, double longest, std::vector<int>& keys);
    std::vector<int> keysOf(const Frontier& F, bool reversed) const;
    // The route S, keys..., T: its points; the vertices and clearance rectangles it enters,
    // summed segment by segment.
    std::vector<Point> pointsOf(Point S, Point T, const std::vector<int>& keys) const;
    void simplify(std::vector<Point>& pts, std::vector<int>& keys, const Exempt& ex) const;
    // Two bends in a row made one where that pays (inner: the route's inner points, pts[1..]).
    // With `crossings`, a merge that crosses more of the routes noted there pays for them.
    void straighten(std::vector<Point>& pts, std::vector<VPoint>& inner, const Exempt& ex, CrossingIndex* crossings) const;
    double bendCost(Point a, Point b, Point c) const;
    static double lengthOf(const std::vector<Point>& pts);
    // From corner `key` (a vertex's, below 8 n), the direction into its box: ix, iy each 1 or -1.
    static void inward(int key, int& ix, int& iy);

    const Graph& g_;
    ObstacleIndex index_;
    int n_ = 0;
    std::vector<Node*> nodes_;
    std::vector<double> price_;             // per vertex: what entering it costs
    std::vector<Nastenka*> clusterBoards_;  // all clusters' boards, cluster after cluster
    std::vector<Zhluk*> clusterOfBoard_;
    std::vector<std::pair<int, int>> clusterRange_;  // per vertex: its cluster's boards [from, to)
    int goalKey_ = 0, startKey_ = 0, keys_ = 0;
    double Kd_ = 1, soft_ = 0, bendScale_ = 0;
    double crossCost_ = 0;  // per crossing with an earlier route
    CrossingIndex* crossings_ = nullptr;
    long long crossBudget_ = 5000;  // segments a crossing-aware search may examine before it gives up
    long long workLimit_ = 0;
    int attempts_ = 0, gaveUp_ = 0;  // crossing-aware searches, and those that gave up
    std::vector<int>* met_ = nullptr;  // where given, the vertices that stood in a search's way

    std::unique_ptr<OrthoSearch> ortho_;
    Frontier forward_, backward_;
    std::vector<uint32_t> triedStamp_;
    uint32_t tryStamp_ = 0;
    std::vector<std::pair<int, int>> todo_;
    std::vector<int> entered_;
};

}  // namespace kelvara::h3
