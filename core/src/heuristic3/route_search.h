// Heuristic 3's route search: A* from centre to centre over board slots, with lazy sight tests.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "heuristic3/crossing_index.h"
#include "heuristic3/obstacle_index.h"
#include "heuristic3/ortho_search.h"
#include "kelvara/graph.h"

namespace kelvara::h3 {

// A found route: its inner points (board slots, or vertex corners where no slot is usable) and how
// many vertices it enters that are not its own.
struct Found {
    std::vector<VPoint> inner;
    int hard = 0;
    // Where the route enters vertices: the vertices that decided it (those over an end's centre
    // and those of the window that proved no clean route), ascending; a move of one may clean it.
    std::vector<int> deciders;
};

class Router {
public:
    // Reads the graph's vertices, clusters and boards; the boards' slots are read when used, so
    // edges put on boards between two routes are seen by the next one.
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
        int hard;      // vertices entered on the way (complete search only)
    };
    Exempt exempt(const Edge* e) const;
    Point pointOf(int key) const;
    VPoint vpointOf(int key) const;
    int ownerOf(int key) const { return key < 8 * n_ ? key / 8 : -1; }
    // Best-first search that aims at the goal and at the corners of what stands in the way; fast,
    // but it may miss a clean route: `complete` decides then.
    bool search(Point S, Point T, const Exempt& ex, std::vector<int>& keys);
    // What a complete search in one window found.
    struct Outcome {
        bool found = false;
        int hard = 0;           // vertices the route enters
        bool enclosed = false;  // not found, and S's clean reach proven to end inside the window
        std::vector<int> keys;
    };
    // Best-first search over every slot and free corner of the vertices meeting `window`, each
    // candidate tested from every node it expands. With `clean` only segments that enter no vertex
    // are taken; otherwise the cost is the vertices entered first, then the weighted cost.
    Outcome complete(Point S, Point T, const Exempt& ex, bool clean, const Box& window);
    // The complete searches in windows around the ends that widen until the answer is proven.
    bool cleanRoute(Point S, Point T, const Exempt& ex, std::vector<int>& keys);
    int fewestEntered(Point S, Point T, const Exempt& ex, int lowest, std::vector<int>& keys);
    // The route S, keys..., T: its points; the vertices and clearance rectangles it enters,
    // summed segment by segment; its length; its weighted cost as the search counts it, with its
    // crossings of `crossings` if given.
    std::vector<Point> pointsOf(Point S, Point T, const std::vector<int>& keys) const;
    Shot along(Point S, Point T, const std::vector<int>& keys, const Exempt& ex) const;
    double routeLength(Point S, Point T, const std::vector<int>& keys) const;
    double routeCost(Point S, Point T, const std::vector<int>& keys, const Exempt& ex, CrossingIndex* crossings) const;
    Box windowAround(Point S, Point T, long long grow) const;
    bool wholeDrawing(const Box& w) const;
    void simplify(std::vector<Point>& pts, std::vector<int>& keys, const Exempt& ex) const;
    double segmentCost(Point p, Point q, const Shot& s) const;
    double bendCost(Point a, Point b, Point c) const;

    const Graph& g_;
    ObstacleIndex index_;
    int n_ = 0;
    std::vector<Node*> nodes_;
    std::vector<Nastenka*> vertexBoards_;   // 4 per vertex, null where missing
    std::vector<Nastenka*> clusterBoards_;  // all clusters' boards, cluster after cluster
    std::vector<Zhluk*> clusterOfBoard_;
    std::vector<std::pair<int, int>> clusterRange_;  // per vertex: its cluster's boards [from, to)
    int goalKey_ = 0, startKey_ = 0, keys_ = 0;
    double Kd_ = 1, soft_ = 0, bendScale_ = 0;
    double crossCost_ = 0;  // per crossing with an earlier route
    CrossingIndex* crossings_ = nullptr;
    bool keepClear_ = false;  // the search takes no segment into another vertex's clearance
    int maxExpansions_ = 0;
    long long wide_ = 0;  // width + height of a vertex
    long long crossBudget_ = 20000;  // segments a crossing-aware search may examine before it gives up
    long long workLimit_ = 0;
    int attempts_ = 0, gaveUp_ = 0;  // crossing-aware searches, and those that gave up

    std::unique_ptr<OrthoSearch> ortho_;
    std::vector<SNode> pool_;
    std::vector<double> best_;
    std::vector<int> bestHard_;
    std::vector<uint32_t> bestStamp_, closedStamp_, triedStamp_, restStamp_;
    std::vector<double> rest_;
    uint32_t searchStamp_ = 0, tryStamp_ = 0;
    std::vector<int> window_;
    std::vector<std::pair<int, Point>> candidates_;
};

}  // namespace kelvara::h3
