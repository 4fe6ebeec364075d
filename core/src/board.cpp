// Boards: slots in penalty order, neighbour records and free flags.
#include "kelvara/board.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <list>

#include "kelvara/graph.h"

namespace kelvara {

Node::Node() = default;
Node::~Node() = default;
Zhluk::Zhluk() = default;
Zhluk::~Zhluk() = default;

static Nastenka* registerBoard(BoardMap& owner, int ii, std::unique_ptr<Nastenka> b) {
    auto found = owner.find(ii);
    if (found != owner.end()) return found->second.get();
    Nastenka* raw = b.get();
    owner.emplace(ii, std::move(b));
    return raw;
}

Nastenka* Nastenka::create(Node* n, int ii, const VPoint& hp) {
    std::unique_ptr<Nastenka> b(new Nastenka());
    b->id = ii;
    b->nid = n->id;
    b->zid = -1;
    b->first = b->last = hp.point;
    b->medzera = hp.medzera;
    b->ownerBox = &n->spokes;
    Nastenka* kept = registerBoard(n->nastenky, ii, std::move(b));
    n->spokes.markMoved(kept);
    return kept;
}

Nastenka* Nastenka::create(Zhluk* z, int ii, const VPoint& hp) {
    std::unique_ptr<Nastenka> b(new Nastenka());
    b->id = ii;
    b->nid = -1;
    b->zid = z->id;
    b->first = b->last = hp.point;
    b->medzera = hp.medzera;
    b->ownerBox = &z->spokes;
    Nastenka* kept = registerBoard(z->nastenky, ii, std::move(b));
    z->spokes.markMoved(kept);
    return kept;
}

// first + n * step, saturated at the route range (only reachable with absurd settings), so that a
// saved route reads back.
static Point slot(Point first, Point step, long long n) {
    auto one = [](long long f, long long s, long long k) {
        long long v = f + s * k;
        return static_cast<int>(std::clamp<long long>(v, -kRouteLimit, kRouteLimit));
    };
    return Point(one(first.x, step.x, n), one(first.y, step.y, n));
}

void Nastenka::recomputeLast() {
    last = slot(first, medzera, static_cast<long long>(edgess.size()));
    if (ownerBox) ownerBox->markMoved(this);
}

// Stable insertion of v[i] into the ordered prefix v[0, i); returns how many entries it passed.
template <class T, class Less>
static size_t insertStable(std::vector<T*>& v, size_t i, Less less) {
    T* x = v[i];
    size_t j = i;
    while (j > 0 && less(x, v[j - 1])) {
        v[j] = v[j - 1];
        --j;
    }
    v[j] = x;
    return i - j;
}

// Penalty order, stable. A stable sort's result is fixed by the order alone, so the insertion
// sort (linear on the nearly ordered lists the boards keep) gives what a merge sort gives. A NaN
// penalty is not ordered against anything; then the result depends on the sort's merge pattern,
// so the list's own merge sort decides, as it always did.
static void sortByPenalty(std::vector<Edge*>& v) {
    if (std::is_sorted(v.begin(), v.end(), compare_penality)) return;  // the usual case: nothing moves
    if (std::any_of(v.begin(), v.end(), [](const Edge* x) { return std::isnan(x->penality); })) {
        std::list<Edge*> l(v.begin(), v.end());
        l.sort(compare_penality);
        std::copy(l.begin(), l.end(), v.begin());
        return;
    }
    auto less = [](const Edge* a, const Edge* b) { return compare_penality(a, b); };
    size_t moved = 0;
    for (size_t i = 1; i < v.size(); ++i) {
        moved += insertStable(v, i, less);
        if (moved > 8 * v.size()) {  // far from ordered: the prefix is stably sorted, finish it by merging
            std::stable_sort(v.begin(), v.end(), compare_penality);
            return;
        }
    }
}

// Removes immediately repeated entries.
static void dropAdjacentRepeats(std::vector<Edge*>& v) { v.erase(std::unique(v.begin(), v.end()), v.end()); }

std::vector<std::pair<int, int>>::iterator Nastenka::heldAt(int id) const {
    return std::lower_bound(held_.begin(), held_.end(), id,
                            [](const std::pair<int, int>& h, int k) { return h.first < k; });
}

void Nastenka::syncHeld() const {
    if (heldFor_ == edgess.size()) return;
    held_.clear();
    for (const Edge* x : edgess) held_.emplace_back(x->id, 1);
    std::sort(held_.begin(), held_.end());
    size_t n = 0;  // fold equal ids into one counted pair
    for (size_t i = 0; i < held_.size(); ++i) {
        if (n > 0 && held_[n - 1].first == held_[i].first) ++held_[n - 1].second;
        else held_[n++] = held_[i];
    }
    held_.resize(n);
    heldFor_ = edgess.size();
}

// Immediately repeated entries need two entries of one edge, hence of one id: with every id
// counted once there are none.
void Nastenka::dropRepeats() {
    syncHeld();
    if (held_.size() != edgess.size()) dropAdjacentRepeats(edgess);
}

void Nastenka::orderByPenalty() {
    dropRepeats();
    sortByPenalty(edgess);
}

void Nastenka::pridajHranu(Edge* e, const Sett& settings) {
    const size_t before = edgess.size();
    syncHeld();
    const bool distinct = held_.size() == before;
    edgess.push_back(e);
    if (!distinct) dropAdjacentRepeats(edgess);
    else if (before > 0 && edgess[before - 1] == e) edgess.pop_back();  // only e can repeat
    countHeld(before, e->id);
    recomputeLast();
    sortByPenalty(edgess);
    updateVisi(settings);
}

void Nastenka::vymazHranu(Edge* e, const Sett& settings) {
    const size_t before = edgess.size();
    edgess.erase(std::remove(edgess.begin(), edgess.end(), e), edgess.end());
    countHeld(before, e->id);  // records of other edges with the same id stay counted
    sortByPenalty(edgess);
    recomputeLast();
    updateVisi(settings);
}

void Nastenka::countHeld(size_t before, int id) {
    if (heldFor_ != before) {
        heldFor_ = kStale;
        return;
    }
    const int change = static_cast<int>(edgess.size()) - static_cast<int>(before);
    auto at = heldAt(id);
    if (at != held_.end() && at->first == id) {
        at->second += change;
        if (at->second <= 0) held_.erase(at);
    } else if (change > 0) {
        held_.insert(at, {id, change});
    }
    heldFor_ = edgess.size();
}

bool Nastenka::jeTamHrana(const Edge* e) const {
    syncHeld();
    auto at = heldAt(e->id);
    return at != held_.end() && at->first == e->id;
}

Point Nastenka::najdiMedzeru(const Edge* e) {
    orderByPenalty();
    if (!jeTamHrana(e)) return slot(first, medzera, static_cast<long long>(edgess.size()));  // after every entry
    int pos = 0;
    for (const Edge* x : edgess) {
        if (x->id == e->id) break;
        ++pos;
    }
    return slot(first, medzera, pos);
}

Point Nastenka::najdiMedzeruL(int pos) const {
    return slot(first, medzera, static_cast<long long>(edgess.size()) + pos);
}

void Nastenka::clearNastenka(const Sett& settings) {
    edgess.clear();
    held_.clear();
    heldFor_ = 0;
    updateNastenka(first, settings);
}

void Nastenka::updateNastenka(Point hp, const Sett& settings) {
    first = hp;
    recomputeLast();
    updateVisi(settings);
}

float Nastenka::mini(const Nastenka* nas) const { return Graph::Dist(last, nas->last); }

bool Nastenka::listsNeighbour(const Nastenka* nas) const {
    for (const Sused* s : neighbours)
        if (s->nas->sameBoard(nas)) return true;
    return false;
}

Sused* Nastenka::pridajSuseda(Nastenka* nas, int ids) { return pridajSuseda(nas, false, ids); }

// Stable insertion sort by distance: no allocation, and linear on the nearly sorted lists the
// refreshes leave.
static void sortByDistance(std::vector<Sused*>& v) {
    auto less = [](const Sused* a, const Sused* b) { return compare_sused(a, b); };
    for (size_t i = 1; i < v.size(); ++i) insertStable(v, i, less);
}

static Sused* newRecord(Nastenka* nas, float dist, bool selff, int ids) {
    Sused* s = new Sused();
    s->nas = nas;
    s->dist = dist;
    s->self = selff;
    s->volna = true;
    s->id = ids;
    return s;
}

Sused* Nastenka::pridajNovehoSuseda(Nastenka* nas, bool selff, int ids) {
    const float dist = mini(nas);
    // After every record of equal distance, where pridajSuseda's scan puts it in an ordered list.
    auto at = std::upper_bound(neighbours.begin(), neighbours.end(), dist,
                               [](float d, const Sused* r) { return d < r->dist; });
    Sused* s = newRecord(nas, dist, selff, ids);
    neighbours.insert(at, s);
    return s;
}

Sused* Nastenka::pridajSuseda(Nastenka* nas, bool selff, int ids) {
    float dist = mini(nas);
    // One pass: the duplicate check, and where a stable sort would put the new record.
    bool sorted = true;
    size_t at = neighbours.size();
    for (size_t i = 0; i < neighbours.size(); ++i) {
        const Sused* r = neighbours[i];
        if (r->nas->sameBoard(nas)) return nullptr;
        if (i > 0 && compare_sused(r, neighbours[i - 1])) sorted = false;
        if (at == neighbours.size() && dist < r->dist) at = i;  // after every record of equal distance
    }
    Sused* s = newRecord(nas, dist, selff, ids);
    if (sorted) {
        neighbours.insert(neighbours.begin() + static_cast<long>(at), s);  // what append + stable sort gives
    } else {
        neighbours.push_back(s);
        sortByDistance(neighbours);
    }
    return s;
}

void Nastenka::removeNeighbour(const Sused* s) {
    neighbours.erase(std::remove(neighbours.begin(), neighbours.end(), s), neighbours.end());
}

void Nastenka::updateVisi(const Sett& settings) {
    bool free = true;
    for (Sused* s : neighbours) {
        float d = mini(s->nas);
        if (d != s->dist) {
            s->dist = d;
            if (s->twin) s->nas->updateVisiRecord(settings, s->twin);
            else s->nas->updateVisi(settings, this);
        }
        if (s->dist < settings.margin) free = false;
    }
    sortByDistance(neighbours);
    volna = free;
}

void Nastenka::updateVisi(const Sett& settings, const Nastenka* nas) {
    bool free = true;
    for (Sused* s : neighbours) {
        if (s->nas->sameBoard(nas)) s->dist = mini(s->nas);
        if (s->dist < settings.margin) free = false;
    }
    volna = free;
}

void Nastenka::updateVisiRecord(const Sett& settings, Sused* record) {
    // Only the calling board's record changes, so it is refreshed first; the board is free while
    // no record is close, and the first close one settles that (close ones lead the ordered list).
    auto at = std::find(neighbours.begin(), neighbours.end(), record);
    if (at != neighbours.end()) record->dist = mini(record->nas);
    volna = std::none_of(neighbours.begin(), neighbours.end(),
                         [&](const Sused* s) { return s->dist < settings.margin; });
}

}  // namespace kelvara
