// Conversions of computed values to the model's integer coordinates.
#pragma once

#include <limits>

namespace kelvara {

// Truncation toward zero into `out`; false for NaN, infinities and values outside int.
inline bool TruncToInt(double v, int& out) {
    if (!(v > static_cast<double>(std::numeric_limits<int>::min()) - 1.0 &&
          v < static_cast<double>(std::numeric_limits<int>::max()) + 1.0))
        return false;
    out = static_cast<int>(v);
    return true;
}

}  // namespace kelvara
