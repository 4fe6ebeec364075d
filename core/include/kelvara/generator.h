// Generated graph families (random, grid, clustered), deterministic by seed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "kelvara/graph.h"

namespace kelvara {

enum class Family { Random, Grid, Clustered };

struct GenOptions {
    Family family = Family::Random;
    int vertices = 50;
    uint32_t seed = 1;
    int edgesPerVertex = 2;  // each vertex joins about this many of its near neighbours
};

std::unique_ptr<Graph> Generate(const GenOptions& o);
bool ParseFamily(const std::string& name, Family& out);
const char* FamilyName(Family f);

}  // namespace kelvara
