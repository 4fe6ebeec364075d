// Crossing records: when two segments may cross, and their angle.
#pragma once

#include <cstdint>

#include "kelvara/graph.h"

namespace kelvara {

// Intersectp reports a crossing only inside both segments' boxes widened by 15; segments whose
// widened boxes do not meet can be skipped without changing any result.
inline bool boxesMeet(Point a, Point b, Point c, Point d) {
    const long long w = 15;
    auto lo = [](int u, int v) { return static_cast<long long>(u < v ? u : v); };
    auto hi = [](int u, int v) { return static_cast<long long>(u < v ? v : u); };
    return lo(a.x, b.x) - w <= hi(c.x, d.x) + w && lo(c.x, d.x) - w <= hi(a.x, b.x) + w &&
           lo(a.y, b.y) - w <= hi(c.y, d.y) + w && lo(c.y, d.y) - w <= hi(a.y, b.y) + w;
}

// ComputeU(a, b, c)'s dot product, as the float it passes to atan2.
inline float angleDot(Point a, Point b, Point c) {
    const int64_t abx = static_cast<int64_t>(b.x) - a.x, aby = static_cast<int64_t>(b.y) - a.y;
    const int64_t bcx = static_cast<int64_t>(b.x) - c.x, bcy = static_cast<int64_t>(b.y) - c.y;
    return static_cast<float>(abx * bcx + aby * bcy);
}

// The crossing angle at X of the segment from u with the segment s-t: the smaller of the two.
// A positive dot puts ComputeU at or below the float nearest a right angle and a negative one at
// or above it (atan2 errs by far less than that float's half step), so when the two dots have
// opposite signs the smaller angle is the one with the positive dot and one atan2 suffices; at
// equal angles the two are the same float, so the result is the same bits either way.
inline float crossingAngle(Point u, Point X, Point s, Point t) {
    const float d1 = angleDot(u, X, s), d2 = angleDot(u, X, t);
    if (d1 > 0.0f && d2 < 0.0f) return Graph::ComputeU(u, X, s);
    if (d1 < 0.0f && d2 > 0.0f) return Graph::ComputeU(u, X, t);
    float u1 = Graph::ComputeU(u, X, s), u2 = Graph::ComputeU(u, X, t);
    return u1 < u2 ? u1 : u2;
}

}  // namespace kelvara
