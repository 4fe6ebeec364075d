// Where the grid of routed segments files a segment and where a query segment looks, so that every
// crossing Intersectp can report for the pair is seen from both sides.
#pragma once

#include <algorithm>
#include <cmath>

#include "kelvara/point.h"

namespace kelvara {

struct Line;

// The points within `radius` of the segment a-b; `everything` asks for every routed segment.
struct GridBand {
    double ax = 0, ay = 0, bx = 0, by = 0, radius = 0;
    bool everything = false;
};

// A reported crossing X of a query segment q (first argument of Intersectp) with a routed segment r
// lies within 15 of both boxes and on q's float line within a unit; truncating the crossing's x
// moves X along a steep q by up to |slope|. Then a point Z lies within 26 plus its float-line slack
// of r, and within 26 plus q's slack of q extended along its line by 1.5 (|slope| + 17) and widened
// by |slope| + 2 (both only when |slope| > 1):
// - a vertical line, or both lines steep: Z is X, or the point of r's float line at X's height;
// - otherwise Z is the crossing of the two float lines (within a unit of X in x).
// So the two bands below (margins of 32) always meet, and a cell holding a common point is filed
// for r and walked for q.
GridBand filedBand(Point s, Point t);
GridBand queryBand(Point u, Point v);
GridBand queryBand(Point u, Point v, const Line& uv);  // uv is MakeLine(u, v)

// Calls f(cx, cy) for every cell of side `cell` that meets the points within `radius` in both x
// and y of the band's segment (a superset of the band).
template <class F>
void cellsAlong(const GridBand& band, long long cell, F f) {
    const double c = static_cast<double>(cell), r = band.radius;
    const double px = band.ax, py = band.ay, qx = band.bx, qy = band.by;
    const double x0 = std::min(px, qx), x1 = std::max(px, qx);
    const long long c0 = static_cast<long long>(std::floor((x0 - r) / c));
    const long long c1 = static_cast<long long>(std::floor((x1 + r) / c));
    for (long long cx = c0; cx <= c1; ++cx) {
        double lo = std::max(x0, cx * c - r), hi = std::min(x1, (cx + 1) * c + r);
        if (lo > hi) continue;
        double ya = py, yb = qy;
        if (px != qx) {
            ya = py + (qy - py) * (lo - px) / (qx - px);
            yb = py + (qy - py) * (hi - px) / (qx - px);
        }
        const long long r0 = static_cast<long long>(std::floor((std::min(ya, yb) - r - 1.0) / c));
        const long long r1 = static_cast<long long>(std::floor((std::max(ya, yb) + r + 1.0) / c));
        for (long long cy = r0; cy <= r1; ++cy) f(cx, cy);
    }
}

}  // namespace kelvara
