// Quality figures of a routed drawing, beside the quality score.
#pragma once

#include "kelvara/graph.h"

namespace kelvara {

struct Metrics {
    int edges = 0;            // every edge, loops and each edge of a pair included
    int violations = 0;       // edges with a segment through the interior of a vertex not their own
    // Edges with a segment through the interior of the clearance rectangle (the vertex grown by
    // `okrajE`) of a vertex that is neither an end nor in an end's cluster.
    int clearance = 0;
    long long crossings = 0;  // crossing segment pairs of edges that share no end vertex
    // Segment pairs of two different edges that lie on one line and share a stretch of positive
    // length: one edge drawn on top of the other.
    long long overlaps = 0;
    double meanBends = 0, maxBends = 0;
    double meanRatio = 0, maxRatio = 0;  // route length over centre-to-centre distance
};

Metrics ComputeMetrics(const Graph& g);

}  // namespace kelvara
