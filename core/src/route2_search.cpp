// The best-first search of one Heuristic 2 route (see route2_search.h).
#include "route2_search.h"

#include <algorithm>
#include <functional>

namespace kelvara {

namespace {

// Lowest score first. The list form keeps open with a stable sort, so equal scores keep their order.
bool compare_vpoint(const VPoint* x, const VPoint* y) { return x->penality < y->penality; }

bool byScoreThenSeq(const VPoint* x, const VPoint* y) {
    if (x->penality < y->penality) return true;
    if (y->penality < x->penality) return false;
    return cand(x)->seq < cand(y)->seq;
}

bool sameBoardPoint(const VPoint* x, const VPoint* y) {
    if (x->NastenkaId != y->NastenkaId) return false;
    if (x->a && y->a) return x->a->id == y->a->id;
    if (x->z && y->z) return x->z->id == y->z->id;
    return false;
}

bool hasZ(const std::list<Zhluk*>& l, int id) {
    return id != -1 && std::any_of(l.begin(), l.end(), [&](const Zhluk* z) { return z->id == id; });
}
bool hasN(const std::list<Node*>& l, int id) {
    return id != -1 && std::any_of(l.begin(), l.end(), [&](const Node* n) { return n->id == id; });
}

}  // namespace

size_t Route2Search::BoardKeyHash::operator()(const BoardKey& k) const {
    uint64_t h = (static_cast<uint64_t>(static_cast<uint32_t>(k.owner)) << 32 | static_cast<uint32_t>(k.board)) ^
                 static_cast<uint64_t>(k.kind) << 63;
    h *= 0x9e3779b97f4a7c15ULL;
    return static_cast<size_t>(h ^ (h >> 29));
}

Route2Search::Route2Search(Graph& g, Edge* e, VPoint& S, VPoint& T)
    : g_(g), e_(e), S_(S), T_(T), a_(e->a), b_(e->b), rivalsValid_(!g.plain) {}

VPoint* Route2Search::make(const VPoint& v) {
    pool_.emplace_back();
    static_cast<VPoint&>(pool_.back()) = v;
    return &pool_.back();
}

Route2Search::BoardKey Route2Search::boardKey(const VPoint* v) {
    return v->a ? BoardKey{0, v->a->id, v->NastenkaId} : BoardKey{1, v->z->id, v->NastenkaId};
}

void Route2Search::openPush(VPoint* v) {
    cand(v)->seq = ++appended_;
    open_.push_back(v);
    if (!rivalsValid_) return;
    if (!v->a == !v->z) {
        rivalsValid_ = false;
        return;
    }
    rivals_[boardKey(v)].push_back(std::prev(open_.end()));
}

void Route2Search::openErase(Slot it) {
    if (rivalsValid_) {
        auto& slots = rivals_[boardKey(*it)];
        slots.erase(std::find(slots.begin(), slots.end(), it));
    }
    open_.erase(it);
}

// A candidate at the next free slot of a vertex's board.
VPoint* Route2Search::atVertexBoard(Node* v, const Nastenka& board) {
    VPoint c;
    c.point = board.last;
    c.a = v;
    c.NastenkaId = board.id;
    return make(c);
}

void Route2Search::startCandidates() {
    za_ = a_->inZhluk != -1 ? g_.zhlukById(a_->inZhluk) : nullptr;
    if (!za_) {
        for (auto& kv : a_->nastenky) {
            VPoint* cp = atVertexBoard(a_, *kv.second);
            g_.UpdatePenality(cp, e_, 0.0f);  // scored as a one-point chain
            cp->prev = &S_;
            openPush(cp);
        }
        return;
    }
    std::vector<VPoint> exits = g_.OutOfZhluk(za_, &S_, &T_, a_, e_);
    for (const VPoint& board : g_.clusterBoardsSeenFrom(za_, S_.point, a_)) {
        VPoint* c = make(board);
        c->penality = Graph::Dist(S_.point, c->point);
        c->prev = &S_;
        openPush(c);
    }
    for (VPoint& x : exits) {
        x.prev = &S_;
        openPush(make(x));
    }
}

// End candidates, not yet reached.
void Route2Search::endCandidates() {
    zb_ = b_->inZhluk != -1 ? g_.zhlukById(b_->inZhluk) : nullptr;
    if (!zb_) {
        for (auto& kv : b_->nastenky) {
            VPoint* c = atVertexBoard(b_, *kv.second);
            c->penality = g_.settings.infinity;
            openPush(c);
        }
        return;
    }
    for (VPoint& x : g_.OutOfZhluk(zb_, &T_, &S_, b_, e_)) {
        x.prev = &T_;
        out_.push_back(make(x));
    }
    for (const VPoint& board : g_.clusterBoardsSeenFrom(zb_, T_.point, b_)) out_.push_back(make(board));
    for (VPoint* x : out_) x->penality = g_.settings.infinity;
    for (auto it = out_.rbegin(); it != out_.rend(); ++it) openPush(*it);
}

// Whether the search may enter the board a neighbour record leads to.
bool Route2Search::enterable(const Sused* s) {
    bool allowed = true;
    if (g_.settings.ibapriama) {
        bool clusterOk = hasZ(interZhluks_, s->nas->zid);
        if (!endsAdded_) {
            // The direct line's obstacles gain the edge's own two ends.
            if (za_) interZhluks_.push_back(za_); else interNodes_.push_back(a_);
            if (zb_) interZhluks_.push_back(zb_); else interNodes_.push_back(b_);
            endsAdded_ = true;
        }
        allowed = clusterOk || hasN(interNodes_, s->nas->nid);
    }
    return s->nas->volna && allowed && !inClosed(s->nas);
}

VPoint Route2Search::candidateAt(const Sused* s, VPoint* P) const {
    VPoint c;
    c.point = s->nas->last;
    c.a = s->nas->nid != -1 ? g_.nodeById(s->nas->nid) : nullptr;
    c.z = s->nas->zid != -1 ? g_.zhlukById(s->nas->zid) : nullptr;
    c.NastenkaId = s->nas->id;
    c.prev = P;
    return c;
}

// One slot per sight line and direction: the pair's id and which of its two records.
long Route2Search::slotOf(const Sused* s) {
    return s->id < 0 ? -1 : 2L * s->id + (s->twin && std::less<const Sused*>()(s->twin, s) ? 1 : 0);
}

bool Route2Search::inClosed(const Nastenka* n) const {
    if (!g_.plain) return closedSet_.count(n) != 0;
    return std::any_of(closed_.begin(), closed_.end(), [&](const Nastenka* c) { return c->sameBoard(n); });
}

void Route2Search::closeBoard(const Nastenka* n) {
    if (inClosed(n)) return;
    closed_.push_back(n);
    closedSet_.insert(n);
}

bool Route2Search::atEnd(const VPoint* F) const {
    if (F->a) return F->a->id == b_->id;
    if (F->z)
        return F->z->id == b_->inZhluk &&
               std::any_of(out_.begin(), out_.end(), [&](const VPoint* o) { return o->NastenkaId == F->NastenkaId; });
    return false;
}

// Whether x lies after y in open as the full scores order it: the part sorted last by (score, seq),
// then the candidates appended since, in the order of their appends.
bool Route2Search::listAfter(const VPoint* x, const VPoint* y) const {
    const bool xNew = cand(x)->seq > sortedUpTo_, yNew = cand(y)->seq > sortedUpTo_;
    if (xNew != yNew) return xNew;
    return xNew ? cand(x)->seq > cand(y)->seq : byScoreThenSeq(y, x);
}

void Route2Search::settle(VPoint* x) {
    if (!cand(x)->bound) return;
    g_.completeScore(x, g_.keptSegment(x, e_), e_, cand(x)->slot);
    cand(x)->bound = false;
}

// One edge's search can take seconds on a large graph: every 4 boards expanded and every 64
// candidates scored in full the caller is asked again, with the figures of the edges done.
// Stopped, the edge keeps its straight seed.
bool Route2Search::askedToGoOn() {
    return ++expansions_ % 4 != 0 || g_.carryOn(g_.routed_.size(), g_.sortedEdges.size());
}
bool Route2Search::scoredToGoOn() {
    return ++settled_ % 64 != 0 || g_.carryOn(g_.routed_.size(), g_.sortedEdges.size());
}

bool Route2Search::run() {
    interZhluks_ = g_.isShortestZ(&S_, &T_, e_, true);
    interNodes_ = g_.isShortestV(&S_, &T_, e_, true);
    startCandidates();
    endCandidates();
    g_.chainStore_.clear();  // indexed by this call's candidates only
    // Without crossings a score is a lower bound of the full one (Ku >= 0: the crossing term only
    // raises the sum in combine, and rounding is monotone). The heap form keeps a candidate at
    // that bound until it comes to the front of open; it needs every first candidate's board.
    const bool heap = !g_.plain && g_.settings.Ku >= 0.0f && rivalsValid_ &&
                      std::all_of(open_.begin(), open_.end(),
                                  [&](VPoint* v) { return (cand(v)->board = g_.boardOf(*v)) != nullptr; });
    const bool done = heap ? searchByHeap() : searchByList();
    g_.chainStore_.clear();
    return done;
}

// The totals of the chain that ends at expanded candidate P: its own segment and its parent's
// totals. Null when the chain does not lead back to the start seed.
const Graph::ChainTotals* Route2Search::totalsOf(VPoint* P) {
    Candidate* k = cand(P);
    if (k->totals >= 0) return &totals_[static_cast<size_t>(k->totals)];
    Graph::ChainTotals t;
    if (P->prev == &S_) {
        t.rootToStart = Graph::Dist(S_.point, g_.centre(e_->a));
    } else if (P->prev != &T_ && P->prev && cand(P->prev)->totals >= 0) {
        t = totals_[static_cast<size_t>(cand(P->prev)->totals)];
    } else {
        return nullptr;
    }
    const Graph::ChainSegment& own = g_.keptSegment(P, e_);
    t.length += own.length;
    t.bends += own.bendAtPrev;
    t.crossings += own.crossings().size();
    t.segments += 1;
    totals_.push_back(t);
    k->totals = static_cast<long>(totals_.size()) - 1;
    return &totals_.back();
}

// Open as a heap in (score, seq) order, bound candidates at their bounds. A board's candidates meet
// one after another, and the one that stays is the first with the lowest full score: a newcomer
// takes a rival's place only when it scores strictly less. So a board keeps all its candidates at
// their bounds, and the front of open, once fully scored, is the one that would have stayed:
// every other candidate of its board scores at least as much and, if as much, came later. Boards
// that start with several candidates (cluster exits beside the cluster's boards) meet one by one.
// Entries are not taken out: one is spent when its candidate was scored again (a newer ticket),
// gave way to a rival, or belongs to a closed board that keeps no other candidates.
bool Route2Search::searchByHeap() {
    struct Entry {
        float score;
        uint64_t seq;
        uint32_t ticket;
        VPoint* v;
    };
    auto later = [](const Entry& x, const Entry& y) {
        return y.score < x.score || (!(x.score < y.score) && y.seq < x.seq);
    };
    std::vector<Entry> heap;
    auto push = [&](VPoint* v) {
        heap.push_back(Entry{v->penality, cand(v)->seq, ++cand(v)->ticket, v});
        std::push_heap(heap.begin(), heap.end(), later);
    };
    auto pop = [&] {
        std::pop_heap(heap.begin(), heap.end(), later);
        heap.pop_back();
    };
    // The boards that meet one by one, with their open candidates; for the others only the lowest
    // full score of their candidates so far matters.
    std::unordered_map<const Nastenka*, std::vector<VPoint*>> seats;
    std::unordered_map<const Nastenka*, float> lowest;
    for (VPoint* v : open_) seats[cand(v)->board].push_back(v);
    for (auto it = seats.begin(); it != seats.end();) it = it->second.size() > 1 ? std::next(it) : seats.erase(it);
    auto noteFull = [&](const VPoint* v) {
        if (seats.count(cand(v)->board)) return;
        auto [it, fresh] = lowest.emplace(cand(v)->board, v->penality);
        if (!fresh && v->penality < it->second) it->second = v->penality;
    };
    for (VPoint* v : open_) {
        push(v);
        if (!cand(v)->bound) noteFull(v);
    }
    auto spent = [&](const Entry& x) {
        const Candidate* k = cand(x.v);
        return k->gone || x.ticket != k->ticket || (!seats.count(k->board) && closedSet_.count(k->board));
    };
    // The first candidate fully scored (null also when the caller stopped the run meanwhile).
    // `sortedUpTo_` marks where open was last in order, as the list form sorts once per expansion.
    bool stopped = false;
    auto front = [&]() -> VPoint* {
        while (!heap.empty()) {
            const Entry top = heap.front();
            if (spent(top)) {
                pop();
            } else if (cand(top.v)->bound) {
                pop();
                settle(top.v);
                noteFull(top.v);
                push(top.v);
                if (!scoredToGoOn()) {
                    stopped = true;
                    return nullptr;
                }
            } else {
                break;
            }
        }
        sortedUpTo_ = appended_;
        return heap.empty() ? nullptr : heap.front().v;
    };
    auto keep = [&](const VPoint& c, Nastenka* board, long slot, bool bound) {
        Candidate* k = cand(make(c));
        g_.chainStore_.push_back(std::move(head_));  // its children's chains reuse it
        k->segment = static_cast<long>(g_.chainStore_.size()) - 1;
        k->bound = bound;
        k->slot = slot;
        k->board = board;
        k->seq = ++appended_;
        push(k);
        auto seat = seats.find(board);
        if (seat != seats.end()) seat->second.push_back(k);
    };

    // New candidates are bounded from their parent's chain totals where the weights let a smaller
    // length and bend term only lower the score.
    const bool fromTotals = g_.settings.Kd >= 0.0f && g_.settings.Kz >= 0.0f;
    VPoint* F = front();
    while (F && !atEnd(F) && expansions_ < g_.settings.maxkol) {
        if (!askedToGoOn()) return false;
        VPoint* P = F;
        pop();
        Nastenka* N = cand(P)->board;
        const Graph::ChainTotals* chain = fromTotals ? totalsOf(P) : nullptr;
        auto own = seats.find(N);
        if (own != seats.end()) {
            cand(P)->gone = true;
            own->second.erase(std::find(own->second.begin(), own->second.end(), P));
        }
        for (Sused* s : N->neighbours) {
            if (!enterable(s)) continue;
            VPoint c = candidateAt(s, P);
            const long slot = slotOf(s);
            auto seat = seats.find(s->nas);
            if (seat == seats.end() || seat->second.empty()) {
                if (chain)
                    g_.boundFromTotals(&c, head_, e_, slot, *chain);
                else
                    g_.scoreCandidate(&c, head_, e_, false, slot);
                // A fully scored rival at or below its bound came first and stays ahead of it.
                auto low = lowest.find(s->nas);
                if (low != lowest.end() && low->second <= c.penality) continue;
                keep(c, s->nas, slot, true);
                continue;
            }
            // Several seats: the newcomer meets its rivals by full scores, and the last one in
            // open's order that scores higher gives way.
            std::vector<VPoint*>& rivals = seat->second;
            for (VPoint* o : rivals)
                if (cand(o)->bound) {  // its old entry is spent by the new ticket
                    settle(o);
                    push(o);
                }
            g_.scoreCandidate(&c, head_, e_, false, slot);
            if (std::all_of(rivals.begin(), rivals.end(), [&](const VPoint* o) { return o->penality <= c.penality; }))
                continue;
            g_.completeScore(&c, head_, e_, slot);
            VPoint* worse = nullptr;
            for (VPoint* o : rivals)
                if (o->penality > c.penality && (!worse || listAfter(o, worse))) worse = o;
            if (!worse) continue;
            cand(worse)->gone = true;
            rivals.erase(std::find(rivals.begin(), rivals.end(), worse));
            keep(c, s->nas, slot, false);
        }
        closeBoard(N);
        F = front();
    }
    best_ = F;
    return !stopped;
}

// Open after a sort is in order up to the candidates appended since: only those are sorted and
// merged in, which gives the same order, (score, seq) being a total order.
void Route2Search::sortList() {
    if (g_.plain) {
        open_.sort(compare_vpoint);
        return;
    }
    auto from = open_.end();
    while (from != open_.begin() && cand(*std::prev(from))->seq > sortedUpTo_) --from;
    std::list<VPoint*> fresh;
    fresh.splice(fresh.begin(), open_, from, open_.end());
    fresh.sort(byScoreThenSeq);
    open_.merge(fresh, byScoreThenSeq);
    sortedUpTo_ = appended_;
}

// Open as a list, every candidate fully scored when made: plain mode, and a negative crossing weight.
bool Route2Search::searchByList() {
    const bool plain = g_.plain;
    sortList();
    while (!open_.empty() && !atEnd(open_.front()) && expansions_ < g_.settings.maxkol) {
        if (!askedToGoOn()) return false;
        VPoint* P = open_.front();
        openErase(open_.begin());
        Nastenka* N = g_.boardOf(*P);
        if (!N) continue;
        for (Sused* s : N->neighbours) {
            if (!enterable(s)) continue;
            VPoint c = candidateAt(s, P);
            const long slot = slotOf(s);
            const std::vector<Slot>* slots = nullptr;
            if (rivalsValid_) {
                auto r = rivals_.find(boardKey(&c));
                slots = r != rivals_.end() && !r->second.empty() ? &r->second : nullptr;
            }
            const bool bounded = slots && g_.settings.Ku >= 0.0f;
            if (bounded) {
                // Crossings only raise a score: a candidate whose score without them reaches every
                // rival's would be dropped anyway, so its crossings need not be found.
                g_.scoreCandidate(&c, head_, e_, false, slot);
                if (std::all_of(slots->begin(), slots->end(), [&](Slot o) { return (*o)->penality <= c.penality; }))
                    continue;
            }
            if (plain) {
                g_.UpdatePenality(&c, e_, 0.0f);
            } else if (bounded) {  // the head holds all but the crossings
                g_.completeScore(&c, head_, e_, slot);
            } else {
                g_.scoreCandidate(&c, head_, e_, true, slot);
            }
            // A rival for the same board: the last one in open's order that scores higher gives way.
            Slot worse = open_.end();
            bool sameFound = false;
            if (slots && slots->size() <= 1) {
                sameFound = true;
                if ((*slots->front())->penality > c.penality) worse = slots->front();
            } else if (!rivalsValid_ || slots) {  // no index, or several rivals: open's order decides
                for (auto it = open_.begin(); it != open_.end(); ++it)
                    if (sameBoardPoint(*it, &c)) {
                        sameFound = true;
                        if ((*it)->penality > c.penality) worse = it;
                    }
            }
            if (sameFound && worse == open_.end()) continue;
            if (worse != open_.end()) openErase(worse);
            VPoint* kept = make(c);
            if (!plain) {  // its children's chains reuse it
                g_.chainStore_.push_back(std::move(head_));
                cand(kept)->segment = static_cast<long>(g_.chainStore_.size()) - 1;
            }
            cand(kept)->slot = slot;
            openPush(kept);
        }
        closeBoard(N);
        sortList();
    }
    best_ = open_.empty() ? nullptr : open_.front();
    return true;
}

}  // namespace kelvara
