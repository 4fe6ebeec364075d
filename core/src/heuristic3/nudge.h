// Spreading orthogonal routes apart where they share a channel.
#pragma once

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
std::vector<Edge*> NudgeRoutes(const Graph& g, const ObstacleIndex& index, const std::vector<Edge*>& edges);

}  // namespace kelvara::h3
