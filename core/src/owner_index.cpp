// The owner index: spokes filed along their lines in a grid, and by slope and intercept.
#include "owner_index.h"

#include <algorithm>
#include <cmath>

#include "kelvara/board.h"
#include "routed_grid.h"

namespace kelvara {

void OwnerIndex::attach(std::vector<Owner> owners, long long cell, int split) {
    detach();
    owners_ = std::move(owners);
    split_ = std::clamp(split, 0, static_cast<int>(owners_.size()));
    if (owners_.empty()) return;
    // The grid covers the spokes as they are now; spokes that grow past it are filed in the
    // border cells, which a walk past the border visits too (both clamp alike).
    long long x0 = owners_[0].centre.x, x1 = x0, y0 = owners_[0].centre.y, y1 = y0;
    for (const Owner& o : owners_) {
        x0 = std::min<long long>(x0, o.centre.x), x1 = std::max<long long>(x1, o.centre.x);
        y0 = std::min<long long>(y0, o.centre.y), y1 = std::max<long long>(y1, o.centre.y);
        for (const auto& kv : *o.boards) {
            const Point& l = kv.second->last;
            x0 = std::min<long long>(x0, l.x), x1 = std::max<long long>(x1, l.x);
            y0 = std::min<long long>(y0, l.y), y1 = std::max<long long>(y1, l.y);
        }
    }
    cell_ = std::max<long long>(cell, 64);
    while (((x1 - x0) / cell_ + 3) * ((y1 - y0) / cell_ + 3) > (1 << 18)) cell_ *= 2;
    originX_ = static_cast<double>(x0 - cell_);
    originY_ = static_cast<double>(y0 - cell_);
    cols_ = (x1 - x0) / cell_ + 3;
    rows_ = (y1 - y0) / cell_ + 3;
    cells_[0].assign(split_ > 0 ? static_cast<size_t>(cols_ * rows_) : 0, {});
    cells_[1].assign(static_cast<size_t>(cols_ * rows_), {});
    seen_.assign(owners_.size(), 0);
    query_ = 0;
    for (size_t i = 0; i < owners_.size(); ++i) {
        SpokeBox* box = owners_[i].box;
        box->slot = static_cast<int>(i);
        box->moved = &moved_;
        for (const auto& kv : *owners_[i].boards) addSpoke(static_cast<int>(i), kv.second.get());
    }
}

void OwnerIndex::detach() {
    for (Owner& o : owners_) {
        o.box->moved = nullptr;
        o.box->slot = -1;
    }
    owners_.clear();
    spokes_.clear();
    spokeOf_.clear();
    moved_.clear();
    for (int p = 0; p < 2; ++p) {
        cells_[p].clear();
        lines_[p].clear();
    }
    split_ = 0;
    seen_.clear();
}

// Calls f(cell number) for the cells the band meets, clamped to the grid.
template <class F>
void OwnerIndex::forCells(const GridBand& band, F f) const {
    GridBand shifted = band;
    shifted.ax -= originX_, shifted.bx -= originX_, shifted.ay -= originY_, shifted.by -= originY_;
    long long last = -1;
    cellsAlong(shifted, cell_, [&](long long cx, long long cy) {
        const long long n = std::clamp(cy, 0LL, rows_ - 1) * cols_ + std::clamp(cx, 0LL, cols_ - 1);
        if (n == last) return;  // clamped past the border: the same cell again
        last = n;
        f(static_cast<uint32_t>(n));
    });
}

void OwnerIndex::addSpoke(int owner, const Nastenka* board) {
    spokeOf_[board] = spokes_.size();
    spokes_.push_back(Spoke{owner, board, {}, false, {}});
    refile(spokes_.back());  // a spoke with no cells and no line: filed whole
}

// The cells of the spoke from `slot` to `centre`, ascending, each once.
void OwnerIndex::cellsOf(Point slot, Point centre, std::vector<uint32_t>& out) const {
    out.clear();
    forCells(filedBand(slot, centre), [&](uint32_t n) {
        if (out.empty() || out.back() != n) out.push_back(n);
    });
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

void OwnerIndex::dropFrom(std::vector<int>& v, int owner) {
    auto it = std::find(v.begin(), v.end(), owner);
    if (it == v.end()) return;
    *it = v.back();
    v.pop_back();
}

// Files the spoke where it runs now. A slot moves by one step per edge put on or taken off its
// board, so the spoke mostly keeps its cells and its line's bin: only the difference is refiled.
// (The order of a cell's entries differs from filing anew; queries sort what they find.)
void OwnerIndex::refile(Spoke& s) {
    const Point centre = owners_[s.owner].centre, slot = s.board->last;
    cellsOf(slot, centre, fresh_);
    std::vector<std::vector<int>>& cells = cells_[part(s.owner)];
    LineBins& lines = lines_[part(s.owner)];
    auto o = s.cells.begin();
    auto f = fresh_.begin();
    while (o != s.cells.end() || f != fresh_.end()) {
        if (f == fresh_.end() || (o != s.cells.end() && *o < *f)) dropFrom(cells[*o++], s.owner);
        else if (o == s.cells.end() || *f < *o) cells[*f++].push_back(s.owner);
        else ++o, ++f;
    }
    s.cells.swap(fresh_);
    const Line line = Graph::MakeLine(slot, centre);  // as the spoke test forms it
    const bool hasLine = !line.vertical;
    const LineBins::Key key = hasLine ? LineBins::key(line) : LineBins::Key{};
    if (hasLine == s.hasLine && (!hasLine || key == s.line)) return;
    if (s.hasLine) lines.remove(s.line, static_cast<uint32_t>(s.owner));
    s.hasLine = hasLine;
    s.line = key;
    if (hasLine) lines.add(key, static_cast<uint32_t>(s.owner));
}

void OwnerIndex::refileMoved() {
    for (const auto& [owner, board] : moved_) {
        auto it = spokeOf_.find(board);
        if (it == spokeOf_.end()) addSpoke(owner, board);  // a board made during the pass
        else refile(spokes_[it->second]);  // a board listed twice is refiled where it already is
    }
    moved_.clear();
}

bool OwnerIndex::candidates(Point a, Point b, int lo, int hi, std::vector<int>& out) {
    out.clear();
    if (a == b) return true;  // a point cuts no spoke
    const Line line = Graph::MakeLine(a, b);
    const GridBand band = queryBand(a, b, line);
    if (band.everything || owners_.empty()) return false;
    refileMoved();
    if (++query_ == 0) {
        std::fill(seen_.begin(), seen_.end(), 0);
        query_ = 1;
    }
    auto take = [&](int s) {
        if (s < lo || s >= hi || seen_[s] == query_) return;
        seen_[s] = query_;
        out.push_back(s);
    };
    // The parts holding slots of [lo, hi). The cells are named first and their lists asked for
    // from memory together, so the walk does not wait for one cell's list after the other.
    const bool first = lo < split_, second = hi > split_;
    walked_.clear();
    forCells(band, [&](uint32_t n) {
        walked_.push_back(n);
        if (first) __builtin_prefetch(&cells_[0][n]);
        if (second) __builtin_prefetch(&cells_[1][n]);
    });
    for (uint32_t n : walked_) {
        if (first) __builtin_prefetch(cells_[0][n].data());
        if (second) __builtin_prefetch(cells_[1][n].data());
    }
    for (uint32_t n : walked_) {
        if (first)
            for (int s : cells_[0][n]) take(s);
        if (second)
            for (int s : cells_[1][n]) take(s);
    }
    if (!line.vertical)
        for (int p = 0; p < 2; ++p)
            if (p == 0 ? first : second)
                lines_[p].anyNear(line, [&](uint32_t slot) {
                    take(static_cast<int>(slot));
                    return false;
                });
    std::sort(out.begin(), out.end());
    return true;
}

}  // namespace kelvara
