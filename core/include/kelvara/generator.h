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
enum class Family { Random, Grid, Clustered, RandomFar, ClusteredFar, Overlapping };

struct GenOptions {
    Family family = Family::Random;
    int vertices = 50;
    uint32_t seed = 1;
    int edgesPerVertex = 2;  // each vertex joins about this many near (or, -Far, random) vertices
};

std::unique_ptr<Graph> Generate(const GenOptions& o);
bool ParseFamily(const std::string& name, Family& out);
const char* FamilyName(Family f);

}  // namespace kelvara
