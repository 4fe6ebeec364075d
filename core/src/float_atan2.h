// atan2 rounded to float, the same bits as static_cast<float>(std::atan2(y, x)), mostly without
// calling std::atan2: the angle is formed in double to within a few ulps and kept only when every
// value within a slack far wider than that rounds to the same float; otherwise std::atan2 decides.
#pragma once

#include <cmath>

namespace kelvara {

namespace atan2_detail {

constexpr int kSteps = 32;  // the reduction's centres c = k / 32, k = 0..32
// atan(k / 32), each within an ulp of the true value (written from the library's atan).
constexpr double kCentreAngle[kSteps + 1] = {
    0x0.0p+0,
    0x1.ffd55bba97625p-6,
    0x1.ff55bb72cfdeap-5,
    0x1.7ee182602f10fp-4,
    0x1.fd5ba9aac2f6ep-4,
    0x1.3d6eee8c6626cp-3,
    0x1.7b97b4bce5b02p-3,
    0x1.b90d7529260a2p-3,
    0x1.f5b75f92c80ddp-3,
    0x1.18bf5a30bf178p-2,
    0x1.362773707ebccp-2,
    0x1.530ad9951cd4ap-2,
    0x1.6f61941e4def1p-2,
    0x1.8b24d394a1b25p-2,
    0x1.a64eec3cc23fdp-2,
    0x1.c0db4c94ec9f0p-2,
    0x1.dac670561bb4fp-2,
    0x1.f40dd0b541418p-2,
    0x1.0657e94db30d0p-1,
    0x1.1255d9bfbd2a9p-1,
    0x1.1e00babdefeb4p-1,
    0x1.2958e59308e31p-1,
    0x1.345f01cce37bbp-1,
    0x1.3f13fb89e96f4p-1,
    0x1.4978fa3269ee1p-1,
    0x1.538f57b89061fp-1,
    0x1.5d58987169b18p-1,
    0x1.66d663923e087p-1,
    0x1.700a7c5784634p-1,
    0x1.78f6bbd5d315ep-1,
    0x1.819d0b7158a4dp-1,
    0x1.89ff5ff57f1f8p-1,
    0x1.921fb54442d18p-1};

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
    const double series = t * (1.0 - t2 * (1.0 / 3 - t2 * (1.0 / 5 - t2 * (1.0 / 7 - t2 * (1.0 / 9)))));
    double a = atan2_detail::kCentreAngle[k] + series;
    // The octant by arithmetic, not branches (the signs and sizes of crossing angles' products are
    // random): pi/2 - a when swapped, then pi - a left of the y axis, each with two roundings.
    const double swapped = static_cast<double>(swap), left = static_cast<double>(x < 0.0);
    a += swapped * (kHalfPi - 2.0 * a);
    a += left * (kPi - 2.0 * a);
    a = std::copysign(a, y);
    // The table's and the library's values are within an ulp of the true angle (below 3e-16 for
    // angles up to pi), the series and the sums add a few ulps more, relative ones when no table
    // value or constant enters: the slack is some twenty times all of that.
    const double slack = 1e-14 + 1e-12 * std::fabs(a);
    const float f = static_cast<float>(a);
    if (static_cast<float>(a - slack) == f && static_cast<float>(a + slack) == f) return f;
    return static_cast<float>(std::atan2(y, x));
}

}  // namespace kelvara
