// Heuristic 1: the pass (Algorithm, Dijkstra), the route search (Route, isShortestZ/V, SimpleFind).
#include <algorithm>

#include "kelvara/graph.h"
#include "owner_index.h"

namespace kelvara {

namespace {
// Route appends this message to settings.errout when an edge uses up settings.maxkol passes, so
// each such edge adds one more copy to the same error text.
const char* const kTooManyPasses = "mnoho opakovan\xC3\xAD - nekorektn\xC3\xA9 usporiadanie.";

// A point matches only when it is attached to the cluster with id zid; a point with no cluster (z
// null) never matches, whatever its vertex.
bool inCluster(const VPoint& p, int zid) { return p.z && p.z->id == zid; }

// Does the probe's segment cut the spoke from a board's next free slot to its owner's centre?
// `line`, when given, is the spoke's line as Graph::MakeLine(last, centre) forms it.
bool cutsSpoke(const SegmentProbe& probe, Point last, Point centre, const Line* line = nullptr) {
    // mayCut's first two rules, inline: most spokes lie beside the segment's x-range, and a spoke
    // whose box meets the segment's goes to the exact test.
    if (probe.enabled) {
        // The spoke's x-span lies wholly beside the segment's x-span, so the two cannot meet.
        if (std::max(last.x, centre.x) < probe.x0 || probe.x1 < std::min(last.x, centre.x)) return false;
        // The boxes meet in both axes, so only the exact test can decide, using the cached line
        // when one is given.
        if (!(std::max(last.y, centre.y) < probe.y0 || probe.y1 < std::min(last.y, centre.y)))
            return line ? probe.cuts(last, centre, *line) : probe.cuts(last, centre);
        // Here the boxes meet in x but miss in y, and a false slopeMayMatch rejects the spoke
        // before mayCut runs.
        if (!probe.slopeMayMatch(last, centre)) return false;
    }
    // Without a cached line, mayCut and cuts work from the two end points; the branch below
    // instead passes the spoke's box and line so neither is rebuilt.
    if (!line) return probe.mayCut(last, centre) && probe.cuts(last, centre);
    const long long bx0 = std::min(last.x, centre.x), bx1 = std::max(last.x, centre.x);
    const long long by0 = std::min(last.y, centre.y), by1 = std::max(last.y, centre.y);
    return probe.mayCut(bx0, bx1, by0, by1, *line) && probe.cuts(last, centre, *line);
}

// Vertices the spoke tests of edge e pass over: its own two, and one whose top-left corner is an
// end of the segment.
bool passedOver(const Node* v, Point a, Point b, const Edge* e) {
    // The corner is the vertex's (x, y), its top-left; a segment that starts or ends exactly there
    // is not tested against that vertex's spokes.
    Point corner(v->x, v->y);
    return v->id == e->a->id || v->id == e->b->id || corner == a || corner == b;
}

// Can the segment cut any spoke of this owner? Its spokes lie in the box of its centre and slots.
bool ownerMayBeCut(const SegmentProbe& probe, Point centre, const BoardMap& boards, SpokeBox& box) {
    // A disabled probe (plain mode) cannot prune, so every owner goes on to the per-spoke test.
    if (!probe.enabled) return true;
    // The box is cached in SpokeBox and rebuilt only when it is marked stale or the centre has
    // changed; a board slot that moves without setting stale leaves an old box in use. Example:
    // centre (10,10) and slots (4,12) and (15,3) give x 4..15 and y 3..12.
    if (box.stale || box.centre != centre) {
        box.x0 = box.x1 = centre.x;
        box.y0 = box.y1 = centre.y;
        for (const auto& kv : boards) {
            const Point& l = kv.second->last;
            box.x0 = std::min<long long>(box.x0, l.x), box.x1 = std::max<long long>(box.x1, l.x);
            box.y0 = std::min<long long>(box.y0, l.y), box.y1 = std::max<long long>(box.y1, l.y);
        }
        box.centre = centre;
        box.stale = false;
    }
    // mayCut's first two rules, inline.
    if (box.x1 < probe.x0 || probe.x1 < box.x0) return false;
    // The box meets the segment's box in both axes, so spokes may be cut and the caller tests each
    // one.
    if (!(box.y1 < probe.y0 || probe.y1 < box.y0)) return true;
    // The boxes meet only in x, so mayCut on the whole box decides whether any spoke could be
    // reached.
    return probe.mayCut(box.x0, box.x1, box.y0, box.y1);
}
}  // namespace

// The order matters: the pending crossing records are settled first, the pass is tagged with
// heuristic 1, and FindZ finds the clusters before Dijkstra routes against them.
void Graph::Algorithm() {
    // Cleared at the start so that a stop from an earlier pass does not cut this one short.
    stopped_ = false;
    SettleCrossings();  // a drag's pending records, as if each step had made them
    routedBy = 1;
    FindZ();
    Dijkstra();
}

// sortedEdges is rebuilt from the edge map on every call, so edges added or removed since the last
// pass are taken into account.
void Graph::OrderEdges() {
    sortedEdges.clear();
    for (auto& kv : edges) sortedEdges.push_back(kv.second.get());
    sortedEdges.sort(compare_penality);  // stable: equal penalties keep ascending id
}

// Resets the edge to a two-point polyline, from the centre of a to the centre of b, with its ups,
// rr and penalty cleared. points is a std::list, so the pointer to the start point handed to
// OutOfZhluk stays valid after the end point is pushed.
void Graph::SeedEdge(Edge* e) {
    e->ups.clear();
    e->points.clear();
    e->rr = 0;
    e->penality = 0.0f;
    VPoint s;
    s.point = centre(e->a);
    s.NastenkaId = -1;
    // When inZhluk is set but zhlukById finds no cluster, the start point gets neither z nor a.
    Zhluk* za = e->a->inZhluk != -1 ? zhlukById(e->a->inZhluk) : nullptr;
    if (za) s.z = za;
    else if (e->a->inZhluk == -1) s.a = e->a;
    e->points.push_back(s);
    if (za) OutOfZhluk(za, &e->points.back(), e->a);
    VPoint t;
    t.point = centre(e->b);
    t.NastenkaId = -1;
    t.a = e->b;  // the end point keeps its vertex also inside a cluster
    Zhluk* zb = e->b->inZhluk != -1 ? zhlukById(e->b->inZhluk) : nullptr;
    t.z = zb;
    e->points.push_back(t);
    if (zb) OutOfZhluk(zb, &e->points.back(), e->b);
}

// Every board of every cluster and vertex is emptied and marked free before any edge is seeded.
// All edges are then seeded before the first one is routed, and they are routed one by one in
// penalty order.
void Graph::Dijkstra() {
    settings.errout.clear();
    for (auto& kv : zhluks)
        for (auto& b : kv.second->nastenky) {
            b.second->neighbours.clear();
            b.second->volna = true;
            b.second->clearNastenka(settings);
        }
    for (auto& kv : nodes)
        for (auto& b : kv.second->nastenky) {
            b.second->neighbours.clear();
            b.second->volna = true;
            b.second->clearNastenka(settings);
        }
    OrderEdges();
    for (Edge* e : sortedEdges) SeedEdge(e);
    resetRouted();
    OwnerPass owners(*this);
    size_t routed = 0;
    noteParallelPairs();
    for (Edge* e : sortedEdges) {
        // stopped_ is read at the start of each edge, so a stop takes effect between edges, never
        // within one.
        if (stopped_) break;  // stopped while the clusters were found
        Route(e);
        spreadParallel(e);
        noteRouted(e);
        // A route depends on no crossing record (the edge's own are made after it), so outside
        // plain mode all of them are made once the routes are done.
        if (plain) RecordCrossings(e);
        // carryOn receives the count routed so far and the total. A false return ends the loop,
        // but the crossing records, resetRouted and the penalties below still run for the edges
        // that were routed.
        if (!carryOn(++routed, sortedEdges.size())) break;
    }
    if (!plain) recordRoutedCrossings();
    resetRouted();
    penaltiesAndLoops();
}

// Owner slots are all clusters first, in map order, then the vertices in nodeList order.
// forOwnersNear relies on this: a slot s below nz is ownerZhluks_[s], and any other slot is
// nodeList()[s - nz].
void Graph::attachOwners() {
    if (plain) return;
    if (!ownerIndex_) ownerIndex_ = std::make_unique<OwnerIndex>();
    std::vector<OwnerIndex::Owner> owners;
    ownerZhluks_.clear();
    for (auto& kv : zhluks) {
        ownerZhluks_.push_back(kv.second.get());
        owners.push_back({kv.second->centroid, &kv.second->nastenky, &kv.second->spokes});
    }
    for (Node* v : nodeList()) owners.push_back({centre(v), &v->nastenky, &v->spokes});
    ownerIndex_->attach(std::move(owners), routedCell_, static_cast<int>(ownerZhluks_.size()));
}

// Clearing ownerZhluks_ makes nz zero in forOwnersNear.
void Graph::detachOwners() {
    if (ownerIndex_) ownerIndex_->detach();
    ownerZhluks_.clear();
}

// With the index attached, only the candidate slots in [lo, hi) are visited. Example: with nz = 3
// and 5 vertices, a vertices-only call asks for 3..8 and a clusters-only call for 0..3. A callback
// that returns false stops the walk and makes the result false. Without the index, or when
// candidates fails, every cluster and then every vertex is visited.
template <class FZ, class FV>
bool Graph::forOwnersNear(Point a, Point b, bool clusters, bool vertices, FZ fz, FV fv) const {
    const int nz = static_cast<int>(ownerZhluks_.size());
    if (!plain && ownerIndex_ && ownerIndex_->attached()) {
        const int lo = clusters ? 0 : nz;
        const int hi = vertices ? nz + static_cast<int>(nodeList().size()) : nz;
        // ownersNear_ is a member buffer that is refilled on each call, so a callback must not
        // call forOwnersNear again while this loop reads it.
        if (ownerIndex_->candidates(a, b, lo, hi, ownersNear_)) {
            for (int s : ownersNear_)
                if (!(s < nz ? fz(ownerZhluks_[s]) : fv(nodeList()[s - nz]))) return false;
            return true;
        }
    }
    if (clusters)
        for (const auto& kv : zhluks)
            if (!fz(kv.second.get())) return false;
    if (vertices)
        for (Node* v : nodeList())
            if (!fv(v)) return false;
    return true;
}

// Lists the clusters that have a board whose spoke (its last slot to the centroid) the segment
// cuts. With all set, a cluster is listed once for each cut spoke. Without it, only boards that do
// not yet carry e are counted, and each one receives e, so a board reports an edge only once; this
// is what lets Route's passes come to an end. One cluster's entries are pushed one after another,
// so unique leaves one entry for it.
std::list<Zhluk*> Graph::isShortestZ(const VPoint* a, const VPoint* b, Edge* e, bool all) {
    std::list<Zhluk*> result;
    const SegmentProbe probe(a->point, b->point, !plain);
    auto visit = [&](Zhluk* z) {
        if (!ownerMayBeCut(probe, z->centroid, z->nastenky, z->spokes)) return true;
        for (auto& bk : z->nastenky) {
            Nastenka* board = bk.second.get();
            if (!cutsSpoke(probe, board->last, z->centroid)) continue;
            if (all) {
                result.push_back(z);
            } else if (!board->jeTamHrana(e)) {
                board->pridajHranu(e, settings);
                result.push_back(z);
            }
        }
        return true;
    };
    forOwnersNear(a->point, b->point, true, false, visit, [](Node*) { return true; });
    result.unique();
    return result;
}

// Works like isShortestZ for vertices. It skips e's two end vertices and any vertex whose corner
// is an end of the segment, and without all it also skips vertices that lie inside a cluster.
std::list<Node*> Graph::isShortestV(const VPoint* a, const VPoint* b, Edge* e, bool all) {
    std::list<Node*> result;
    const SegmentProbe probe(a->point, b->point, !plain);
    auto visit = [&](Node* v) {
        if (passedOver(v, a->point, b->point, e) || (!all && v->inZhluk != -1)) return true;
        Point c = centre(v);
        if (!ownerMayBeCut(probe, c, v->nastenky, v->spokes)) return true;
        for (auto& bk : v->nastenky) {
            Nastenka* board = bk.second.get();
            if (!cutsSpoke(probe, board->last, c)) continue;
            if (all) {
                result.push_back(v);
            } else if (!board->jeTamHrana(e)) {
                board->pridajHranu(e, settings);
                result.push_back(v);
            }
        }
        return true;
    };
    forOwnersNear(a->point, b->point, false, true, [](Zhluk*) { return true; }, visit);
    result.unique();
    return result;
}

// Returns true only when no spoke near a–b is cut, apart from the spokes that passedOver exempts.
// It uses no cache of recent spokes.
bool Graph::SegmentClear(Point a, Point b, const Edge* e) const { return segmentClear(a, b, e, nullptr); }

// The entries are kept most recent first, up to kSize of them. When the list is full, the last
// entry is overwritten. Example: with kSize 4 and [A,B,C,D], noting E gives [A,B,C,E] and then
// [E,A,B,C].
void Graph::BlockingSpokes::note(const Nastenka* board, Point centre, const Node* vertex) {
    if (size < kSize) ++size;
    // The oldest goes when all are taken.
    spokes[size - 1] = Spoke{board, centre, vertex, board->last, MakeLine(board->last, centre)};
    toFront(size - 1);
}

// Moves entry i to the front and shifts entries 0..i-1 back by one place, so the order of the
// others is kept.
void Graph::BlockingSpokes::toFront(size_t i) {
    if (i == 0) return;
    const Spoke s = spokes[i];
    for (; i > 0; --i) spokes[i] = spokes[i - 1];
    spokes[0] = s;
}

bool Graph::segmentClear(Point a, Point b, const Edge* e, BlockingSpokes* recent) const {
    const SegmentProbe probe(a, b, !plain);
    // Any one cut spoke decides. Nearly every test of a simplification is blocked, mostly by a
    // spoke that blocked one of the tests just before: those are tried first.
    if (recent && !plain) {
        for (size_t i = 0; i < recent->size; ++i) {
            BlockingSpokes::Spoke& s = recent->spokes[i];
            // Only vertex spokes can be exempt; a cluster spoke has a null vertex and is always
            // tested.
            if (s.vertex && passedOver(s.vertex, a, b, e)) continue;
            // A spoke is tested far more often than its slot moves: its line is kept.
            if (s.board->last != s.slot) s.slot = s.board->last, s.line = MakeLine(s.slot, s.centre);
            if (!cutsSpoke(probe, s.slot, s.centre, &s.line)) continue;
            // A hit moves to the front, so the spoke that blocked last is tried first on the next
            // test.
            recent->toFront(i);
            return false;
        }
    }
    // Returns the first board whose spoke is cut, or null when the owner's box rules it out or no
    // spoke is cut.
    auto cutBoard = [&](Point c, const BoardMap& boards, SpokeBox& box) -> const Nastenka* {
        if (!ownerMayBeCut(probe, c, boards, box)) return nullptr;
        for (const auto& bk : boards)
            if (cutsSpoke(probe, bk.second->last, c)) return bk.second.get();
        return nullptr;
    };
    return forOwnersNear(
        a, b, true, true,
        [&](const Zhluk* z) {
            const Nastenka* board = cutBoard(z->centroid, z->nastenky, z->spokes);
            // The blocking spoke joins the recent list, and the false return below ends the search
            // at the first one found.
            if (board && recent) recent->note(board, z->centroid, nullptr);
            return !board;
        },
        [&](const Node* v) {
            if (passedOver(v, a, b, e)) return true;
            const Nastenka* board = cutBoard(centre(v), v->nastenky, v->spokes);
            if (board && recent) recent->note(board, centre(v), v);
            return !board;
        });
}

// For each listed cluster, every board whose spoke meets a–b (Intersectn) adds one waypoint at the
// board's gap for e. A cluster and board pair appears only once. The stable sort by distance from
// a keeps ties in the order they were found.
std::vector<VPoint> Graph::SimpleFind(const VPoint* a, const VPoint* b, std::list<Zhluk*> lz, Edge* e) {
    std::vector<VPoint> result;
    for (Zhluk* z : lz) {
        for (auto& bk : z->nastenky) {
            Nastenka* board = bk.second.get();
            if (!Intersectn(a->point, b->point, board->last, z->centroid)) continue;
            VPoint w;
            w.point = board->najdiMedzeru(e);  // brings the board into penalty order first
            w.NastenkaId = board->id;
            w.z = z;
            bool dup = std::any_of(result.begin(), result.end(), [&](const VPoint& r) {
                return r.z && r.z->id == z->id && r.NastenkaId == w.NastenkaId;
            });
            if (!dup) result.push_back(w);
        }
    }
    std::stable_sort(result.begin(), result.end(), compare_dist(a));
    return result;
}

std::vector<VPoint> Graph::SimpleFind(const VPoint* a, const VPoint* b, std::list<Node*> ln, Edge* e) {
    // The cluster overload does not call unique; a repeated vertex still adds nothing new, because
    // the dup check below catches it.
    ln.unique();
    std::vector<VPoint> result;
    for (Node* v : ln) {
        Point c = centre(v);
        for (auto& bk : v->nastenky) {
            Nastenka* board = bk.second.get();
            // Every board is put into penalty order here, before the intersection test, even the
            // boards that are then skipped.
            board->orderByPenalty();
            if (!Intersectn(a->point, b->point, board->last, c)) continue;
            VPoint w;
            w.point = board->najdiMedzeru(e);
            w.NastenkaId = board->id;
            w.a = v;
            bool dup = std::any_of(result.begin(), result.end(), [&](const VPoint& r) {
                return r.a && r.a->id == v->id && r.NastenkaId == w.NastenkaId;
            });
            if (!dup) result.push_back(w);
        }
    }
    std::stable_sort(result.begin(), result.end(), compare_dist(a));
    return result;
}

// Each pass walks the consecutive point pairs and inserts the waypoints found for each pair in
// front of cur, sorted by distance from prev. Since prev then jumps to cur, the points inserted in
// a pass are split only in the next pass. The loop ends when the lists left by the last segment of
// a pass are both empty, or when max reaches settings.maxkol.
void Graph::Route(Edge* e) {
    auto& pts = e->points;
    if (pts.size() < 2) return;
    int max = 0;
    std::list<Zhluk*> interZhluks;
    std::list<Node*> interNodes;
    std::vector<VPoint> routep;
    do {
        ++max;
        interZhluks.clear();
        interNodes.clear();
        auto prev = pts.begin();
        for (auto cur = std::next(prev); cur != pts.end(); ++cur) {
            interZhluks = isShortestZ(&*prev, &*cur, e, false);
            if (!interZhluks.empty()) {
                auto found = SimpleFind(&*prev, &*cur, interZhluks, e);
                routep.insert(routep.end(), found.begin(), found.end());
            }
            interNodes = isShortestV(&*prev, &*cur, e, false);
            if (!interNodes.empty()) {
                auto found = SimpleFind(&*prev, &*cur, interNodes, e);
                routep.insert(routep.end(), found.begin(), found.end());
            }
            std::stable_sort(routep.begin(), routep.end(), compare_dist(&*prev));
            pts.insert(cur, routep.begin(), routep.end());
            routep.clear();
            prev = cur;
        }
    } while (!(interZhluks.empty() && interNodes.empty()) && max != settings.maxkol);

    // Reaching the limit selects the edge, adds to its rr count and appends the message; the route
    // found so far is still kept.
    if (max >= settings.maxkol) {
        selectedE = e;
        e->rr++;
        settings.errout += kTooManyPasses;
    }

    // Start exit: leave the start vertex's cluster toward the first point outside it.
    if (e->a->inZhluk != -1 && pts.front().z) {
        // next moves past the points in the same cluster but stops at the last point, so nextPoint
        // always exists.
        VPoint& first = pts.front();
        Zhluk* Z = first.z;
        auto next = std::next(pts.begin());
        while (std::next(next) != pts.end() && inCluster(*next, Z->id)) ++next;
        Point nextPoint = next->point;
        std::vector<VPoint> cands = OutOfZhluk(Z, &first, &first, e->a, e);
        // The candidate taken is the last one after the stable sort by compare_dist2 against
        // nextPoint.
        std::stable_sort(cands.begin(), cands.end(), compare_dist2(nextPoint));
        if (!cands.empty()) placeExit(e, Z, cands.back(), std::next(pts.begin()));
    }

    // End exit: leave the end vertex's cluster toward the nearest point outside it.
    if (e->b->inZhluk != -1 && inCluster(pts.back(), e->b->inZhluk)) {
        VPoint& final = pts.back();
        Zhluk* Z = final.z;
        auto rit = pts.rbegin();
        while (rit != pts.rend() && inCluster(*rit, Z->id)) ++rit;
        // If every point belongs to the cluster, the front point serves as prior.
        const VPoint& prior = rit != pts.rend() ? *rit : pts.front();
        std::vector<VPoint> cands = OutOfZhluk(Z, &final, &prior, e->b, e);
        // Here the first candidate is taken in OutOfZhluk's own order, without sorting.
        if (!cands.empty()) placeExit(e, Z, cands.front(), std::prev(pts.end()));
    }

    // UpdatePenality runs last, so the penalty reflects the points left after simplification.
    if (settings.simple) Simplify(e);
    UpdatePenality(e);
}

// exit is taken by value, and its prev is cleared before it is inserted. Its board, when it has
// one, receives e if it does not carry it yet. An exit with no cluster never counts as present, so
// it is always inserted.
void Graph::placeExit(Edge* e, Zhluk* Z, VPoint exit, std::list<VPoint>::iterator at) {
    exit.prev = nullptr;
    if (exit.NastenkaId != -1) {
        auto b = Z->nastenky.find(exit.NastenkaId);
        if (b != Z->nastenky.end() && !b->second->jeTamHrana(e)) b->second->pridajHranu(e, settings);
    }
    // A waypoint already on the exit's board keeps the edge there; no second point is added.
    bool present = std::any_of(e->points.begin(), e->points.end(), [&](const VPoint& p) {
        return exit.z && inCluster(p, exit.z->id) && p.NastenkaId == exit.NastenkaId;
    });
    if (!present) e->points.insert(at, exit);
}

// f is called at most twice: once for the board with that id under the vertex and once for the
// board under the cluster, since an end point can carry both. An id of -1, or one that neither
// owner has, calls nothing.
void Graph::forEachBoardOf(const VPoint& p, const std::function<void(Nastenka*)>& f) const {
    if (p.NastenkaId == -1) return;
    if (p.a) {
        auto b = p.a->nastenky.find(p.NastenkaId);
        if (b != p.a->nastenky.end()) f(b->second.get());
    }
    if (p.z) {
        auto b = p.z->nastenky.find(p.NastenkaId);
        if (b != p.z->nastenky.end()) f(b->second.get());
    }
}

// For each K, the later points T are tried in order. When K–T is clear, the points strictly
// between them are dropped and N becomes T. Example: for K,P1,P2,P3 with K–P2 clear and K–P3
// blocked, only P1 goes, and K then moves on to P2. The recent cache is shared by all K, and
// segmentClear refreshes a cached slot whenever its board's last moves.
Edge* Graph::Simplify(Edge* e) {
    auto& pts = e->points;
    BlockingSpokes recent;  // boards stay put while the edge is simplified
    for (auto K = pts.begin(); K != pts.end(); ++K) {
        auto N = std::next(K);
        if (N == pts.end()) break;
        for (auto T = std::next(N); T != pts.end(); ++T) {
            if (!segmentClear(K->point, T->point, e, &recent)) continue;
            for (auto it = N; it != T; ++it)
                forEachBoardOf(*it, [&](Nastenka* b) {
                    // The edge leaves the boards of the points that are dropped before erase
                    // destroys the points whose board ids are read here.
                    if (b->jeTamHrana(e)) b->vymazHranu(e, settings);
                });
            pts.erase(N, T);
            N = T;
        }
    }
    return e;
}

}  // namespace kelvara
