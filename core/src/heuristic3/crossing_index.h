// Heuristic 3's routed segments in a grid: crossing records, and crossing counts for the search.
#pragma once

#include <cstdint>
#include <vector>

#include "heuristic3/grid.h"
#include "kelvara/graph.h"

namespace kelvara::h3 {

class CrossingIndex {
public:
    // A frame around the drawing; segments leaving it are kept in a list every query reads.
    explicit CrossingIndex(const GridFrame& drawing);
    // Notes the segments of a routed edge; later edges are compared with it.
    void add(Edge* e);
    // Records every crossing (Intersectp) of E's segments with the noted ones, as a pass records
    // the crossings with the edges routed before: E's segments in order, noted edges in the order
    // they were noted, their segments in order. One record in the `ups` of both edges.
    void record(Graph& g, Edge* E);
    // Noted segments the segment u-v crosses properly (exact), for the search's crossing cost.
    int count(Point u, Point v);
    // Segments examined by the queries so far (the work the crossing counts cost).
    long long work() const { return work_; }

private:
    struct Seg {
        Edge* e;
        uint32_t rank, idx;
        Point p, q;
    };
    template <class F>
    void near(Point u, Point v, F&& f);
    GridFrame frame_;
    std::vector<Seg> segs_;
    std::vector<std::vector<uint32_t>> cells_;
    std::vector<uint32_t> outside_;
    std::vector<uint32_t> stamp_, found_;
    uint32_t query_ = 0, rank_ = 0;
    long long work_ = 0;
};

}  // namespace kelvara::h3
