// A uniform grid of boxes that proposes the boxes near a query box (pruning only: callers decide).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace kelvara {

// Boxes are filed by the cells their closed extent covers, in a grid over a given area; a cell
// beyond the area files into the nearest border cell, so filing and looking up still meet. A box
// that would cover many cells is kept aside and proposed to every query. A query proposes every
// box whose extent meets the query's closed extent (some more than once, some that do not meet),
// so a caller that applies its own exact test to each proposal finds the same boxes as a test of
// all of them.
class BoxGrid {
public:
    // Cells of side `cell` (made larger where the area would need more than about `expected` x 4).
    BoxGrid(long long cell, long long x0, long long y0, long long x1, long long y1, size_t expected)
        : cell_(std::max(1LL, cell)), x0_(std::min(x0, x1)), y0_(std::min(y0, y1)) {
        const double w = static_cast<double>(std::max(x0, x1) - x0_) + 1, h = static_cast<double>(std::max(y0, y1) - y0_) + 1;
        const double most = 4.0 * static_cast<double>(expected) + 16.0;
        if ((w / static_cast<double>(cell_) + 1) * (h / static_cast<double>(cell_) + 1) > most)
            cell_ = static_cast<long long>(std::ceil(std::sqrt(w * h / most))) + 1;
        nx_ = static_cast<long long>(w / static_cast<double>(cell_)) + 1;
        ny_ = static_cast<long long>(h / static_cast<double>(cell_)) + 1;
        cells_.resize(static_cast<size_t>(nx_ * ny_));
    }

    // Files box `id` (any corners: the extent runs from the smaller to the larger of each pair).
    void add(int id, long long ax, long long ay, long long bx, long long by) {
        ++count_;
        const long long cx0 = column(static_cast<double>(std::min(ax, bx))), cx1 = column(static_cast<double>(std::max(ax, bx)));
        const long long cy0 = row(static_cast<double>(std::min(ay, by))), cy1 = row(static_cast<double>(std::max(ay, by)));
        if ((cx1 - cx0 + 1) * (cy1 - cy0 + 1) > kMaxCells) {
            wide_.push_back(id);
            return;
        }
        for (long long cy = cy0; cy <= cy1; ++cy)
            for (long long cx = cx0; cx <= cx1; ++cx) cells_[static_cast<size_t>(cy * nx_ + cx)].push_back(id);
    }

    // Calls f(id) for the boxes that may meet [x0, x1] x [y0, y1] until f returns false; false then.
    template <class F>
    bool forNear(double x0, double y0, double x1, double y1, F&& f) const {
        for (int id : wide_)
            if (!f(id)) return false;
        const long long cx0 = column(std::floor(x0)), cx1 = column(std::ceil(x1));
        const long long cy0 = row(std::floor(y0)), cy1 = row(std::ceil(y1));
        for (long long cy = cy0; cy <= cy1; ++cy)
            for (long long cx = cx0; cx <= cx1; ++cx)
                for (int id : cells_[static_cast<size_t>(cy * nx_ + cx)])
                    if (!f(id)) return false;
        return true;
    }

private:
    static constexpr long long kMaxCells = 64;
    long long column(double x) const { return clampCell((x - static_cast<double>(x0_)) / static_cast<double>(cell_), nx_); }
    long long row(double y) const { return clampCell((y - static_cast<double>(y0_)) / static_cast<double>(cell_), ny_); }
    static long long clampCell(double c, long long n) {
        if (!(c >= 0)) return 0;  // NaN too
        return c >= static_cast<double>(n - 1) ? n - 1 : static_cast<long long>(c);
    }
    long long cell_, x0_, y0_, nx_ = 1, ny_ = 1;
    size_t count_ = 0;
    std::vector<std::vector<int>> cells_;
    std::vector<int> wide_;
};

}  // namespace kelvara
