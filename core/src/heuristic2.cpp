// Heuristic 2: the pass (Algorithm2, Dijkstra2) and the best-first route construction (Route2).
#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "kelvara/graph.h"

namespace kelvara {

namespace {

// Lowest score first. The open list is kept with a stable sort, so equal scores keep their order.
bool compare_vpoint(const VPoint* x, const VPoint* y) { return x->penality < y->penality; }

// A candidate of the search. `seq` numbers its append to open: open, stably sorted by score after
// every expansion, is thus in (score, seq) order. `bound` marks a score still without the
// candidate's own crossings, a lower bound of its full score (see Route2).
struct Candidate : VPoint {
    uint64_t seq = 0;
    bool bound = false;
    long slot = -1;     // where its segment's crossing terms are kept (Graph::crossingTerms)
    long segment = -1;  // its segment in Graph::chainStore_, once made
};
Candidate* cand(VPoint* v) { return static_cast<Candidate*>(v); }
const Candidate* cand(const VPoint* v) { return static_cast<const Candidate*>(v); }

bool byScoreThenSeq(const VPoint* x, const VPoint* y) {
    if (x->penality < y->penality) return true;
    if (y->penality < x->penality) return false;
    return cand(x)->seq < cand(y)->seq;
}

// A board as candidates name it: vertex (0) or cluster (1), the owner's id and the board's id.
struct BoardKey {
    int kind, owner, board;
    bool operator==(const BoardKey& o) const { return kind == o.kind && owner == o.owner && board == o.board; }
};
struct BoardKeyHash {
    size_t operator()(const BoardKey& k) const {
        uint64_t h = (static_cast<uint64_t>(static_cast<uint32_t>(k.owner)) << 32 | static_cast<uint32_t>(k.board)) ^
                     static_cast<uint64_t>(k.kind) << 63;
        h *= 0x9e3779b97f4a7c15ULL;
        return static_cast<size_t>(h ^ (h >> 29));
    }
};

bool sameBoardPoint(const VPoint* x, const VPoint* y) {
    if (x->NastenkaId != y->NastenkaId) return false;
    if (x->a && y->a) return x->a->id == y->a->id;
    if (x->z && y->z) return x->z->id == y->z->id;
    return false;
}

}  // namespace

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

void Graph::Dijkstra2() {
    if (settings.maz) pomocnyvypis.clear();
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
    for (Edge* e : sortedEdges) UpdatePenality(e);
    PlaceLoops();
}

void Graph::Route2(Edge* e) {
    if (e->points.size() < 2) return;
    // Candidates live in this pool for the call; the route is copied into the edge at the end.
    std::deque<Candidate> pool;
    VPoint S = e->points.front(), T = e->points.back();
    S.prev = nullptr;
    T.prev = nullptr;
    Node* a = e->a;
    Node* b = e->b;
    auto make = [&](const VPoint& v) -> VPoint* {
        pool.emplace_back();
        static_cast<VPoint&>(pool.back()) = v;
        return &pool.back();
    };

    std::list<Zhluk*> interZhluks = isShortestZ(&S, &T, e, true);
    std::list<Node*> interNodes = isShortestV(&S, &T, e, true);
    std::list<VPoint*> open;
    std::vector<const Nastenka*> closed;
    std::unordered_set<const Nastenka*> closedSet;  // boards are unique objects: identity is the pointer
    std::vector<VPoint*> out;
    // The open candidates of each board, so a new candidate finds its rivals without walking
    // `open`. Candidates name a board by exactly one owner; one that does not turns the index off.
    using Slot = std::list<VPoint*>::iterator;
    std::unordered_map<BoardKey, std::vector<Slot>, BoardKeyHash> rivals;
    bool rivalsValid = !plain;
    auto boardKey = [](const VPoint* v) {
        return v->a ? BoardKey{0, v->a->id, v->NastenkaId} : BoardKey{1, v->z->id, v->NastenkaId};
    };
    uint64_t appended = 0, sortedUpTo = 0;  // appends to open in all, and before the last sort
    auto openPush = [&](VPoint* v) {
        cand(v)->seq = ++appended;
        open.push_back(v);
        if (!rivalsValid) return;
        if (!v->a == !v->z) {
            rivalsValid = false;
            return;
        }
        rivals[boardKey(v)].push_back(std::prev(open.end()));
    };
    auto openErase = [&](Slot it) {
        if (rivalsValid) {
            auto& slots = rivals[boardKey(*it)];
            slots.erase(std::find(slots.begin(), slots.end(), it));
        }
        open.erase(it);
    };

    // Start candidates.
    Zhluk* za = a->inZhluk != -1 ? zhlukById(a->inZhluk) : nullptr;
    if (!za) {
        for (auto& kv : a->nastenky) {
            VPoint c;
            c.point = kv.second->last;
            c.a = a;
            c.NastenkaId = kv.second->id;
            VPoint* cp = make(c);
            UpdatePenality(cp, e, 0.0f);  // scored as a one-point chain
            cp->prev = &S;
            openPush(cp);
        }
    } else {
        std::vector<VPoint> exits = OutOfZhluk(za, &S, &T, a, e);
        for (const VPoint& board : clusterBoardsSeenFrom(za, S.point, a)) {
            VPoint* c = make(board);
            c->penality = Dist(S.point, c->point);
            c->prev = &S;
            openPush(c);
        }
        for (VPoint& x : exits) {
            x.prev = &S;
            openPush(make(x));
        }
    }

    // End candidates, not yet reached.
    Zhluk* zb = b->inZhluk != -1 ? zhlukById(b->inZhluk) : nullptr;
    if (!zb) {
        for (auto& kv : b->nastenky) {
            VPoint c;
            c.point = kv.second->last;
            c.a = b;
            c.NastenkaId = kv.second->id;
            c.penality = settings.infinity;
            openPush(make(c));
        }
    } else {
        for (VPoint& x : OutOfZhluk(zb, &T, &S, b, e)) {
            x.prev = &T;
            out.push_back(make(x));
        }
        for (const VPoint& board : clusterBoardsSeenFrom(zb, T.point, b)) out.push_back(make(board));
        for (VPoint* x : out) x->penality = settings.infinity;
        for (auto it = out.rbegin(); it != out.rend(); ++it) openPush(*it);
    }

    // Without crossings a score is a lower bound of the full one (Ku >= 0: the crossing term only
    // raises the sum in combine, and rounding is monotone). A candidate without a rival for its
    // board keeps that bound until it comes to the front of open or meets a rival, and most never
    // do; the front is always fully scored, so open's first element is the one the full scores
    // put first (a bound at or below every other score and full is that score).
    const bool lazy = !plain && settings.Ku >= 0.0f;
    auto settle = [&](VPoint* x) {
        if (!cand(x)->bound) return;
        completeScore(x, keptSegment(x, e), e, cand(x)->slot);
        cand(x)->bound = false;
    };
    // Open after a sort is in order up to the candidates appended since, unless a score in that
    // part rose out of place (`unsorted`): then only the appended ones are sorted and merged in,
    // which gives the same order, (score, seq) being a total order.
    bool unsorted = false;
    auto settleInPlace = [&](Slot it) {
        VPoint* x = *it;
        if (!cand(x)->bound) return;
        settle(x);
        if (cand(x)->seq > sortedUpTo) return;  // appended since the sort: sorted at the next one
        auto to = std::next(it);
        while (to != open.end() && cand(*to)->seq <= sortedUpTo && byScoreThenSeq(*to, x)) ++to;
        open.splice(to, open, it);
    };
    auto sortOpen = [&] {
        if (plain) {
            open.sort(compare_vpoint);
            return;
        }
        if (unsorted) {
            open.sort(byScoreThenSeq);
            unsorted = false;
        } else {
            auto from = open.end();
            while (from != open.begin() && cand(*std::prev(from))->seq > sortedUpTo) --from;
            std::list<VPoint*> fresh;
            fresh.splice(fresh.begin(), open, from, open.end());
            fresh.sort(byScoreThenSeq);
            open.merge(fresh, byScoreThenSeq);
        }
        while (!open.empty() && cand(open.front())->bound) {
            VPoint* f = open.front();
            settle(f);  // its score rose: move it to its place among the others, which are in order
            auto to = std::find_if(std::next(open.begin()), open.end(), [&](const VPoint* y) { return byScoreThenSeq(f, y); });
            open.splice(to, open, open.begin());
        }
        sortedUpTo = appended;
    };
    // Whether x lies after y in open as the full scores order it: the part sorted last by
    // (score, seq), then the candidates appended since, in the order of their appends.
    auto listAfter = [&](const VPoint* x, const VPoint* y) {
        const bool xNew = cand(x)->seq > sortedUpTo, yNew = cand(y)->seq > sortedUpTo;
        if (xNew != yNew) return xNew;
        return xNew ? cand(x)->seq > cand(y)->seq : byScoreThenSeq(y, x);
    };
    sortOpen();
    auto atEnd = [&](const VPoint* F) {
        if (F->a) return F->a->id == b->id;
        if (F->z)
            return F->z->id == b->inZhluk &&
                   std::any_of(out.begin(), out.end(), [&](const VPoint* o) { return o->NastenkaId == F->NastenkaId; });
        return false;
    };
    auto inClosed = [&](const Nastenka* n) {
        if (!plain) return closedSet.count(n) != 0;
        return std::any_of(closed.begin(), closed.end(), [&](const Nastenka* c) { return c->sameBoard(n); });
    };
    auto hasZ = [](const std::list<Zhluk*>& l, int id) {
        return id != -1 && std::any_of(l.begin(), l.end(), [&](const Zhluk* z) { return z->id == id; });
    };
    auto hasN = [](const std::list<Node*>& l, int id) {
        return id != -1 && std::any_of(l.begin(), l.end(), [&](const Node* n) { return n->id == id; });
    };

    int max = 0;
    bool endsAdded = false;
    chainStore_.clear();  // indexed by this call's candidates only
    ChainSegment head;
    while (!open.empty() && !atEnd(open.front()) && max < settings.maxkol) {
        // One edge's search can take seconds on a large graph: every 4 boards the caller is asked
        // again, with the figures of the edges done. Stopped, the edge keeps its straight seed.
        if (++max % 4 == 0 && !carryOn(routed_.size(), sortedEdges.size())) {
            chainStore_.clear();
            return;
        }
        VPoint* P = open.front();
        openErase(open.begin());
        Nastenka* N = boardOf(*P);
        if (!N) continue;
        for (Sused* s : N->neighbours) {
            bool allowed = true;
            if (settings.ibapriama) {
                bool clusterOk = hasZ(interZhluks, s->nas->zid);
                if (!endsAdded) {
                    // The direct line's obstacles gain the edge's own two ends.
                    if (za) interZhluks.push_back(za); else interNodes.push_back(a);
                    if (zb) interZhluks.push_back(zb); else interNodes.push_back(b);
                    endsAdded = true;
                }
                allowed = clusterOk || hasN(interNodes, s->nas->nid);
            }
            if (!s->nas->volna || !allowed || inClosed(s->nas)) continue;
            VPoint c;
            c.point = s->nas->last;
            c.a = s->nas->nid != -1 ? nodeById(s->nas->nid) : nullptr;
            c.z = s->nas->zid != -1 ? zhlukById(s->nas->zid) : nullptr;
            c.NastenkaId = s->nas->id;
            c.prev = P;
            // One slot per sight line and direction: the pair's id and which of its two records.
            const long slot = s->id < 0 ? -1 : 2L * s->id + (s->twin && std::less<const Sused*>()(s->twin, s) ? 1 : 0);
            const std::vector<Slot>* slots = nullptr;
            if (rivalsValid) {
                auto r = rivals.find(boardKey(&c));
                slots = r != rivals.end() && !r->second.empty() ? &r->second : nullptr;
            }
            if (lazy) {  // rivals are compared by their full scores
                if (slots)
                    for (Slot o : *slots) settleInPlace(o);
                else if (!rivalsValid)
                    for (VPoint* o : open)
                        if (sameBoardPoint(o, &c) && cand(o)->bound) {
                            settle(o);
                            unsorted = true;
                        }
            }
            bool keepBound = false;
            if (slots && settings.Ku >= 0.0f) {
                // Crossings only raise a score: a candidate whose score without them reaches
                // every rival's would be dropped anyway, so its crossings need not be found.
                scoreCandidate(&c, head, e, false, slot);
                if (std::all_of(slots->begin(), slots->end(), [&](Slot o) { return (*o)->penality <= c.penality; }))
                    continue;
            }
            if (plain) {
                UpdatePenality(&c, e, 0.0f);
            } else if (lazy && !slots && rivalsValid) {  // no rival: it is kept, at its bound for now
                scoreCandidate(&c, head, e, false, slot);
                keepBound = true;
            } else if (slots && settings.Ku >= 0.0f) {  // head holds all but the crossings
                completeScore(&c, head, e, slot);
            } else {
                scoreCandidate(&c, head, e, true, slot);
            }
            // A rival for the same board: the last one in open's order that scores higher gives way.
            Slot worse = open.end();
            bool sameFound = false;
            if (slots && slots->size() <= 1) {
                if (!slots->empty()) {
                    sameFound = true;
                    if ((*slots->front())->penality > c.penality) worse = slots->front();
                }
            } else if (!rivalsValid || slots) {  // no index, or several rivals: open's order decides
                for (auto it = open.begin(); it != open.end(); ++it)
                    if (sameBoardPoint(*it, &c)) {
                        sameFound = true;
                        if ((*it)->penality > c.penality && (!lazy || worse == open.end() || listAfter(*it, *worse)))
                            worse = it;
                    }
            }
            if (sameFound && worse == open.end()) continue;
            if (worse != open.end()) openErase(worse);
            VPoint* kept = make(c);
            if (!plain) {  // its children's chains reuse it
                chainStore_.push_back(std::move(head));
                cand(kept)->segment = static_cast<long>(chainStore_.size()) - 1;
            }
            cand(kept)->bound = keepBound;
            cand(kept)->slot = slot;
            openPush(kept);
        }
        if (!inClosed(N)) {
            closed.push_back(N);
            closedSet.insert(N);
        }
        sortOpen();
    }

    chainStore_.clear();

    // Read the route back; a search that never linked an end to the start keeps the straight line.
    std::vector<VPoint> route;
    route.push_back(S);
    if (!open.empty()) {
        std::vector<const VPoint*> chain;
        const VPoint* c = open.front();
        while (c && c != &S) {
            chain.push_back(c);
            c = c->prev;
        }
        if (c == &S)
            for (auto it = chain.rbegin(); it != chain.rend(); ++it) route.push_back(**it);
    }
    route.push_back(T);

    if (settings.simple) {
        if (!za && route.size() > 2) {
            Point X = route[2].point;
            if (SegmentClear(X, S.point, e)) route.erase(route.begin() + 1);
        }
        if (!zb && route.size() > 2) {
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
        for (size_t i = 0; i < q.crossed; ++i) pomocnyvypis += tag;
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
            pomocnyvypis += std::to_string(s->id) + ",";
            o->sus1->zatarasy.push_back(s->id);
            o->sus2->zatarasy.push_back(s->id);
        } else {
            for (Sused* r : {o->sus1.get(), o->sus2.get()})
                r->zatarasy.erase(std::remove(r->zatarasy.begin(), r->zatarasy.end(), s->id), r->zatarasy.end());
        }
    }
}

}  // namespace kelvara
