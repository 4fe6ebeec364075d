// Grid and line-key index over the sight-line obstacles; pruning only, the exact tests decide.
#include "visibility_index.h"

#include <algorithm>
#include <cmath>

namespace kelvara {

VisibilityIndex::VisibilityIndex(const Graph& g, const std::vector<Obstacle>& obstacles, size_t boards)
    : obs_(obstacles) {
    stamp_.assign(obs_.size(), 0);
    if (obs_.empty()) return;
    if (boards > 1 && boards * (boards - 1) / 2 <= (size_t(16) << 20)) {
        boards_ = boards;
        blockedBy_.assign(boards * (boards - 1) / 2, UINT32_MAX);
    }
    lines_.reserve(obs_.size());
    boxes_.reserve(obs_.size());
    for (const Obstacle& o : obs_) {
        lines_.push_back(o.kind == Obstacle::Member ? Line{} : Graph::MakeLine(o.p, o.q));
        boxes_.push_back(Box{std::min(o.p.x, o.q.x), std::max(o.p.x, o.q.x), std::min(o.p.y, o.q.y), std::max(o.p.y, o.q.y)});
    }
    long long x0 = obs_[0].p.x, y0 = obs_[0].p.y, x1 = x0, y1 = y0;
    for (const Obstacle& o : obs_) {
        x0 = std::min<long long>({x0, o.p.x, o.q.x});
        y0 = std::min<long long>({y0, o.p.y, o.q.y});
        x1 = std::max<long long>({x1, o.p.x, o.q.x});
        y1 = std::max<long long>({y1, o.p.y, o.q.y});
    }
    const Sett& s = g.settings;
    cell_ = std::max<long long>(64, (g.widestVertex() + g.tallestVertex()) / 2 + 2 * std::llabs(s.okrajE));
    const long long slack = 16;  // the computed crossing stays within a few units of the line
    minX_ = x0 - slack;
    minY_ = y0 - slack;
    auto dims = [&] {
        nx_ = (x1 + slack - minX_) / cell_ + 1;
        ny_ = (y1 + slack - minY_) / cell_ + 1;
    };
    dims();
    while (nx_ * ny_ > 4000000) {
        cell_ *= 2;
        dims();
    }
    cells_.assign(static_cast<size_t>(nx_ * ny_), {});
    cellStamp_.assign(cells_.size(), 0);
    for (size_t i = 0; i < obs_.size(); ++i) {
        const Obstacle& o = obs_[i];
        long long ax = (std::min(o.p.x, o.q.x) - slack - minX_) / cell_, bx = (std::max(o.p.x, o.q.x) + slack - minX_) / cell_;
        long long ay = (std::min(o.p.y, o.q.y) - slack - minY_) / cell_, by = (std::max(o.p.y, o.q.y) + slack - minY_) / cell_;
        ax = std::max(0LL, ax), ay = std::max(0LL, ay), bx = std::min(nx_ - 1, bx), by = std::min(ny_ - 1, by);
        for (long long cy = ay; cy <= by; ++cy)
            for (long long cx = ax; cx <= bx; ++cx) cells_[static_cast<size_t>(cy * nx_ + cx)].push_back(static_cast<uint32_t>(i));
        if (o.kind == Obstacle::Member) continue;
        const Line& l = lines_[i];
        if (l.vertical) continue;  // the nearly-same-line rule needs two non-vertical lines
        byLine_.add(LineBins::key(l), static_cast<uint32_t>(i));
    }
}

bool VisibilityIndex::test(const Graph& g, const SegmentProbe& probe, size_t i, int kind, int z1, int z2) const {
    if (stamp_[i] == query_) return false;
    stamp_[i] = query_;
    const Obstacle& o = obs_[i];
    const Box& box = boxes_[i];
    if (o.kind == Obstacle::Member) {
        if (kind == 0) return false;
        if (kind == 2 && o.zid != z1 && o.zid != z2) return false;
        // Touching a rectangle needs the boxes to meet.
        if (box.x1 < probe.x0 || probe.x1 < box.x0 || box.y1 < probe.y0 || probe.y1 < box.y0) return false;
        return g.obstacleBlocks(o, probe.a, probe.b);
    }
    // Intersectn, with both lines formed once.
    return probe.mayCut(box.x0, box.x1, box.y0, box.y1, lines_[i]) && probe.cuts(o.p, o.q, lines_[i]);
}

void VisibilityIndex::remember(uint32_t k) const {
    auto it = std::find(recent_.begin(), recent_.end(), k);
    if (it != recent_.end()) recent_.erase(it);
    recent_.insert(recent_.begin(), k);
    if (recent_.size() > 2) recent_.pop_back();
}

bool VisibilityIndex::blocked(const Graph& g, int kind, Point b1, Point b2, int z1, int z2, int from, int to) const {
    if (obs_.empty()) return false;
    const SegmentProbe probe(b1, b2);
    if (++query_ == 0) {
        std::fill(stamp_.begin(), stamp_.end(), 0);
        std::fill(cellStamp_.begin(), cellStamp_.end(), 0);
        query_ = 1;
    }
    if (b1 != recentFrom_) {
        recent_.clear();
        recentFrom_ = b1;
    }
    // Any blocking obstacle answers the question, so the order they are tried in is free.
    uint32_t* by = nullptr;
    if (boards_ && from >= 0 && to >= 0 && from != to && static_cast<size_t>(from) < boards_ &&
        static_cast<size_t>(to) < boards_) {
        // One entry serves both directions: each ordered pair is asked once, so it holds what
        // blocked the other direction, if that was asked first and blocked.
        const size_t lo = static_cast<size_t>(std::min(from, to)), hi = static_cast<size_t>(std::max(from, to));
        by = &blockedBy_[hi * (hi - 1) / 2 + lo];
        const uint32_t back = *by;
        if (back != UINT32_MAX && test(g, probe, back, kind, z1, z2)) return true;
    }
    auto found = [&](uint32_t k) {
        remember(k);
        if (by) *by = k;
        return true;
    };
    for (size_t i = 0; i < recent_.size(); ++i)
        if (test(g, probe, recent_[i], kind, z1, z2)) return found(recent_[i]);
    // Visit the cells the segment passes, column by column from b1's end. Obstacles sit in every
    // cell their box (plus slack) touches, and a true test puts the computed crossing within a
    // few units of the segment and inside the obstacle's box, so one of these cells holds it.
    auto visit = [&](long long cx, long long cy) {
        if (cx < 0 || cx >= nx_ || cy < 0 || cy >= ny_) return false;
        const size_t cell = static_cast<size_t>(cy * nx_ + cx);
        if (cellStamp_[cell] == query_) return false;
        cellStamp_[cell] = query_;
        for (uint32_t k : cells_[cell])
            if (test(g, probe, k, kind, z1, z2)) return found(k);
        return false;
    };
    const double x0 = b1.x, y0 = b1.y, x1 = b2.x, y1 = b2.y;
    const double cell = static_cast<double>(cell_);
    auto column = [&](double x) { return static_cast<long long>(std::floor((x - minX_) / cell)); };
    auto row = [&](double y) { return static_cast<long long>(std::floor((y - minY_) / cell)); };
    long long c0 = column(x0), c1 = column(x1);
    const long long dir = c1 >= c0 ? 1 : -1;
    // Columns outside the grid hold nothing: start and stop at its edge.
    if (dir > 0) c0 = std::max(c0, 0LL), c1 = std::min(c1, nx_ - 1);
    else c0 = std::min(c0, nx_ - 1), c1 = std::max(c1, 0LL);
    if ((c1 - c0) * dir >= 0) {
        const double xmin = std::min(x0, x1), xmax = std::max(x0, x1);
        for (long long cx = c0;; cx += dir) {
            double lo = std::max(xmin, minX_ + cx * cell), hi = std::min(xmax, minX_ + (cx + 1) * cell);
            double ya, yb;
            if (x0 == x1) {
                ya = y0, yb = y1;
            } else {
                ya = y0 + (y1 - y0) * (lo - x0) / (x1 - x0);
                yb = y0 + (y1 - y0) * (hi - x0) / (x1 - x0);
            }
            long long r0 = row(std::min(ya, yb) - 1.0), r1 = row(std::max(ya, yb) + 1.0);
            if (y1 >= y0) {
                for (long long r = std::max(r0, 0LL); r <= std::min(r1, ny_ - 1); ++r)
                    if (visit(cx, r)) return true;
            } else {
                for (long long r = std::min(r1, ny_ - 1); r >= std::max(r0, 0LL); --r)
                    if (visit(cx, r)) return true;
            }
            if (cx == c1) break;
        }
    }
    const Line& l = probe.line;  // MakeLine(b1, b2)
    uint32_t near = UINT32_MAX;
    if (!l.vertical && byLine_.anyNear(l, [&](uint32_t k) {
            if (!test(g, probe, k, kind, z1, z2)) return false;
            near = k;
            return true;
        }))
        return found(near);
    return false;
}

}  // namespace kelvara
