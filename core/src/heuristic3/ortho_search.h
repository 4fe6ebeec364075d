// Heuristic 3's orthogonal routes: A* over (point, direction) on a sparse grid of lines.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "heuristic3/crossing_index.h"
#include "heuristic3/obstacle_index.h"

namespace kelvara::h3 {

// An orthogonal route: its points from end to end, every segment horizontal or vertical. The two
// end points lie inside the end vertices (not always at their centres: a route between vertices
// that face each other runs straight); how many vertices it enters that are not its own.
struct OrthoFound {
    std::vector<Point> points;
    int hard = 0;
};

class OrthoSearch {
public:
    // The grid's lines: every side of every vertex, the sides grown by the clearance, and every
    // centre line. Between two neighbouring lines a step enters a vertex wholly or not at all, so
    // the grid holds a route that enters no other vertex wherever any orthogonal route does.
    OrthoSearch(const ObstacleIndex& index, const std::vector<Point>& centres, int clearance, double Kd, double bend,
                double crossCost);
    OrthoFound route(int a, int b, const Exempt& ex, CrossingIndex* crossings);

private:
    enum class Mode { Clean, Fewest };
    // A* from grid point s to grid point t; false when t is out of reach or `cap` states were
    // taken first (then `capped`). Fewest: steps may enter vertices, each entry dearer than any detour.
    bool search(long long s, long long t, const Exempt& ex, Mode mode, long long cap, bool& capped, std::vector<long long>& path);
    // Breadth-first over clean steps from grid point s: true when its reach ends within `cap` points.
    bool enclosed(long long s, const Exempt& ex, long long cap);
    Point at(long long node) const { return Point(static_cast<int>(xs_[node % nx_]), static_cast<int>(ys_[node / nx_])); }
    long long nodeAt(Point p) const;
    // The neighbour of grid point n in direction d (0 right, 1 down, 2 left, 3 up), or -1.
    long long step(long long n, int d) const;

    const ObstacleIndex& index_;
    std::vector<long long> xs_, ys_;
    long long nx_ = 0, ny_ = 0;
    std::vector<Point> centres_;
    double Kd_, bend_, crossCost_;
    CrossingIndex* crossings_ = nullptr;
    Box endA_, endB_;  // the ends of the route searched
    struct State {
        long long node;
        int dir, parent;  // dir 4: the start, no direction yet
        double g;
    };
    std::vector<State> pool_;
    std::unordered_map<uint64_t, double> best_;
};

}  // namespace kelvara::h3
