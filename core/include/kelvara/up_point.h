// The crossing record, the store that holds a graph's records, and the lists by which edges name them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <vector>

#include "kelvara/point.h"

namespace kelvara {

struct Edge;
class CrossingStore;

// One crossing between two routed edges, as read from the store: listed in the `ups` of both.
// An edge that is deleted is no longer named, so e1/e2 may be null.
struct UpPoint {
    int id = 0;
    Point point;
    Edge* e1 = nullptr;  // the edge routed later
    Edge* e2 = nullptr;
    float uhol = 0.0f;
};

// A listed record: its store and its number there.
class UpRef {
public:
    UpRef() = default;
    UpRef(const CrossingStore* store, uint32_t index) : store_(store), index_(index) {}

    UpPoint operator*() const;
    struct Arrow {
        UpPoint v;
        const UpPoint* operator->() const { return &v; }
    };
    Arrow operator->() const { return Arrow{**this}; }
    float angle() const;  // uhol, without finding the edges
    uint32_t index() const { return index_; }
    // The stored record's address: one record, one address, in no other graph's store.
    const void* get() const;
    explicit operator bool() const { return store_ != nullptr; }
    friend bool operator==(const UpRef& a, const UpRef& b) { return a.store_ == b.store_ && a.index_ == b.index_; }
    friend bool operator!=(const UpRef& a, const UpRef& b) { return !(a == b); }

private:
    const CrossingStore* store_ = nullptr;
    uint32_t index_ = 0;
};

// An edge's crossing records in the order they were listed, as 4-byte numbers into its graph's
// store. Lists are changed only through the store or clear/removeIf, which keep its count.
class UpList {
public:
    class iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = UpRef;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = UpRef;
        iterator(const CrossingStore* s, const uint32_t* p) : s_(s), p_(p) {}
        UpRef operator*() const { return UpRef(s_, *p_); }
        iterator& operator++() {
            ++p_;
            return *this;
        }
        bool operator==(const iterator& o) const { return p_ == o.p_; }
        bool operator!=(const iterator& o) const { return p_ != o.p_; }

    private:
        const CrossingStore* s_;
        const uint32_t* p_;
    };

    UpList() = default;
    UpList(const UpList&) = delete;
    UpList& operator=(const UpList&) = delete;

    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    UpRef operator[](std::size_t i) const { return UpRef(store_, items_[i]); }
    iterator begin() const { return iterator(store_, items_.data()); }
    iterator end() const { return iterator(store_, items_.data() + items_.size()); }
    void clear();
    // Drops the records whose store number `drop` accepts, keeping the others' order.
    template <typename Pred>
    void removeIf(Pred drop);

private:
    friend class CrossingStore;
    std::vector<uint32_t> items_;
    CrossingStore* store_ = nullptr;
};

// A graph's crossing records. A record is 20 bytes (number, point, angle, the second edge's slot);
// the first edge is kept once per run of records made for it. Edges are named by a slot in a
// table of the store, so an edge that goes is forgotten in one place. Records no list names any
// more are dropped by collect() (all at once when no list names any record), never one by one.
class CrossingStore {
public:
    CrossingStore() = default;
    CrossingStore(const CrossingStore&) = delete;
    CrossingStore& operator=(const CrossingStore&) = delete;

    // A record of E (routed later) crossing F at X, listed at once by E and, unless null, by F.
    void record(int id, Edge* E, Edge* F, Point X, float angle);
    // Many records at once: beginBatch(), then for each edge E startRun(E) and append() its
    // records without listing them, then listBatch() lists them all in order, on up to `workers`
    // threads (each fills its own share of the lists); each list grows once, to its final size.
    void beginBatch();
    void startRun(Edge* E);
    void append(int id, Edge* F, Point X, float angle);
    void listBatch(unsigned workers);
    uint32_t size() const { return size_; }

    UpPoint at(uint32_t i) const;
    float angle(uint32_t i) const { return rec(i).uhol; }
    const void* address(uint32_t i) const { return &rec(i); }
    // E is about to be destroyed: no record names it any more, and its list is emptied.
    void forget(Edge* e);
    // Drops the records no list names once the entries taken out of lists since the last time
    // outnumber the listed ones (all records, when no list names any), so its cost is spread
    // over the changes. Renumbers records: never during a batch.
    void collect();
    // Becomes a copy of `o` whose records name the edges `copyOf` gives for o's edges; copies
    // each edge's list into the copy's. `copyOf` must give an edge for every edge o names.
    void copyFrom(const CrossingStore& o, const std::function<Edge*(const Edge*)>& copyOf);

private:
    friend class UpList;
    static constexpr uint32_t kNone = UINT32_MAX;
    static constexpr unsigned kChunkBits = 14;  // 16 384 records (320 KB) a chunk
    struct Rec {
        int id;
        Point point;
        float uhol;
        uint32_t e2;  // slot
    };
    static_assert(sizeof(Rec) == 20, "records stay small");
    struct Run {
        uint32_t first;  // the run's first record
        uint32_t e1;     // slot
    };

    const Rec& rec(uint32_t i) const { return chunks_[i >> kChunkBits][i & ((1u << kChunkBits) - 1)]; }
    Rec& rec(uint32_t i) { return chunks_[i >> kChunkBits][i & ((1u << kChunkBits) - 1)]; }
    uint32_t slotOf(Edge* e);
    uint32_t e1Slot(uint32_t i) const;
    void push(uint32_t slot, uint32_t i);
    void unlist(std::size_t n) {
        listed_ -= n;
        unlisted_ += n;
    }
    void reset();
    void compact();

    std::vector<std::unique_ptr<Rec[]>> chunks_;
    uint32_t size_ = 0;
    std::vector<Run> runs_;
    std::vector<Edge*> edges_;  // by slot; null once the edge is gone
    uint32_t batchFirst_ = 0;     // the batch's first record
    std::vector<uint32_t> adds_;  // by slot: the batch's records to list there
    std::size_t listed_ = 0;    // entries of all lists
    std::size_t unlisted_ = 0;  // entries taken out of lists since the last compaction
};

inline UpPoint UpRef::operator*() const { return store_->at(index_); }
inline float UpRef::angle() const { return store_->angle(index_); }
inline const void* UpRef::get() const { return store_->address(index_); }

inline void UpList::clear() {
    if (store_) store_->unlist(items_.size());
    items_.clear();
}

template <typename Pred>
void UpList::removeIf(Pred drop) {
    std::size_t kept = 0;
    for (uint32_t i : items_)
        if (!drop(i)) items_[kept++] = i;
    if (store_) store_->unlist(items_.size() - kept);
    items_.resize(kept);
}

}  // namespace kelvara
