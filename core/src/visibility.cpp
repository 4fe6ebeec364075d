// Visibility structure: sight-line tests between boards and the pairs they make (MakeVisibility).
#include <algorithm>
#include <vector>

#include "kelvara/graph.h"
#include "visibility_index.h"

namespace kelvara {

namespace {

// Corners of a vertex's grown rectangle: upper left, upper right, lower right, lower left.
void grownCorners(const Graph& g, const Node* v, Point out[4]) {
    const Sett& s = g.settings;
    int l = v->x - s.okrajE, t = v->y - s.okrajE, r = v->x + s.width + s.okrajE, b = v->y + s.height + s.okrajE;
    out[0] = Point(l, t);
    out[1] = Point(r, t);
    out[2] = Point(r, b);
    out[3] = Point(l, b);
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
                                   Point(m->x + settings.width, m->y + settings.height), m, kv.second->id});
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

bool Graph::sightBlocked(int kind, Point b1, Point b2, int z1, int z2, const VisibilityIndex* index) const {
    if (index) return index->blocked(*this, kind, b1, b2, z1, z2);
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

bool Graph::alreadyPaired(const Nastenka* b1, const Nastenka* b2) const {
    if (plain || pairedN_ == 0) return b1->listsNeighbour(b2);
    size_t bit = static_cast<size_t>(b1->visIndex) * pairedN_ + static_cast<size_t>(b2->visIndex);
    return (paired_[bit / 64] >> (bit % 64)) & 1;
}

void Graph::pairBoards(Nastenka* b1, Nastenka* b2, bool self) {
    if (alreadyPaired(b1, b2)) return;
    auto s = std::make_unique<Sus>();
    s->id = maxsus;
    s->sus1.reset(b1->pridajSuseda(b2, self, maxsus));
    s->sus2.reset(b2->pridajSuseda(b1, self, maxsus));
    if (!s->sus1 || !s->sus2) {  // one side listed the other already: keep the lists symmetric
        if (s->sus1) b1->removeNeighbour(s->sus1.get());
        if (s->sus2) b2->removeNeighbour(s->sus2.get());
        return;
    }
    s->sus1->twin = s->sus2.get();
    s->sus2->twin = s->sus1.get();
    viss[maxsus] = std::move(s);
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
    std::unique_ptr<VisibilityIndex> index;
    if (!plain) index = std::make_unique<VisibilityIndex>(*this, plainObstacles);
    const VisibilityIndex* ix = index.get();

    for (auto& rkv : nodes) {
        Node* r = rkv.second.get();
        if (r->inZhluk != -1) continue;
        for (auto& b1kv : r->nastenky) {
            Nastenka* B1 = b1kv.second.get();
            for (auto& tkv : nodes) {
                Node* t = tkv.second.get();
                if (t->inZhluk != -1) continue;
                for (auto& b2kv : t->nastenky) {
                    Nastenka* B2 = b2kv.second.get();
                    if (B2 == B1 || alreadyPaired(B1, B2)) continue;
                    if (!sightBlocked(0, B1->first, B2->first, -1, -1, ix)) pairBoards(B1, B2, r == t);
                }
            }
            for (auto& zkv : zhluks)
                for (auto& b2kv : zkv.second->nastenky) {
                    Nastenka* B2 = b2kv.second.get();
                    if (alreadyPaired(B1, B2)) continue;
                    if (!sightBlocked(1, B1->first, B2->first, -1, -1, ix)) pairBoards(B1, B2, false);
                }
        }
    }
    for (auto& zkv : zhluks) {
        Zhluk* Z = zkv.second.get();
        for (auto& b1kv : Z->nastenky) {
            Nastenka* B1 = b1kv.second.get();
            for (auto& ykv : zhluks) {
                Zhluk* Y = ykv.second.get();
                for (auto& b2kv : Y->nastenky) {
                    Nastenka* B2 = b2kv.second.get();
                    if (Y == Z) {
                        if (B2 == B1 || alreadyPaired(B1, B2)) continue;
                        if (!kindD(B1->first, B2->first, Z, B1, B2)) pairBoards(B1, B2, true);
                    } else {
                        if (alreadyPaired(B1, B2)) continue;
                        if (!sightBlocked(2, B1->first, B2->first, Z->id, Y->id, ix)) pairBoards(B1, B2, false);
                    }
                }
            }
        }
    }
    plainObstacles.clear();
    paired_.clear();
    paired_.shrink_to_fit();
    pairedN_ = 0;
    for (auto& kv : nodes)
        for (auto& b : kv.second->nastenky) b.second->updateVisi(settings);
    for (auto& kv : zhluks)
        for (auto& b : kv.second->nastenky) b.second->updateVisi(settings);
}

}  // namespace kelvara
