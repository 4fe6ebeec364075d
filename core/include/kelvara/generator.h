// Generated graph families (random, grid, clustered; near or far edges), deterministic by seed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "kelvara/graph.h"

namespace kelvara {

// The -Far families place vertices as their near namesakes but join each vertex to uniformly
// random other vertices anywhere in the drawing, as dependency graphs and networks do.
// Overlapping places about a third of the vertices on top of a neighbour, as a force-directed
// layout does with boxes too big for it; edges join near neighbours.
// DenseFar: vertices of one size (300 x 300) apart from each other in a square of side
// 1000 sqrt(n), twice as many edges as vertices between uniformly random ends.
// OverlapLabels: as a force-directed layout of a labelled graph leaves it: wide flat boxes, a fifth
// to a half of them in piles of 5 to 20 overlapping boxes, the others apart; edges mostly to one of
// the nearest vertices, some to any vertex.
enum class Family { Random, Grid, Clustered, RandomFar, ClusteredFar, Overlapping, DenseFar, OverlapLabels };

struct GenOptions {
    Family family = Family::Random;
    int vertices = 50;
    uint32_t seed = 1;
    int edgesPerVertex = 2;  // each vertex joins about this many near (or, -Far, random) vertices
    // With maxSize > 0, every vertex gets its own width and height, each uniform in
    // [minSize, maxSize], and the layout is spread by the mean size over the settings' width, so
    // the families keep their character with boxes of mixed sizes.
    int minSize = 0, maxSize = 0;
    // This share of the edges (percent) gets a second edge between the same two vertices, every
    // other one in the opposite direction, as state machines and networks have them.
    int doubledPercent = 0;
    // Edges per vertex of the DenseFar and OverlapLabels families (0: theirs, 2 and 2.5); the
    // sizes above do not apply to them, they have their own.
    double edgeRatio = 0;
};

std::unique_ptr<Graph> Generate(const GenOptions& o);
bool ParseFamily(const std::string& name, Family& out);
const char* FamilyName(Family f);

}  // namespace kelvara
