// A uniform grid frame and the walk over the cells a segment passes (conservatively).
#pragma once

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "kelvara/point.h"

namespace kelvara::h3 {

struct GridFrame {
    long long x0 = 0, y0 = 0, cell = 1024, nx = 1, ny = 1;
    long long cellOf(long long v, long long origin) const {
        long long d = v - origin;
        return d >= 0 ? d / cell : -((-d + cell - 1) / cell);
    }
    bool inside(long long x, long long y) const {
        return x >= x0 && y >= y0 && x < x0 + nx * cell && y < y0 + ny * cell;
    }
};

// Calls f(cell index) for every cell the segment p-q may pass, column by column from p's side,
// each once. The y-range in each column is widened by a unit, so rounding never drops a cell.
// An f that returns bool stops the walk by returning false.
template <class F>
void forCellsAlong(const GridFrame& fr, Point p, Point q, F&& f) {
    const long long minx = std::min(p.x, q.x), maxx = std::max(p.x, q.x);
    const long long miny = std::min(p.y, q.y), maxy = std::max(p.y, q.y);
    const long long c0 = std::max<long long>(0, fr.cellOf(minx, fr.x0)), c1 = std::min(fr.nx - 1, fr.cellOf(maxx, fr.x0));
    const long long dx = static_cast<long long>(q.x) - p.x, dy = static_cast<long long>(q.y) - p.y;
    const bool down = p.x > q.x;  // walk from p: a walk that stops early stops near p
    for (long long i = 0; i <= c1 - c0; ++i) {
        const long long cx = down ? c1 - i : c0 + i;
        long long ylo = miny, yhi = maxy;
        if (dx != 0) {
            const double xa = double(std::max(minx, fr.x0 + cx * fr.cell));
            const double xb = double(std::min(maxx, fr.x0 + (cx + 1) * fr.cell));
            const double ya = p.y + (xa - p.x) * double(dy) / double(dx), yb = p.y + (xb - p.x) * double(dy) / double(dx);
            ylo = std::max(miny, static_cast<long long>(std::floor(std::min(ya, yb))) - 1);
            yhi = std::min(maxy, static_cast<long long>(std::ceil(std::max(ya, yb))) + 1);
        }
        const long long r0 = std::max<long long>(0, fr.cellOf(ylo, fr.y0)), r1 = std::min(fr.ny - 1, fr.cellOf(yhi, fr.y0));
        for (long long cy = r0; cy <= r1; ++cy) {
            if constexpr (std::is_same_v<decltype(f(size_t{})), bool>) {
                if (!f(static_cast<size_t>(cy * fr.nx + cx))) return;
            } else {
                f(static_cast<size_t>(cy * fr.nx + cx));
            }
        }
    }
}

}  // namespace kelvara::h3
