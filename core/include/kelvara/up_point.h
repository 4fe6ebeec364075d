// The crossing record and the counted references by which edges list it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "kelvara/point.h"

namespace kelvara {

struct Edge;

// One crossing between two routed edges; listed in the `ups` of both.
// An edge being deleted clears its own pointer here, so e1/e2 may be null.
struct UpPoint {
    int id = 0;
    Point point;
    Edge* e1 = nullptr;
    Edge* e2 = nullptr;
    float uhol = 0.0f;
};
static_assert(std::is_trivially_destructible<UpPoint>::value, "records are freed with their block");

namespace records {
// How many references a block of records (or a record of its own) has.
struct Count {
    std::atomic<uint32_t> refs{1};
};
// A block of records, aligned to its size, so a record's address gives its block and count.
// Slots are constructed as they are handed out: the pages of a block's unused tail are never
// touched. (1 MB: the allocator's alignment padding is then outside the used heap.)
constexpr std::size_t kBlockBytes = std::size_t(1) << 20;
constexpr std::size_t kPerBlock = (kBlockBytes - alignof(UpPoint)) / sizeof(UpPoint);
struct Block {
    Count count;
    alignas(UpPoint) unsigned char slots[kPerBlock * sizeof(UpPoint)];
};
static_assert(sizeof(Block) <= kBlockBytes, "a block fits its alignment");
// A record made alone, with a count of its own.
struct Alone {
    Count count;
    UpPoint record;
};
void freeBlock(Block* b);
}  // namespace records

// A shared reference to a crossing record, as small as a plain pointer (a list of them is half
// the size of a list of shared_ptr). The record is freed with its block when the last reference
// to any record of the block goes, so a listed record never dangles. Records made alone (a few
// at a time) carry their own count; the low bit of the address tells which.
class UpRef {
public:
    UpRef() = default;
    UpRef(const UpRef& o) noexcept : bits_(o.bits_) {
        if (bits_) count()->refs.fetch_add(1, std::memory_order_relaxed);
    }
    UpRef(UpRef&& o) noexcept : bits_(o.bits_) { o.bits_ = 0; }
    UpRef& operator=(UpRef o) noexcept {
        std::uintptr_t t = bits_;
        bits_ = o.bits_;
        o.bits_ = t;  // the old reference is released with o
        return *this;
    }
    ~UpRef() { release(); }

    // A zero-filled record of its own.
    static UpRef make() {
        auto* a = new records::Alone();
        return UpRef(reinterpret_cast<std::uintptr_t>(&a->record) | kAlone);
    }

    UpPoint* get() const { return reinterpret_cast<UpPoint*>(bits_ & ~kAlone); }
    UpPoint* operator->() const { return get(); }
    UpPoint& operator*() const { return *get(); }
    explicit operator bool() const { return bits_ != 0; }
    friend bool operator==(const UpRef& a, const UpRef& b) { return a.bits_ == b.bits_; }
    friend bool operator!=(const UpRef& a, const UpRef& b) { return a.bits_ != b.bits_; }

private:
    friend class RecordBlocks;
    static constexpr std::uintptr_t kAlone = 1;
    explicit UpRef(std::uintptr_t bits) : bits_(bits) {}  // takes over one counted reference
    records::Count* count() const {
        if (bits_ & kAlone) {
            char* record = reinterpret_cast<char*>(get());
            return &reinterpret_cast<records::Alone*>(record - offsetof(records::Alone, record))->count;
        }
        return &reinterpret_cast<records::Block*>(bits_ & ~(records::kBlockBytes - 1))->count;
    }
    void release() {
        if (!bits_) return;
        records::Count* c = count();
        if (c->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            if (bits_ & kAlone) delete reinterpret_cast<records::Alone*>(c);
            else records::freeBlock(reinterpret_cast<records::Block*>(c));
        }
        bits_ = 0;
    }
    std::uintptr_t bits_ = 0;
};

}  // namespace kelvara
