// The generators' random source: a seeded Mersenne twister and a draw below a bound.
#pragma once

#include <cstdint>
#include <random>

namespace kelvara {

struct Rng {
    std::mt19937 gen;
    explicit Rng(uint32_t seed) : gen(seed) {}
    int below(int n) { return n <= 0 ? 0 : static_cast<int>(gen() % static_cast<uint32_t>(n)); }
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }  // both ends included
};

}  // namespace kelvara
