// Crossing angles: the one-atan2 shortcut gives the same bits as taking the smaller of both angles.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "crossing_record.h"
#include "test_support.h"

using namespace kelvara;
using kelvara::test::bitsOf;

namespace {

float bothAngles(Point u, Point X, Point s, Point t) {
    float u1 = Graph::ComputeU(u, X, s), u2 = Graph::ComputeU(u, X, t);
    return u1 < u2 ? u1 : u2;
}

}  // namespace

// Near right angles the dots are tiny against the cross products, so atan2 lands next to pi/2:
// the cases below have dots of +-1 and 0, coordinates in the millions, and ends on X itself.
TEST(CrossingRecord, AngleEqualsTheSmallerOfBoth) {
    struct Case {
        Point u, X, s, t;
    } cases[] = {
        {{0, 0}, {1000, 0}, {1000, 1000}, {1000, -1000}},                // right angle: both dots 0
        {{0, 0}, {1000, 0}, {1001, 1000}, {999, -1000}},                 // dots of opposite sign, tiny
        {{0, 0}, {1000, 0}, {999, 1000}, {1001, -1000}},
        {{-3000000, 7}, {0, 0}, {1, 3000000}, {-1, -3000000}},           // huge crosses, dots of +-3e6
        {{5, 5}, {5, 5}, {10, 0}, {0, 10}},                              // u on X
        {{0, 0}, {100, 100}, {100, 100}, {200, 0}},                      // s on X
        {{0, 0}, {100, 0}, {50, 1}, {150, -1}},                          // nearly the same line
    };
    for (const Case& c : cases)
        EXPECT_EQ(bitsOf(crossingAngle(c.u, c.X, c.s, c.t)), bitsOf(bothAngles(c.u, c.X, c.s, c.t)))
            << c.u.x << "," << c.u.y << " " << c.s.x << "," << c.s.y;

    std::mt19937 rng(11);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int i = 0; i < 400000; ++i) {
        const int scale = i % 4 == 0 ? 2000000 : 20000;
        Point X(pick(0, scale), pick(0, scale));
        Point d(pick(-scale, scale), pick(-scale, scale));
        Point u(X.x - d.x, X.y - d.y);
        // s and t on either side of X, often within a few units of the perpendicular to u-X.
        const int m = pick(1, 50), jitter = i % 2 ? 2 : scale;
        Point w(-d.y / m + pick(-jitter, jitter), d.x / m + pick(-jitter, jitter));
        Point s(X.x + w.x, X.y + w.y), t(X.x - w.x + pick(-jitter, jitter), X.y - w.y + pick(-jitter, jitter));
        ASSERT_EQ(bitsOf(crossingAngle(u, X, s, t)), bitsOf(bothAngles(u, X, s, t)))
            << u.x << "," << u.y << " " << X.x << "," << X.y << " " << s.x << "," << s.y << " " << t.x << "," << t.y;
    }
}
