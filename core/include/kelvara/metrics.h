// Quality figures of a routed drawing, beside the quality score.
#pragma once

#include "kelvara/graph.h"

namespace kelvara {

struct Metrics {
    int edges = 0;            // every edge, loops and each edge of a pair included
    // Edges (loops included) with a segment through the interior of a vertex not their own.
    int violations = 0;
    // Edge-vertex pairs where the edge's route (a loop's too) enters the interior of that vertex,
    // not one of its ends: an edge through three vertices counts three.
    long long entries = 0;
    // Edges (loops included) with a segment through the interior of the clearance rectangle (the vertex grown by
    // `okrajE`) of a vertex that is neither an end nor in an end's cluster.
    int clearance = 0;
    long long crossings = 0;  // crossing segment pairs of edges (and loops) that share no end vertex
    // Segment pairs of two different edges that lie on one line and share a stretch of positive
    // length: one edge drawn on top of the other.
    long long overlaps = 0;
    double meanBends = 0, maxBends = 0;
    double meanRatio = 0, maxRatio = 0;  // route length over centre-to-centre distance
    // Bends and ratios are those of the edges; loops, drawn and never routed, are left out of them.
};

// What is measured: the edges as routed, or each edge as the straight line between its vertex
// centres (loops as drawn), the drawing routing is compared with.
enum class Lines { Routes, Straight };

Metrics ComputeMetrics(const Graph& g, Lines lines = Lines::Routes);

}  // namespace kelvara
