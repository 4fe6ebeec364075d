// atan2 rounded to float: the fast path gives the library's bits in every quadrant, at the
// reduction's centres and between them, near the axes and the diagonals, and for the special values.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "float_atan2.h"
#include "test_support.h"

using namespace kelvara;
using kelvara::test::bitsOf;

namespace {

void expectLibraryBits(double y, double x) {
    const float want = static_cast<float>(std::atan2(y, x)), got = atan2ToFloat(y, x);
    if (std::isnan(want)) {
        EXPECT_TRUE(std::isnan(got)) << y << " " << x;
        return;
    }
    ASSERT_EQ(bitsOf(got), bitsOf(want)) << std::hexfloat << y << " " << x;
}

}  // namespace

TEST(FloatAtan2, SpecialValuesFollowTheLibrary) {
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    const double values[] = {0.0, -0.0, 1.0, -1.0, 3.0, -7.5, 1e-300, -1e-300, 1e300, -1e300, 1e308, inf, -inf, nan};
    for (double y : values)
        for (double x : values) expectLibraryBits(y, x);
}

// The dot and cross products of integer coordinates in the millions, as floats (ComputeU's
// arguments), in all four quadrants; ratios placed on and beside every centre k/32 of the
// reduction, both ways round; and angles next to the axes, the diagonals and pi.
TEST(FloatAtan2, EqualsTheLibraryRoundedToFloat) {
    std::mt19937_64 rng(5);
    auto pick = [&](long long lo, long long hi) { return std::uniform_int_distribution<long long>(lo, hi)(rng); };
    for (int i = 0; i < 2000000; ++i) {
        const long long scale = i % 3 == 0 ? 3000000 : (i % 3 == 1 ? 30000 : 300);
        const long long ax = pick(-scale, scale), ay = pick(-scale, scale), bx = pick(-scale, scale), by = pick(-scale, scale);
        expectLibraryBits(static_cast<float>(ax * by - ay * bx), static_cast<float>(ax * bx + ay * by));
    }
    for (int k = 0; k <= 32; ++k)
        for (int i = 0; i < 20000; ++i) {
            const double d = static_cast<double>(pick(1, 1LL << 40));
            const double off = (i % 4 == 0) ? 0.0 : static_cast<double>(pick(-1000, 1000)) * (i % 4 == 1 ? 1e-12 : 1e-4);
            const double n = d * (k / 32.0 + off);
            if (n <= 0.0) continue;
            for (int q = 0; q < 8; ++q) {
                const double a = q & 1 ? -n : n, b = q & 2 ? -d : d;
                if (q & 4) expectLibraryBits(b, a);
                else expectLibraryBits(a, b);
            }
        }
    for (int i = 0; i < 200000; ++i) {
        const double big = static_cast<double>(pick(1, 1LL << 50)), small = static_cast<double>(pick(1, 1000));
        expectLibraryBits(small, big), expectLibraryBits(-small, big), expectLibraryBits(small, -big);
        expectLibraryBits(-small, -big), expectLibraryBits(big, small), expectLibraryBits(big, -small);
    }
}
