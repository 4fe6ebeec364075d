// atan2 rounded to float, the same bits as static_cast<float>(std::atan2(y, x)), mostly without
// calling std::atan2: the angle is formed in double to within a few ulps and kept only when every
// value within a slack far wider than that rounds to the same float; otherwise std::atan2 decides.
#pragma once

#include <array>
#include <cmath>

namespace kelvara {

namespace atan2_detail {

constexpr int kSteps = 32;  // the reduction's centres c = k / 32, k = 0..32

inline const std::array<double, kSteps + 1>& centreAngles() {
    static const std::array<double, kSteps + 1> table = [] {
        std::array<double, kSteps + 1> t{};
        for (int k = 0; k <= kSteps; ++k) t[static_cast<size_t>(k)] = std::atan(static_cast<double>(k) / kSteps);
        return t;
    }();
    return table;
}

}  // namespace atan2_detail

inline float atan2ToFloat(double y, double x) {
    const double ax = std::fabs(x), ay = std::fabs(y);
    // Zeros (signed), infinities and NaNs: the library's rules.
    if (!(ax > 0.0 && ay > 0.0 && ax < 1e300 && ay < 1e300)) return static_cast<float>(std::atan2(y, x));
    constexpr double kPi = 3.14159265358979323846, kHalfPi = kPi / 2;
    // atan(n / d) with n <= d: atan(c) + atan(t), t = (n - c d) / (d + c n) for the centre c = k / 32
    // nearest n / d, so |t| <= 1/64 and five terms of the series err by less than 1e-21; t itself
    // carries four roundings, a few ulps of a value below 1/64.
    const bool swap = ay > ax;
    const double n = swap ? ax : ay, d = swap ? ay : ax;
    const int k = static_cast<int>(n / d * atan2_detail::kSteps + 0.5);
    const double c = static_cast<double>(k) / atan2_detail::kSteps;
    const double t = (n - c * d) / (d + c * n), t2 = t * t;
    const double series = t * (1.0 - t2 * (1.0 / 3 - t2 * (1.0 / 5 - t2 * (1.0 / 7 - t2 / 9))));
    double a = atan2_detail::centreAngles()[static_cast<size_t>(k)] + series;
    if (swap) a = kHalfPi - a;
    if (x < 0.0) a = kPi - a;
    if (y < 0.0) a = -a;
    // The table's and the library's values are within an ulp of the true angle (below 3e-16 for
    // angles up to pi), the series and the sums add a few ulps more, relative ones when no table
    // value or constant enters: the slack is some twenty times all of that.
    const double slack = 1e-14 + 1e-12 * std::fabs(a);
    const float f = static_cast<float>(a);
    if (static_cast<float>(a - slack) == f && static_cast<float>(a + slack) == f) return f;
    return static_cast<float>(std::atan2(y, x));
}

}  // namespace kelvara
