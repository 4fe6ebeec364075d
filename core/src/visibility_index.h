// Uniform grid over the sight-line obstacles, so a sight line meets only the obstacles near it.
#pragma once

#include <cstdint>
#include <vector>

#include "kelvara/graph.h"
#include "line_bins.h"

namespace kelvara {

// A test can only be true for an obstacle whose bounding box lies within a few units of the sight
// line (the computed crossing lies on the line and in both boxes), or, for spokes, whose line is
// "nearly the same" (slope and intercept within 0.1, the Intersectn rule that looks at x only).
// The grid finds the first kind by walking the cells along the line with one cell of slack; a
// second index keyed by (slope, intercept) in steps of 0.1 finds the second kind.
class VisibilityIndex {
public:
    // `boards` numbers the boards whose sight lines are asked for (0 to boards - 1), or is 0.
    VisibilityIndex(const Graph& g, const std::vector<Obstacle>& obstacles, size_t boards = 0);
    // Whether the sight line from board `from` at b1 to board `to` at b2 is blocked (boards as
    // numbered for the constructor, or -1).
    bool blocked(const Graph& g, int kind, Point b1, Point b2, int z1, int z2, int from = -1, int to = -1) const;

private:
    bool test(const Graph& g, const SegmentProbe& probe, size_t i, int kind, int z1, int z2) const;
    const std::vector<Obstacle>& obs_;
    // Each obstacle's box and, for a spoke, its line: formed once for all the sight lines tested.
    struct Box {
        long long x0, x1, y0, y1;
    };
    std::vector<Box> boxes_;
    std::vector<Line> lines_;
    long long minX_ = 0, minY_ = 0, cell_ = 64;
    long long nx_ = 0, ny_ = 0;
    std::vector<std::vector<uint32_t>> cells_;
    LineBins byLine_;  // spokes (not vertical) by their line
    mutable std::vector<uint32_t> stamp_;
    mutable std::vector<uint32_t> cellStamp_;  // cells already searched by the current query
    // The two obstacles that blocked the latest sight lines from the same start: tried first,
    // since consecutive lines from one board (taken in the order of their direction) are mostly
    // stopped by the same spoke; a longer list costs more failed tries than it saves walks.
    mutable std::vector<uint32_t> recent_;
    mutable Point recentFrom_{INT32_MIN, INT32_MIN};
    void remember(uint32_t k) const;
    // The obstacle that blocked the line between boards i < j, at j * (j - 1) / 2 + i: the line
    // back is mostly blocked by it too, so it is tried first there (kept up to 64 MB, about
    // 5 800 boards).
    size_t boards_ = 0;
    mutable std::vector<uint32_t> blockedBy_;
    mutable uint32_t query_ = 0;
};

}  // namespace kelvara
