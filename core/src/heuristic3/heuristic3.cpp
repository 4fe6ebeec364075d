// Heuristic 3: the pass (Algorithm3), one edge's route (route3) and re-routing after a move.
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "heuristic3/crossing_index.h"
#include "heuristic3/nudge.h"
#include "heuristic3/route_search.h"
#include "kelvara/graph.h"

namespace kelvara {

namespace {
// "Hrana A-B nemá čistú cestu." (the edge has no route that keeps out of other vertices)
// A vertex as the user sees it: its label on one line where it has one, else its name or id.
std::string shownName(const Graph& g, const Node* n) {
    if (n->label.empty()) return g.vertexName(n);
    std::string text = n->label;
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

std::string noCleanRoute(const Graph& g, const Edge* e) {
    return "Hrana " + shownName(g, e->a) + "-" + shownName(g, e->b) + " nem\xC3\xA1 \xC4\x8Dist\xC3\xBA cestu.\n";
}

// Takes the edge's warning out of the log, where a re-route may put it back.
void dropWarning(const Graph& g, std::string& log, const Edge* e) {
    const std::string line = noCleanRoute(g, e);
    for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
        if (at == 0 || log[at - 1] == '\n') {
            log.erase(at, line.size());
            return;
        }
}

// Which slot of the board a point is (the board's first slot is 0).
long long slotIndex(const Nastenka* B, Point p) {
    if (B->medzera.x != 0) return (static_cast<long long>(p.x) - B->first.x) / B->medzera.x;
    if (B->medzera.y != 0) return (static_cast<long long>(p.y) - B->first.y) / B->medzera.y;
    return 0;
}

}  // namespace

// A board's next slot is the lowest that no edge on it uses. A fresh pass fills slots in order, so
// that is the slot after the last; after an edge left a board it may be a slot in between, and
// the count of edges alone would name a slot another edge still holds.
static void nextFreeSlot(Graph& g, Nastenka* B) {
    std::vector<long long> used;
    for (const Edge* x : B->edgess)
        for (const VPoint& p : x->points)
            if (p.NastenkaId == B->id && g.boardOf(p) == B) used.push_back(slotIndex(B, p.point));
    std::sort(used.begin(), used.end());
    long long k = 0;
    for (long long u : used)
        if (u == k) ++k;
        else if (u > k) break;
    const Point last(static_cast<int>(B->first.x + B->medzera.x * k), static_cast<int>(B->first.y + B->medzera.y * k));
    if (last == B->last) return;
    B->last = last;
    if (B->ownerBox) B->ownerBox->markMoved(B);
}

// The straight polyline of e: its two centres, the ends named as the other passes seed them.
static void seedEnds(Graph& g, Edge* e) {
    e->points.clear();
    VPoint s;
    s.point = g.centre(e->a);
    s.NastenkaId = -1;
    Zhluk* za = e->a->inZhluk != -1 ? g.zhlukById(e->a->inZhluk) : nullptr;
    if (za) s.z = za;
    else s.a = e->a;
    VPoint t;
    t.point = g.centre(e->b);
    t.NastenkaId = -1;
    t.a = e->b;  // the end point keeps its vertex also inside a cluster
    t.z = e->b->inZhluk != -1 ? g.zhlukById(e->b->inZhluk) : nullptr;
    e->points.push_back(s);
    e->points.push_back(t);
}

// After nudging moved e's route: does it still enter a vertex (its warning kept, or dropped)?
static void rewarn(const Graph& g, std::string& log, Edge* e, const h3::Router& router) {
    int hard = 0;
    for (auto p = e->points.begin(), q = std::next(p); q != e->points.end(); ++p, ++q) hard += router.entered(e, p->point, q->point);
    const int rr = hard > 0 ? 1 : 0;
    if (rr == e->rr) return;
    if (e->rr) dropWarning(g, log, e);
    else log += noCleanRoute(g, e);
    e->rr = rr;
}

// The orthogonal route of e: its ends where the route leaves and enters them (inside the end
// vertices), no boards. Edges of a pair are spread apart by nudging, not moved aside.
static void routeOrthogonal(Edge* e, h3::Router& router, bool countCrossings) {
    const h3::OrthoFound found = router.routeOrthogonal(e, countCrossings);
    e->points.front().point = found.points.front();
    e->points.back().point = found.points.back();
    for (size_t i = 1; i + 1 < found.points.size(); ++i)
        e->points.insert(std::prev(e->points.end()), freePoint(found.points[i]));
    e->rr = found.hard > 0 ? 1 : 0;
}

void Graph::route3(Edge* e, h3::Router& router, h3::CrossingIndex* crossings, bool holes) {
    seedEnds(*this, e);
    if (settings.style == RouteStyle::Orthogonal) {
        routeOrthogonal(e, router, crossings != nullptr);
        // No deciders: every move re-routes an edge without a clean route.
        noCleanRoute_.erase(e->id);
        if (e->rr) settings.errout += noCleanRoute(*this, e);
        return;
    }
    h3::Found found = router.route(e, crossings);
    e->points.insert(std::prev(e->points.end()), found.inner.begin(), found.inner.end());
    // Each board takes the edge at the slot the search used (its next free slot).
    for (const VPoint& p : found.inner) {
        if (p.NastenkaId == -1) continue;
        Nastenka* B = boardOf(p);
        if (B && !B->jeTamHrana(e)) {
            B->pridajHranu(e, settings);
            if (holes) nextFreeSlot(*this, B);
        }
    }
    e->rr = found.hard > 0 ? 1 : 0;
    noCleanRoute_.erase(e->id);
    if (found.hard > 0) {
        settings.errout += noCleanRoute(*this, e);
        noCleanRoute_[e->id] = std::move(found.deciders);
    }
    spreadParallel(e, &router.index());
}

void Graph::Algorithm3() {
    stopped_ = false;
    // The routing order follows the penalties, so a drag's pending records are settled first, as
    // the other passes do.
    SettleCrossings();
    routedBy = 3;
    FindZ();
    settings.errout.clear();
    noCleanRoute_.clear();
    // Every board empty and free, clusters' first, as the other passes leave them before routing.
    auto clear = [&](BoardMap& boards) {
        for (auto& b : boards) {
            b.second->neighbours.clear();
            b.second->volna = true;
            b.second->clearNastenka(settings);
        }
    };
    for (auto& kv : zhluks) clear(kv.second->nastenky);
    for (auto& kv : nodes) clear(kv.second->nastenky);
    OrderEdges();
    for (Edge* e : sortedEdges) {  // a pass stopped early leaves the rest straight
        e->ups.clear();
        e->rr = 0;
        e->penality = 0.0f;
        seedEnds(*this, e);
    }
    h3::Router router(*this);
    h3::CrossingIndex crossings(router.index().frame());
    noteParallelPairsIfChanged();
    size_t routed = 0;
    // Orthogonal routes are all found first (each pays for crossing the ones before it, which the
    // router notes), then spread apart; their crossings are recorded on the spread routes, in
    // routing order.
    const bool orthogonal = settings.style == RouteStyle::Orthogonal;
    std::vector<Edge*> done;
    for (Edge* e : sortedEdges) {
        if (stopped_) break;  // stopped while the clusters were found
        route3(e, router, &crossings, false);
        if (orthogonal) {
            done.push_back(e);
        } else {
            crossings.record(*this, e);
            crossings.add(e);
        }
        if (!carryOn(++routed, sortedEdges.size())) break;
    }
    if (orthogonal) {
        spreadMemo_ = std::make_unique<h3::SpreadMemo>();
        for (Edge* e : h3::NudgeRoutes(*this, router.index(), done, spreadMemo_.get())) rewarn(*this, settings.errout, e, router);
        h3::CrossingIndex records(router.index().frame());
        for (Edge* e : done) {
            records.record(*this, e);
            records.add(e);
        }
    }
    penaltiesAndLoops();
}

void Graph::RerouteAfterMove(int vertexId) {
    SettleCrossings();
    Node* v = nodeById(vertexId);
    if (!v) return;
    h3::Router router(*this);
    recordAnew(rerouteAffected(v, router), router);
}

void Graph::RerouteWhileMoving(int vertexId) {
    Node* v = nodeById(vertexId);
    if (!v) return;
    h3::Router router(*this);
    for (Edge* e : rerouteAffected(v, router)) pendingCrossings_[e->id] = pendingRank_++;
}

void Graph::SettleCrossings() {
    if (pendingCrossings_.empty()) return;
    std::vector<std::pair<uint64_t, Edge*>> ranked;
    for (const auto& [id, rank] : pendingCrossings_) {
        auto it = edges.find(id);
        if (it != edges.end()) ranked.emplace_back(rank, it->second.get());  // deleted edges took their records along
    }
    pendingCrossings_.clear();
    pendingRank_ = 0;
    std::sort(ranked.begin(), ranked.end());
    std::vector<Edge*> moved;
    for (const auto& r : ranked) moved.push_back(r.second);
    h3::Router router(*this);
    recordAnew(moved, router);
}

void Graph::noteParallelPairsIfChanged() {
    std::vector<std::tuple<const Edge*, int, int>>& now = parallelScratch_;
    now.clear();
    now.reserve(edges.size());
    for (const auto& kv : edges) now.emplace_back(kv.second.get(), kv.second->a->id, kv.second->b->id);
    if (now == parallelNoted_ && !parallelNoted_.empty() && parallelPairs_.size() == parallelNotedCount_) {
        parallelObstacles_.reset();  // the vertices may have moved since
        return;
    }
    noteParallelPairs();
    parallelNoted_.swap(now);
    parallelNotedCount_ = parallelPairs_.size();
}

std::vector<Edge*> Graph::rerouteAffected(Node* v, h3::Router& router) {
    const h3::Box grown = router.index().grown(v->id);
    // Affected: v's own edges, edges on v's boards or bending at its corners, edges whose route
    // enters v's clearance, and edges without a clean route that v decided at its old place (or
    // that nothing says).
    std::vector<Edge*> moved;
    for (auto& kv : edges) {
        Edge* e = kv.second.get();
        bool hit = e->a == v || e->b == v;
        if (!hit && e->rr == 1) {
            auto d = noCleanRoute_.find(e->id);
            hit = d == noCleanRoute_.end() || std::binary_search(d->second.begin(), d->second.end(), v->id);
        }
        for (auto it = e->points.begin(); !hit && it != e->points.end(); ++it) {
            if (it->a == v) hit = true;  // a slot of v's boards, or a bend at one of v's corners
            auto nx = std::next(it);
            if (!hit && nx != e->points.end()) hit = h3::entersBox(it->point, nx->point, grown);
        }
        if (hit) moved.push_back(e);
    }
    // Worst routes first, as a pass takes them, but by what the routes alone say: a drag leaves
    // the crossing terms of the penalties stale, and its steps must route as moves do.
    std::vector<std::pair<float, Edge*>> byRoute;
    byRoute.reserve(moved.size());
    for (Edge* e : moved) byRoute.emplace_back(RoutePenality(e), e);
    std::stable_sort(byRoute.begin(), byRoute.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
    for (size_t i = 0; i < moved.size(); ++i) moved[i] = byRoute[i].second;
    // Off the boards its points name (a route of this pass names every board it is on), and its
    // warning out of the log: the new route decides it anew.
    std::vector<Nastenka*> left;
    for (Edge* e : moved) {
        for (const VPoint& p : e->points)
            if (p.NastenkaId != -1)
                if (Nastenka* B = boardOf(p)) {
                    B->vymazHranu(e, settings);
                    left.push_back(B);
                }
        if (e->rr == 1) dropWarning(*this, settings.errout, e);
    }
    std::sort(left.begin(), left.end());
    left.erase(std::unique(left.begin(), left.end()), left.end());
    for (Nastenka* B : left) nextFreeSlot(*this, B);
    // Routing ignores crossings here, so the records can be redone after all routes.
    noteParallelPairsIfChanged();
    for (Edge* e : moved) route3(e, router, nullptr, true);
    if (settings.style == RouteStyle::Orthogonal) {
        // The new routes spread apart from the others: routes they moved are re-recorded too.
        // Only the channels near what changed since the last spread are placed again.
        std::vector<Edge*> all;
        for (auto& kv : edges) all.push_back(kv.second.get());
        const std::unordered_set<Edge*> had(moved.begin(), moved.end());
        if (!spreadMemo_) spreadMemo_ = std::make_unique<h3::SpreadMemo>();
        for (Edge* e : h3::NudgeRoutes(*this, router.index(), all, spreadMemo_.get())) {
            rewarn(*this, settings.errout, e, router);
            if (!had.count(e)) moved.push_back(e);
        }
    }
    return moved;
}

void Graph::recordAnew(const std::vector<Edge*>& moved, const h3::Router& router) {
    const std::unordered_set<Edge*> movedSet(moved.begin(), moved.end());
    std::unordered_set<Edge*> touched = movedSet;
    // The crossing records of the moved edges out of the other edges' lists, one pass per list.
    std::unordered_map<Edge*, std::vector<uint32_t>> gone;  // store numbers, by the other edge
    for (Edge* e : moved) {
        for (const UpRef up : e->ups) {
            const UpPoint p = *up;
            Edge* other = p.e1 == e ? p.e2 : p.e1;
            if (!other || other == e || movedSet.count(other)) continue;
            gone[other].push_back(up.index());
            touched.insert(other);
        }
        e->ups.clear();
    }
    for (auto& kv : gone) {
        std::vector<uint32_t>& g = kv.second;
        std::sort(g.begin(), g.end());
        kv.first->ups.removeIf([&](uint32_t i) { return std::binary_search(g.begin(), g.end(), i); });
    }
    // The kept routes are noted first; each new route is recorded against them and the new ones before it.
    h3::CrossingIndex crossings(router.index().frame());
    for (auto& kv : edges)
        if (!movedSet.count(kv.second.get())) crossings.add(kv.second.get());
    for (Edge* e : moved) {
        crossings.record(*this, e);
        for (const auto& up : e->ups) touched.insert(up->e2);
        crossings.add(e);
    }
    for (Edge* e : touched) UpdatePenality(e);
}

}  // namespace kelvara
