// One key for the unordered pair of vertex ids a-b, the same whichever end comes first.
#pragma once

#include <algorithm>
#include <cstdint>

namespace kelvara {

inline uint64_t pairKey(int a, int b) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(std::min(a, b))) << 32) |
           static_cast<uint32_t>(std::max(a, b));
}

}  // namespace kelvara
