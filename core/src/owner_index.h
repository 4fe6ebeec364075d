// Owners (clusters and vertices) filed by where their spokes run, so that a segment test visits
// only the owners whose spokes the segment can cut, instead of every owner.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kelvara/graph.h"
#include "line_bins.h"
#include "routed_grid.h"

namespace kelvara {

// A spoke runs from a board's next free slot to its owner's centre; the segment a-b cuts it when
// Intersectn(a, b, slot, centre) holds. That happens in one of two ways:
// - the segments meet, where Intersectp would report the crossing too: then the band the grid
//   of routed segments files the spoke under and the band it walks for a-b share a cell;
// - the "nearly the same line" rule: both lines non-vertical with slope and intercept each within
//   0.1, wherever the spoke lies.
// The index files each spoke's owner along the spoke in a grid (for the first way) and by the
// spoke's slope and intercept in steps of 0.1 (for the second), and finds every owner either
// way can reach. It prunes only: the exact tests decide, in the callers' order.
class OwnerIndex {
public:
    struct Owner {
        Point centre;
        const BoardMap* boards = nullptr;
        SpokeBox* box = nullptr;
    };

    OwnerIndex() = default;
    OwnerIndex(const OwnerIndex&) = delete;
    OwnerIndex& operator=(const OwnerIndex&) = delete;
    ~OwnerIndex() { detach(); }

    // Files the owners under slots 0, 1, ... in the given order, and hooks their boxes so that a
    // spoke whose slot moved (or a new board's spoke) is filed anew before the next query. Slots
    // below `split` (the clusters) are filed apart from the others (the vertices), so a query for
    // one kind does not walk the other's entries.
    void attach(std::vector<Owner> owners, long long cell, int split = 0);
    // Unhooks the boxes; the index is empty afterwards.
    void detach();
    bool attached() const { return !owners_.empty(); }

    // The slots in [lo, hi) of the owners with a spoke the segment a-b may cut, ascending; false
    // when the segment is too steep for the grid (then every owner must be tried).
    bool candidates(Point a, Point b, int lo, int hi, std::vector<int>& out);

private:
    struct Spoke {
        int owner = 0;
        const Nastenka* board = nullptr;
        std::vector<uint32_t> cells;  // cells it is filed in
        bool hasLine = false;         // filed by its line (not vertical)
        LineBins::Key line;
    };

    void addSpoke(int owner, const Nastenka* board);
    void cellsOf(Point slot, Point centre, std::vector<uint32_t>& out) const;
    static void dropFrom(std::vector<int>& v, int owner);
    void refile(Spoke& s);
    void refileMoved();
    template <class F>
    void forCells(const GridBand& band, F f) const;

    std::vector<Owner> owners_;
    std::vector<Spoke> spokes_;
    std::unordered_map<const Nastenka*, size_t> spokeOf_;
    std::vector<std::pair<int, const Nastenka*>> moved_;
    int part(int owner) const { return owner < split_ ? 0 : 1; }
    // By part (slots below split_, the others):
    std::vector<std::vector<int>> cells_[2];  // owner slots, once per spoke filed there
    LineBins lines_[2];                       // owner slots, once per non-vertical spoke
    int split_ = 0;
    long long cell_ = 512, cols_ = 1, rows_ = 1;
    double originX_ = 0, originY_ = 0;
    std::vector<uint32_t> seen_;
    std::vector<uint32_t> walked_;  // the cells of one query
    std::vector<uint32_t> fresh_;  // scratch: a spoke's cells as it runs now
    uint32_t query_ = 0;
};

}  // namespace kelvara
