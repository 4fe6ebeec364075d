// A bound from below of a candidate chain's score, from sums formed without walking the chain.
#pragma once

#include <cstddef>

#include "kelvara/settings.h"

namespace kelvara {

// What a candidate's chain adds up to, as its score sums it: the lengths (from the candidate to the
// edge's end, along the chain, and from the chain's last point to the edge's start) and the bend
// terms, each with the number of terms its float sum adds.
struct ChainSums {
    double length = 0.0, bends = 0.0;
    size_t lengthTerms = 0, bendTerms = 0;
};

// A score at or below the one the candidate's float sums give (weights of at least 0), with
// crossing term U and `reference` the distance between the edge's end centres.
float scoreBelow(const Sett& s, const ChainSums& sums, float reference, float U, int rr);

}  // namespace kelvara
