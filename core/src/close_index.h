// Which vertices are close (grown rectangles overlap or touch), found through a grid instead of all pairs.
#pragma once

#include <vector>

#include "kelvara/graph.h"

namespace kelvara {

// Cells are a grown rectangle's extent (plus a float slack) on each side, so two close vertices
// stand in the same or in neighbouring cells. The grid only proposes candidates; each one is
// decided by Graph::Intersect with the lower id first, as a full table of pairs would decide it.
class CloseIndex {
public:
    // byId[v] is the vertex with id v; the vertices must not move while the index is used.
    CloseIndex(const Graph& g, const std::vector<Node*>& byId);

    // The vertices close to v (v itself excluded), ascending by id, into out.
    void closeTo(int v, std::vector<int>& out) const;

private:
    struct Cell {
        long long cy, cx;
        int id;
    };
    const Graph& g_;
    const std::vector<Node*>& byId_;
    long long reachX_ = 0, reachY_ = 0;  // largest |dx|, |dy| of a pair the test can accept
    long long cellW_ = 1, cellH_ = 1;
    std::vector<Cell> cells_;  // one per vertex, by row, then column, then id
};

}  // namespace kelvara
