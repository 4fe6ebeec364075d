// Visibility structure: sight-line tests between boards and the pairs they make (MakeVisibility).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <tuple>
#include <vector>

#include "kelvara/graph.h"
#include "visibility_index.h"

namespace kelvara {

namespace {

// Corners of a vertex's grown rectangle: upper left, upper right, lower right, lower left.
void grownCorners(const Graph& g, const Node* v, Point out[4]) {
    const int o = g.settings.okrajE;
    int l = v->x - o, t = v->y - o, r = v->x + g.widthOf(v) + o, b = v->y + g.heightOf(v) + o;
    out[0] = Point(l, t);
    out[1] = Point(r, t);
    out[2] = Point(r, b);
    out[3] = Point(l, b);
}

// The indices of `row` in the order of the direction from `from` to each target board, by 256
// sectors of a pseudo-angle; a counting sort, so a sector keeps the row's order.
template <class Target>
void sortByDirection(Point from, const std::vector<Target>& row, std::vector<uint8_t>& sector,
                     std::vector<uint32_t>& order) {
    constexpr int kSectors = 256;
    sector.resize(row.size());
    int count[kSectors + 1] = {};
    for (size_t i = 0; i < row.size(); ++i) {
        const double dx = static_cast<double>(row[i].board->first.x) - from.x;
        const double dy = static_cast<double>(row[i].board->first.y) - from.y;
        const double sum = std::fabs(dx) + std::fabs(dy);
        const double p = sum > 0 ? dy / sum : 0.0;               // -1 .. 1
        const double a = dx >= 0 ? (dy >= 0 ? p : 4 + p) : 2 - p;  // 0 .. 4, with the angle
        sector[i] = static_cast<uint8_t>(std::clamp(static_cast<int>(a * (kSectors / 4)), 0, kSectors - 1));
        ++count[sector[i] + 1];
    }
    for (int k = 0; k < kSectors; ++k) count[k + 1] += count[k];
    order.assign(row.size(), 0);
    for (size_t i = 0; i < row.size(); ++i) order[static_cast<size_t>(count[sector[i]]++)] = static_cast<uint32_t>(i);
}

}  // namespace

std::vector<Obstacle> Graph::visibilityObstacles() const {
    std::vector<Obstacle> obs;
    for (const auto& kv : zhluks) {
        const Zhluk* z = kv.second.get();
        for (const Point& c : z->OkrajKonvex) obs.push_back(Obstacle{Obstacle::ClusterSpoke, c, z->centroid, nullptr, z->id});
    }
    for (const auto& kv : nodes) {
        const Node* v = kv.second.get();
        if (v->inZhluk != -1) continue;
        Point corners[4];
        grownCorners(*this, v, corners);
        Point c = centre(v);
        for (const Point& k : corners) obs.push_back(Obstacle{Obstacle::VertexSpoke, k, c, nullptr, -1});
    }
    for (const auto& kv : zhluks)
        for (const Node* m : kv.second->NDnodes)
            obs.push_back(Obstacle{Obstacle::Member, Point(m->x, m->y),
                                   Point(m->x + widthOf(m), m->y + heightOf(m)), m, kv.second->id});
    return obs;
}

bool Graph::obstacleBlocks(const Obstacle& o, Point b1, Point b2) const {
    if (o.kind == Obstacle::Member) return Intersectbez(b1, b2, o.node);
    return Intersectn(b1, b2, o.p, o.q);
}

// Kinds of pairs: A vertex-vertex, B vertex-cluster, C cluster-cluster (others' members ignored).
static bool wanted(const Obstacle& o, int kind, int z1, int z2) {
    if (o.kind != Obstacle::Member) return true;
    if (kind == 0) return false;
    if (kind == 1) return true;
    return o.zid == z1 || o.zid == z2;
}

bool Graph::sightBlocked(int kind, const Nastenka* n1, const Nastenka* n2, int z1, int z2,
                         const VisibilityIndex* index) const {
    const Point b1 = n1->first, b2 = n2->first;
    if (index) return index->blocked(*this, kind, b1, b2, z1, z2, n1->visIndex, n2->visIndex);
    for (const Obstacle& o : plainObstacles)
        if (wanted(o, kind, z1, z2) && obstacleBlocks(o, b1, b2)) return true;
    return false;
}

bool Graph::kindD(Point b1, Point b2, const Zhluk* z, const Nastenka* n1, const Nastenka* n2) const {
    for (const auto& kv : z->nastenky) {
        const Nastenka* b3 = kv.second.get();
        if (b3->id == n1->id || b3->id == n2->id) continue;
        if (Intersect(b3->first, z->centroid, b2, b1)) return true;
    }
    return false;
}

// Whether no board lists a neighbour yet and boards are the same board (sameBoard) only when they
// are one object: each has exactly one owner and no owner holds two boards of one id.
bool Graph::boardsUniqueAndEmpty() const {
    std::vector<std::tuple<int, int, int>> keys;  // vertex (0) or cluster (1), owner, id
    auto note = [&](const Nastenka* b) {
        if ((b->nid == -1) == (b->zid == -1) || !b->neighbours.empty()) return false;
        keys.emplace_back(b->nid != -1 ? 0 : 1, b->nid != -1 ? b->nid : b->zid, b->id);
        return true;
    };
    for (const auto& kv : nodes)
        for (const auto& b : kv.second->nastenky)
            if (!note(b.second.get())) return false;
    for (const auto& kv : zhluks)
        for (const auto& b : kv.second->nastenky)
            if (!note(b.second.get())) return false;
    std::sort(keys.begin(), keys.end());
    return std::adjacent_find(keys.begin(), keys.end()) == keys.end();
}

bool Graph::alreadyPaired(const Nastenka* b1, const Nastenka* b2) const {
    if (plain || pairedN_ == 0) return b1->listsNeighbour(b2);
    size_t bit = static_cast<size_t>(b1->visIndex) * pairedN_ + static_cast<size_t>(b2->visIndex);
    return (paired_[bit / 64] >> (bit % 64)) & 1;
}

void Graph::pairBoards(Nastenka* b1, Nastenka* b2, bool self) {
    if (alreadyPaired(b1, b2)) return;
    auto s = std::make_unique<Sus>();
    s->id = maxsus;
    if (freshPairs_) {
        s->sus1.reset(b1->pridajNovehoSuseda(b2, self, maxsus));
        s->sus2.reset(b2->pridajNovehoSuseda(b1, self, maxsus));
    } else {
        s->sus1.reset(b1->pridajSuseda(b2, self, maxsus));
        s->sus2.reset(b2->pridajSuseda(b1, self, maxsus));
    }
    if (!s->sus1 || !s->sus2) {  // one side listed the other already: keep the lists symmetric
        if (s->sus1) b1->removeNeighbour(s->sus1.get());
        if (s->sus2) b2->removeNeighbour(s->sus2.get());
        return;
    }
    s->sus1->twin = s->sus2.get();
    s->sus2->twin = s->sus1.get();
    viss[maxsus] = std::move(s);
    ++pairsVersion_;
    ++maxsus;
    if (pairedN_) {
        for (size_t bit : {static_cast<size_t>(b1->visIndex) * pairedN_ + static_cast<size_t>(b2->visIndex),
                           static_cast<size_t>(b2->visIndex) * pairedN_ + static_cast<size_t>(b1->visIndex)})
            paired_[bit / 64] |= uint64_t(1) << (bit % 64);
    }
}

void Graph::MakeVisibility() {
    plainObstacles = visibilityObstacles();
    // Boards pair only here and start without neighbours, so "already listed" is "paired here":
    // a bit table over the boards answers that without scanning neighbour lists.
    size_t count = 0;
    for (auto& kv : nodes)
        for (auto& b : kv.second->nastenky) b.second->visIndex = static_cast<int>(count++);
    for (auto& kv : zhluks)
        for (auto& b : kv.second->nastenky) b.second->visIndex = static_cast<int>(count++);
    pairedN_ = count <= 40000 ? count : 0;  // beyond 200 MB of bits, scan the lists instead
    paired_.assign(pairedN_ ? (pairedN_ * pairedN_ + 63) / 64 : 0, 0);
    freshPairs_ = !plain && pairedN_ && boardsUniqueAndEmpty();
    std::unique_ptr<VisibilityIndex> index;
    if (!plain) index = std::make_unique<VisibilityIndex>(*this, plainObstacles, count);
    const VisibilityIndex* ix = index.get();

    // The boards in the order the maps give them: free vertices' boards, then each cluster's.
    struct Entry {
        Nastenka* board;
        Zhluk* z;
    };
    std::vector<Entry> free, clustered;
    for (auto& kv : nodes)
        if (kv.second->inZhluk == -1)
            for (auto& b : kv.second->nastenky) free.push_back({b.second.get(), nullptr});
    for (auto& kv : zhluks)
        for (auto& b : kv.second->nastenky) clustered.push_back({b.second.get(), kv.second.get()});

    // Every 16 boards the caller of the pass is asked whether to go on; stopped, the pairs made so
    // far stay.
    size_t rows = 0;
    auto carry = [&] { return ++rows % 16 != 0 || carryOn(0, edges.size()); };
    bool go = true;
    if (plain) {
        for (const Entry& e1 : free) {
            if (!(go = carry())) break;
            Nastenka* B1 = e1.board;
            for (const Entry& e2 : free) {
                Nastenka* B2 = e2.board;
                if (B2 == B1 || alreadyPaired(B1, B2)) continue;
                if (!sightBlocked(0, B1, B2, -1, -1, ix)) pairBoards(B1, B2, B1->nid == B2->nid);
            }
            for (const Entry& e2 : clustered) {
                Nastenka* B2 = e2.board;
                if (alreadyPaired(B1, B2)) continue;
                if (!sightBlocked(1, B1, B2, -1, -1, ix)) pairBoards(B1, B2, false);
            }
        }
        for (const Entry& e1 : clustered) {
            if (!go || !(go = carry())) break;
            Nastenka* B1 = e1.board;
            for (const Entry& e2 : clustered) {
                Nastenka* B2 = e2.board;
                if (e2.z == e1.z) {
                    if (B2 == B1 || alreadyPaired(B1, B2)) continue;
                    if (!kindD(B1->first, B2->first, e1.z, B1, B2)) pairBoards(B1, B2, true);
                } else {
                    if (alreadyPaired(B1, B2)) continue;
                    if (!sightBlocked(2, B1, B2, e1.z->id, e2.z->id, ix)) pairBoards(B1, B2, false);
                }
            }
        }
    } else {
        // The same rows, each board's lines tested in the order of their direction (consecutive
        // lines are then mostly stopped by the obstacle that stopped the one before) and the
        // pairs made in the row's order. A test changes nothing, and within a row a pair only
        // names its own two boards, so the boards left to test are known when the row starts.
        struct Target {
            Nastenka* board;
            int kind;  // as sightBlocked's, or 3: a board of the same cluster
            int z2;
            bool self;
            bool visible;
        };
        std::vector<Target> row;
        row.reserve(free.size() + clustered.size());
        std::vector<uint8_t> sector;
        std::vector<uint32_t> order;
        auto runRow = [&](Nastenka* B1, int z1, const Zhluk* own) {
            sortByDirection(B1->first, row, sector, order);
            for (uint32_t i : order) {
                Target& t = row[i];
                t.visible = t.kind == 3 ? !kindD(B1->first, t.board->first, own, B1, t.board)
                                        : !ix->blocked(*this, t.kind, B1->first, t.board->first, z1, t.z2,
                                                       B1->visIndex, t.board->visIndex);
            }
            for (const Target& t : row)
                if (t.visible) pairBoards(B1, t.board, t.self);
        };
        for (const Entry& e1 : free) {
            if (!(go = carry())) break;
            Nastenka* B1 = e1.board;
            row.clear();
            for (const Entry& e2 : free)
                if (e2.board != B1 && !alreadyPaired(B1, e2.board))
                    row.push_back({e2.board, 0, -1, B1->nid == e2.board->nid, false});
            for (const Entry& e2 : clustered)
                if (!alreadyPaired(B1, e2.board)) row.push_back({e2.board, 1, -1, false, false});
            runRow(B1, -1, nullptr);
        }
        for (const Entry& e1 : clustered) {
            if (!go || !(go = carry())) break;
            Nastenka* B1 = e1.board;
            row.clear();
            for (const Entry& e2 : clustered) {
                if (e2.board == B1 || alreadyPaired(B1, e2.board)) continue;
                if (e2.z == e1.z) row.push_back({e2.board, 3, -1, true, false});
                else row.push_back({e2.board, 2, e2.z->id, false, false});
            }
            runRow(B1, e1.z->id, e1.z);
        }
    }
    plainObstacles.clear();
    paired_.clear();
    paired_.shrink_to_fit();
    pairedN_ = 0;
    freshPairs_ = false;
    for (auto& kv : nodes)
        for (auto& b : kv.second->nastenky) b.second->updateVisi(settings);
    for (auto& kv : zhluks)
        for (auto& b : kv.second->nastenky) b.second->updateVisi(settings);
}

}  // namespace kelvara
