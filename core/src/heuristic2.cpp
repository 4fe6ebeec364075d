// Heuristic 2: the pass (Algorithm2, Dijkstra2) and the best-first route construction (Route2).
#include <algorithm>
#include <string>

#include "kelvara/graph.h"
#include "route2_search.h"

namespace kelvara {

std::vector<VPoint> Graph::clusterBoardsSeenFrom(Zhluk* z, Point from, const Node* own) const {
    std::vector<VPoint> seen;
    for (auto& kv : z->nastenky) {
        const Nastenka* B = kv.second.get();
        bool reachable = std::none_of(z->NDnodes.begin(), z->NDnodes.end(), [&](const Node* v) {
            return v->id != own->id && Intersectbez(from, B->last, v);
        });
        if (!reachable) continue;
        VPoint c;
        c.point = B->last;
        c.z = z;
        c.NastenkaId = B->id;
        seen.push_back(c);
    }
    return seen;
}

void Graph::scoreCandidate(VPoint* c, ChainSegment& head, const Edge* e, bool withCrossings, long slot) {
    head = chainSegment(c, e, routing_ == e, withCrossings, slot);
    scoreFromHead(c, head, e, withCrossings);
}

void Graph::scoreFromHead(VPoint* c, const ChainSegment& head, const Edge* e, bool withCrossings) {
    chainScratch_.clear();
    chainScratch_.push_back(&head);
    for (VPoint* x = c->prev; x->prev; x = x->prev) chainScratch_.push_back(&keptSegment(x, e));
    scoreChain(c, e, 0.0f, chainScratch_, withCrossings);
}

// Only search candidates have a predecessor: the start and end seeds have none.
Graph::ChainSegment& Graph::keptSegment(VPoint* x, const Edge* e) {
    Candidate* k = cand(x);
    if (k->segment < 0) {  // a start candidate, scored as a one-point chain: its segment is made once
        chainStore_.push_back(chainSegment(x, e, routing_ == e));
        k->segment = static_cast<long>(chainStore_.size()) - 1;
    }
    return chainStore_[static_cast<size_t>(k->segment)];
}

void Graph::completeScore(VPoint* c, ChainSegment& head, const Edge* e, long slot) {
    const bool indexed = routing_ == e;
    head.shared = indexed && slot >= 0 ? crossingTerms(static_cast<size_t>(slot), c->point, c->prev->point) : nullptr;
    head.own.clear();
    if (!head.shared) head.own = chainSegment(c, e, indexed, true).own;
    scoreFromHead(c, head, e, true);
}

void Graph::Algorithm2() {
    stopped_ = false;
    SettleCrossings();  // a drag's pending records, as if each step had made them
    routedBy = 2;
    FindZ();
    Dijkstra2();
}

void Graph::logDiagnostic(const std::string& piece) {
    if (!diagOpen_ || pomocnyvypis.size() < diagStart_) {  // also after the log was emptied
        diagOpen_ = true;
        diagStart_ = pomocnyvypis.size();
        diagBeyond_ = 0;
        diagTail_.clear();
    }
    const size_t head = diagnosticLimit / 2, tail = diagnosticLimit - head;
    if (diagBeyond_ == 0 && pomocnyvypis.size() - diagStart_ + piece.size() <= head) {
        pomocnyvypis += piece;
        return;
    }
    diagBeyond_ += piece.size();
    diagTail_ += piece;
    if (diagTail_.size() > 2 * tail + 64) diagTail_.erase(0, diagTail_.size() - tail);  // amortised
}

void Graph::endDiagnostics() {
    if (!diagOpen_) return;
    diagOpen_ = false;
    const size_t tail = diagnosticLimit - diagnosticLimit / 2;
    if (diagBeyond_ <= tail) {
        pomocnyvypis += diagTail_;  // the whole text fits: nothing is left out
    } else {
        std::string kept = diagTail_.substr(diagTail_.size() - std::min(diagTail_.size(), tail));
        const size_t cut = kept.find(',');  // from a whole entry on
        if (cut != std::string::npos && cut + 1 < kept.size()) kept.erase(0, cut + 1);
        pomocnyvypis += "\n\xE2\x80\xA6 vynechan\xC3\xBD" "ch " + std::to_string(diagBeyond_ - kept.size()) +
                        " znakov diagnostiky \xE2\x80\xA6\n" + kept;
    }
    diagTail_.clear();
    diagTail_.shrink_to_fit();
    diagBeyond_ = 0;
}

void Graph::Dijkstra2() {
    if (settings.maz) pomocnyvypis.clear();
    endDiagnostics();  // a pass's text starts afresh
    diagOpen_ = true;
    diagStart_ = pomocnyvypis.size();
    if (settings.sh1) Dijkstra();
    for (auto& kv : zhluks)
        for (auto& b : kv.second->nastenky) {
            b.second->neighbours.clear();
            b.second->clearNastenka(settings);
            b.second->updateVisi(settings);
        }
    for (auto& kv : nodes)
        for (auto& b : kv.second->nastenky) {
            b.second->neighbours.clear();
            b.second->clearNastenka(settings);  // empties its edge list too
            b.second->updateVisi(settings);
        }
    viss.clear();  // frees every pair with its two records; no board lists them any more
    ++pairsVersion_;
    maxsus = 1;
    OrderEdges();
    for (Edge* e : sortedEdges) SeedEdge(e);
    if (!stopped_) MakeVisibility();
    resetRouted();
    noteParallelPairs();
    size_t routed = 0;
    for (Edge* e : sortedEdges) {
        if (stopped_) break;  // stopped while the clusters or the sight lines were made
        routing_ = e;
        trimSegmentTerms();
        Route2(e);
        routing_ = nullptr;
        if (stopped_) break;  // stopped within the edge's search
        spreadParallel(e);
        noteRouted(e);
        // No score reads a crossing record, so outside plain mode all of them are made once the
        // routes are done.
        if (plain) RecordCrossings(e);
        if (!carryOn(++routed, sortedEdges.size())) break;
    }
    if (!plain) recordRoutedCrossings();
    resetRouted();
    penaltiesAndLoops();
    endDiagnostics();
}

void Graph::Route2(Edge* e) {
    if (e->points.size() < 2) return;
    VPoint S = e->points.front(), T = e->points.back();
    S.prev = nullptr;
    T.prev = nullptr;
    Route2Search search(*this, e, S, T);
    if (!search.run()) return;

    // Read the route back; a search that never linked an end to the start keeps the straight line.
    std::vector<VPoint> route;
    route.push_back(S);
    if (search.best()) {
        std::vector<const VPoint*> chain;
        const VPoint* c = search.best();
        while (c && c != &S) {
            chain.push_back(c);
            c = c->prev;
        }
        if (c == &S)
            for (auto it = chain.rbegin(); it != chain.rend(); ++it) route.push_back(**it);
    }
    route.push_back(T);

    if (settings.simple) {
        if (!search.startCluster() && route.size() > 2) {
            Point X = route[2].point;
            if (SegmentClear(X, S.point, e)) route.erase(route.begin() + 1);
        }
        if (!search.endCluster() && route.size() > 2) {
            Point Y = route[route.size() - 3].point;
            if (SegmentClear(T.point, Y, e)) route.erase(route.end() - 2);
        }
    }

    for (auto it = route.rbegin(); it != route.rend(); ++it) {
        if (it->NastenkaId == -1) continue;
        if (it->a) {
            Nastenka* B = boardOf(*it);
            if (!B || B->jeTamHrana(e)) continue;
            B->pridajHranu(e, settings);
            if (!B->volna) {
                std::vector<Sus*> lines;
                for (Sused* s : B->neighbours)
                    if (!s->nas->volna) {
                        auto pair = viss.find(s->id);
                        if (pair != viss.end()) lines.push_back(pair->second.get());
                    }
                if (plain) {
                    for (Sus* line : lines) findZatarasy(line, true);
                } else {
                    findZatarasy(lines);
                }
            }
        } else if (it->z) {
            Nastenka* B = boardOf(*it);
            if (B && !B->jeTamHrana(e)) B->pridajHranu(e, settings);
        }
    }

    e->points.clear();
    for (VPoint& p : route) {
        p.prev = nullptr;
        e->points.push_back(p);
    }
}

const std::vector<Sus*>& Graph::pairList() {
    if (pairListVersion_ != pairsVersion_ || pairList_.size() != viss.size()) {
        pairList_.clear();
        pairEnds_.clear();
        for (auto& kv : viss) {
            Sus* o = kv.second.get();
            pairList_.push_back(o);
            pairEnds_.push_back(PairEnds{&o->sus1->nas->last, &o->sus2->nas->last, o, o->id});
        }
        pairListVersion_ = pairsVersion_;
    }
    return pairList_;
}

namespace {
// The box of a sight line, for the test that the closed crossing test needs the two boxes to meet.
struct LineBox {
    int x0, y0, x1, y1;
    LineBox(Point a, Point b)
        : x0(std::min(a.x, b.x)), y0(std::min(a.y, b.y)), x1(std::max(a.x, b.x)), y1(std::max(a.y, b.y)) {}
    bool meets(const LineBox& o) const { return !(o.x1 < x0 || x1 < o.x0 || o.y1 < y0 || y1 < o.y0); }
    void join(const LineBox& o) {
        x0 = std::min(x0, o.x0), y0 = std::min(y0, o.y0), x1 = std::max(x1, o.x1), y1 = std::max(y1, o.y1);
    }
};
}  // namespace

void Graph::findZatarasy(const std::vector<Sus*>& lines) {
    if (lines.empty()) return;
    // Every pair's lists gain the crossing lines' ids in the order of `lines`, as one call per
    // line would add them; the log is written line after line, a line's id once per pair crossed.
    struct Query {
        Sus* s;
        Point s1, s2;
        LineBox box;
        size_t crossed;
    };
    std::vector<Query> queries;
    for (Sus* s : lines) {
        Point s1 = s->sus1->nas->last, s2 = s->sus2->nas->last;
        queries.push_back(Query{s, s1, s2, LineBox(s1, s2), 0});
    }
    // A pair whose box misses the box around all the lines meets none of them.
    LineBox all = queries.front().box;
    for (const Query& q : queries) all.join(q.box);
    pairList();
    for (const PairEnds& ends : pairEnds_) {
        const Point o1 = *ends.a, o2 = *ends.b;
        const LineBox ob(o1, o2);
        if (!all.meets(ob)) continue;
        for (Query& q : queries) {
            if (ends.id == q.s->id || !q.box.meets(ob) || !Intersect(q.s1, q.s2, o1, o2)) continue;
            ++q.crossed;
            ends.pair->sus1->zatarasy.push_back(q.s->id);
            ends.pair->sus2->zatarasy.push_back(q.s->id);
        }
    }
    for (const Query& q : queries) {
        const std::string tag = std::to_string(q.s->id) + ",";
        for (size_t i = 0; i < q.crossed; ++i) logDiagnostic(tag);
    }
}

void Graph::findZatarasy(Sus* s, bool napln) {
    Point s1 = s->sus1->nas->last, s2 = s->sus2->nas->last;
    const LineBox box(s1, s2);
    pairList();
    for (const PairEnds& ends : pairEnds_) {
        if (ends.id == s->id) continue;
        Sus* o = ends.pair;
        Point o1 = *ends.a, o2 = *ends.b;
        if (!plain && !box.meets(LineBox(o1, o2))) continue;
        if (!Intersect(s1, s2, o1, o2)) continue;
        if (napln) {
            logDiagnostic(std::to_string(s->id) + ",");
            o->sus1->zatarasy.push_back(s->id);
            o->sus2->zatarasy.push_back(s->id);
        } else {
            for (Sused* r : {o->sus1.get(), o->sus2.get()})
                r->zatarasy.erase(std::remove(r->zatarasy.begin(), r->zatarasy.end(), s->id), r->zatarasy.end());
        }
    }
}

}  // namespace kelvara
