// The crossing records of a graph: made, listed, read, forgotten with their edges, collected, copied.
#include <algorithm>

#include "kelvara/graph.h"
#include "workers.h"

namespace kelvara {

// Returns the slot of e in edges_, or kNone for a null edge. A new slot is made at the end when e
// has none or when its stored number names another entry, such as a slot emptied by forget or one
// from before reset. Each new slot starts with an add count of zero.
uint32_t CrossingStore::slotOf(Edge* e) {
    if (!e) return kNone;
    if (e->upSlot < edges_.size() && edges_[e->upSlot] == e) return e->upSlot;
    e->upSlot = static_cast<uint32_t>(edges_.size());
    edges_.push_back(e);
    adds_.push_back(0);
    return e->upSlot;
}

// A record keeps only its second edge; the first edge is shared by a run of consecutive records.
// The run holding i is the last one starting at or before i, found by binary search, so runs_ must
// be non-empty with runs_[0].first <= i.
uint32_t CrossingStore::e1Slot(uint32_t i) const {
    auto it = std::upper_bound(runs_.begin(), runs_.end(), i, [](uint32_t v, const Run& r) { return v < r.first; });
    return std::prev(it)->e1;
}

// A slot that is kNone, or whose edge was forgotten, gives a null edge pointer.
UpPoint CrossingStore::at(uint32_t i) const {
    const Rec& r = rec(i);
    UpPoint p;
    p.id = r.id;
    p.point = r.point;
    const uint32_t s1 = e1Slot(i);
    p.e1 = s1 == kNone ? nullptr : edges_[s1];
    p.e2 = r.e2 == kNone ? nullptr : edges_[r.e2];
    p.uhol = r.uhol;
    return p;
}

// Consecutive records with the same first edge share one run. A run that got no records is dropped
// before a new one opens, so run starts stay strictly increasing.
void CrossingStore::startRun(Edge* E) {
    const uint32_t s1 = slotOf(E);
    if (!runs_.empty() && runs_.back().first == size_) runs_.pop_back();  // a run left empty
    if (runs_.empty() || runs_.back().e1 != s1) runs_.push_back(Run{size_, s1});
}

// Needs a run opened by startRun first. A chunk of 1 << kChunkBits records is added exactly when
// size_ reaches the end of the last one, so records already made never move.
void CrossingStore::append(int id, Edge* F, Point X, float angle) {
    const uint32_t s2 = slotOf(F);
    if ((size_ >> kChunkBits) == chunks_.size()) chunks_.push_back(std::unique_ptr<Rec[]>(new Rec[std::size_t(1) << kChunkBits]));  // filled as records come
    rec(size_) = Rec{id, X, angle, s2};
    ++size_;
    // Counts the record for both of its edges; listBatch sizes the lists from these counts.
    if (runs_.back().e1 != kNone) ++adds_[runs_.back().e1];
    if (s2 != kNone) ++adds_[s2];
}

void CrossingStore::push(uint32_t slot, uint32_t i) {
    if (slot == kNone || !edges_[slot]) return;
    UpList& l = edges_[slot]->ups;
    l.store_ = this;
    l.items_.push_back(i);
    ++listed_;
}

void CrossingStore::record(int id, Edge* E, Edge* F, Point X, float angle) {
    startRun(E);
    append(id, F, X, angle);
    push(runs_.back().e1, size_ - 1);
    push(rec(size_ - 1).e2, size_ - 1);
}

// Zeroing the counts here makes adds_ hold only the records appended after this call.
void CrossingStore::beginBatch() {
    batchFirst_ = size_;
    std::fill(adds_.begin(), adds_.end(), 0);
}

void CrossingStore::listBatch(unsigned workers) {
    const uint32_t first = batchFirst_;
    if (first >= size_) return;
    // Each list grows once, to its final size: vectors grown by doubling would leave about a
    // third of their room unused at the end of a pass.
    std::size_t total = 0;
    for (std::size_t s = 0; s < edges_.size(); ++s) {
        if (!adds_[s] || !edges_[s]) continue;
        UpList& l = edges_[s]->ups;
        l.store_ = this;
        l.items_.reserve(l.items_.size() + adds_[s]);
        listed_ += adds_[s];
        total += adds_[s];
    }
    // Worker w fills the lists of the slots in [cut[w], cut[w + 1]), about an equal share of
    // the entries each; every list gets its records in store order whichever thread fills it.
    const unsigned shares = std::max(1u, std::min<unsigned>(workers, static_cast<unsigned>(edges_.size())));
    // For example, with 4 shares and 100 entries, cut[1] is one past the slot where the running
    // count first reaches 25, and cut[2] where it reaches 50. Cuts never reached stay at the slot
    // count, which leaves those workers empty ranges.
    std::vector<uint32_t> cut(shares + 1, static_cast<uint32_t>(edges_.size()));
    cut[0] = 0;
    std::size_t seen = 0;
    for (uint32_t s = 0, w = 1; s < edges_.size() && w < shares; ++s) {
        seen += edges_[s] ? adds_[s] : 0;
        if (seen * shares >= total * w) cut[w++] = s + 1;
    }
    // The batch may begin part way into this run, hence the max with first below.
    const auto firstRun = std::prev(
        std::upper_bound(runs_.begin(), runs_.end(), first, [](uint32_t v, const Run& r) { return v < r.first; }));
    forEachOnWorkers(shares, shares, [&](std::size_t w, unsigned) {
        const uint32_t lo = cut[w], hi = cut[w + 1];
        // Each slot falls in exactly one worker's range, so no two threads push into the same
        // list.
        auto mine = [&](uint32_t s) { return s >= lo && s < hi && s != kNone && edges_[s]; };
        for (auto r = firstRun; r != runs_.end(); ++r) {
            const uint32_t to = std::next(r) == runs_.end() ? size_ : std::next(r)->first;
            std::vector<uint32_t>* own = mine(r->e1) ? &edges_[r->e1]->ups.items_ : nullptr;
            for (uint32_t i = std::max(r->first, first); i < to; ++i) {
                if (own) own->push_back(i);
                const uint32_t s2 = rec(i).e2;
                if (mine(s2)) edges_[s2]->ups.items_.push_back(i);
            }
        }
    });
    batchFirst_ = size_;
}

// The edge's records stay in the store; only its slot is emptied, so scans of edges_ skip it.
void CrossingStore::forget(Edge* e) {
    if (e->upSlot < edges_.size() && edges_[e->upSlot] == e) edges_[e->upSlot] = nullptr;
    e->ups.clear();
    e->ups.store_ = nullptr;
}

void CrossingStore::reset() {
    for (Edge* e : edges_)
        if (e) e->upSlot = kNone;
    chunks_.clear();
    size_ = 0;
    runs_.clear();
    edges_.clear();
    adds_.clear();
    batchFirst_ = 0;
    listed_ = unlisted_ = 0;
}

// Runs before each new record. When no list names a record, it drops the whole store. Otherwise it
// compacts once unlisted records outnumber both the listed ones and 131072. For example, 1000
// listed and 140000 unlisted compacts, while 500000 listed and 400000 unlisted does not.
void CrossingStore::collect() {
    if (listed_ == 0) {
        // The lists are all empty, but an edge may still hold the store: it stays with its slot.
        for (Edge* e : edges_)
            if (e) e->ups.store_ = nullptr;
        reset();
        return;
    }
    if (unlisted_ > std::max<std::size_t>(listed_, std::size_t(1) << 17)) compact();
}

void CrossingStore::compact() {
    // Records still named, as bits; a record's new number is the count of named ones before it.
    const std::size_t words = (std::size_t(size_) + 63) / 64;
    std::vector<uint64_t> named(words, 0);
    for (Edge* e : edges_)
        if (e)
            for (uint32_t i : e->ups.items_) named[i >> 6] |= uint64_t(1) << (i & 63);
    std::vector<uint32_t> before(words + 1, 0);
    // before[w] counts the named records in the words below w. For example, if records 1, 3 and 6
    // of word 0 are named, record 6 gets new index 2.
    for (std::size_t w = 0; w < words; ++w) before[w + 1] = before[w] + static_cast<uint32_t>(__builtin_popcountll(named[w]));
    auto newIndex = [&](uint32_t i) {
        const uint64_t below = named[i >> 6] & ((uint64_t(1) << (i & 63)) - 1);
        return before[i >> 6] + static_cast<uint32_t>(__builtin_popcountll(below));
    };
    std::vector<Run> runs;
    for (std::size_t r = 0; r < runs_.size(); ++r) {
        const uint32_t from = runs_[r].first, to = r + 1 < runs_.size() ? runs_[r + 1].first : size_;
        // The new start is the new index of the run's first named record at or after from. A run
        // with no named record is dropped, and the neighbours it leaves with the same first edge
        // merge into one run.
        const uint32_t a = newIndex(from), b = to < size_ ? newIndex(to) : before[words];
        if (a == b) continue;  // nothing of this run is named any more
        if (runs.empty() || runs.back().e1 != runs_[r].e1) runs.push_back(Run{a, runs_[r].e1});
    }
    // Going upwards is needed: it overwrites only records that are unnamed or already copied.
    for (uint32_t i = 0; i < size_; ++i)
        if (named[i >> 6] >> (i & 63) & 1) rec(newIndex(i)) = rec(i);  // moves down only
    for (Edge* e : edges_)
        if (e)
            for (uint32_t& i : e->ups.items_) i = newIndex(i);
    size_ = before[words];
    runs_ = std::move(runs);
    chunks_.resize((size_ + (1u << kChunkBits) - 1) >> kChunkBits);
    unlisted_ = 0;
}

// Slot numbers and record indices match o, so copied lists stay valid. copyOf must give the copy
// of every live edge of o, and that copy takes o's slot.
void CrossingStore::copyFrom(const CrossingStore& o, const std::function<Edge*(const Edge*)>& copyOf) {
    reset();
    const uint32_t per = 1u << kChunkBits;
    for (uint32_t c = 0; c * per < o.size_; ++c) {
        chunks_.push_back(std::unique_ptr<Rec[]>(new Rec[per]));
        const uint32_t n = std::min(per, o.size_ - c * per);
        std::copy(o.chunks_[c].get(), o.chunks_[c].get() + n, chunks_[c].get());
    }
    size_ = o.size_;
    runs_ = o.runs_;
    edges_.assign(o.edges_.size(), nullptr);
    adds_.assign(o.edges_.size(), 0);
    batchFirst_ = size_;
    for (std::size_t s = 0; s < o.edges_.size(); ++s) {
        const Edge* from = o.edges_[s];
        if (!from) continue;
        Edge* to = copyOf(from);
        edges_[s] = to;
        to->upSlot = static_cast<uint32_t>(s);
        to->ups.store_ = this;
        to->ups.items_ = from->ups.items_;
    }
    listed_ = o.listed_;
    unlisted_ = o.unlisted_;
}

void Graph::recordCrossing(Edge* E, Edge* F, Point X, float angle) {
    // Collecting first means compaction never falls between making a record and listing it.
    crossings_.collect();
    crossings_.record(maxupid++, E, F, X, angle);
}

}  // namespace kelvara
