// Spreading orthogonal routes apart where they share a channel.
#pragma once

#include <unordered_map>
#include <vector>

#include "heuristic3/obstacle_index.h"
#include "kelvara/graph.h"

namespace kelvara::h3 {

// Parallel segments of different routes that lie on top of each other or closer than `margin`
// (and overlap along their line) are placed `margin` apart, evenly closer where the vertices
// around leave less room; the order across the channel follows where the segments turn at their
// ends, so that routes do not cross each other in it needlessly. End points move inside their
// vertices, so routes leaving one side of a vertex leave at distinct points. Only routes whose
// segments are all horizontal or vertical take part. Returns the edges whose routes changed.
//
// With `memo`, the spread notes what it ended with, and a later one of the same drawing places
// again only the channels that something changed since could reach (a moved route or vertex, a
// segment still moving when the passes ran out): every other channel would stay where it is, so
// the routes come out as a spread of all channels gives them.
struct SpreadMemo;
std::vector<Edge*> NudgeRoutes(const Graph& g, const ObstacleIndex& index, const std::vector<Edge*>& edges,
                               SpreadMemo* memo = nullptr);

// What the last spread ended with. Its channels all stayed in place in its last pass, except
// near `unsettled`.
struct SpreadMemo {
    struct Kept {
        int a = -1, b = -1;  // end vertices
        std::vector<Point> pts;
    };
    long long margin = -1;  // -1: nothing noted yet
    std::unordered_map<int, Kept> routes;  // the routes that took part, by edge id
    std::vector<Box> plain;  // the vertex rectangles, by obstacle
    std::vector<Box> unsettled;
};

}  // namespace kelvara::h3
