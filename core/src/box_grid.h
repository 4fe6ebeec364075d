// A uniform grid of boxes that proposes the boxes near a query box (pruning only: callers decide).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace kelvara {

// Boxes are filed by the cells their closed extent covers; a box that would cover many cells is
// kept aside and proposed to every query. A query proposes every box whose extent meets the
// query's closed extent (some more than once, some that do not meet), so a caller that applies
// its own exact test to each proposal finds the same boxes as a test of all of them.
class BoxGrid {
public:
    explicit BoxGrid(long long cell) : cell_(std::max(1LL, cell)) {}

    // Files box `id` (any corners: the extent runs from the smaller to the larger of each pair).
    void add(int id, long long ax, long long ay, long long bx, long long by) {
        ++count_;
        const long long cx0 = cellOf(std::min(ax, bx)), cx1 = cellOf(std::max(ax, bx));
        const long long cy0 = cellOf(std::min(ay, by)), cy1 = cellOf(std::max(ay, by));
        if ((cx1 - cx0 + 1) * (cy1 - cy0 + 1) > kMaxCells) {
            wide_.push_back(id);
            return;
        }
        for (long long cy = cy0; cy <= cy1; ++cy)
            for (long long cx = cx0; cx <= cx1; ++cx) cells_[key(cx, cy)].push_back(id);
    }

    // Calls f(id) for the boxes that may meet [x0, x1] x [y0, y1] until f returns false; false then.
    template <class F>
    bool forNear(double x0, double y0, double x1, double y1, F&& f) const {
        for (int id : wide_)
            if (!f(id)) return false;
        const long long cx0 = cellOf(std::floor(x0)), cx1 = cellOf(std::ceil(x1));
        const long long cy0 = cellOf(std::floor(y0)), cy1 = cellOf(std::ceil(y1));
        const long long many = static_cast<long long>(count_) + 1;
        if (cx1 - cx0 + 1 > many || cy1 - cy0 + 1 > many || (cx1 - cx0 + 1) * (cy1 - cy0 + 1) > many) {
            // A query over more cells than there are boxes: every filed box instead.
            for (const auto& kv : cells_)
                for (int id : kv.second)
                    if (!f(id)) return false;
            return true;
        }
        for (long long cy = cy0; cy <= cy1; ++cy)
            for (long long cx = cx0; cx <= cx1; ++cx) {
                auto it = cells_.find(key(cx, cy));
                if (it == cells_.end()) continue;
                for (int id : it->second)
                    if (!f(id)) return false;
            }
        return true;
    }

private:
    static constexpr long long kMaxCells = 64;
    long long cellOf(double v) const {
        const double c = std::floor(v / static_cast<double>(cell_));
        return static_cast<long long>(std::clamp(c, -1e15, 1e15));
    }
    long long cellOf(long long v) const { return v >= 0 ? v / cell_ : -((-v + cell_ - 1) / cell_); }
    static uint64_t key(long long cx, long long cy) {
        return (static_cast<uint64_t>(cx) * 0x9E3779B97F4A7C15ULL) ^ static_cast<uint64_t>(cy);
    }
    long long cell_;
    size_t count_ = 0;
    std::unordered_map<uint64_t, std::vector<int>> cells_;
    std::vector<int> wide_;
};

}  // namespace kelvara
