// Crossing records handed out from aligned blocks instead of one allocation each.
#pragma once

#include "kelvara/up_point.h"

namespace kelvara {

// A far-edge pass makes millions of crossing records. Each gets a slot in a block of records,
// and its references count for the whole block (see UpRef): no allocation per record, and a
// block lives as long as any of its records is listed anywhere. Slots are never reused; a block's
// memory returns when its last record is dropped (every pass drops all records of the previous one).
class RecordBlocks {
public:
    RecordBlocks() = default;
    RecordBlocks(const RecordBlocks&) = delete;
    RecordBlocks& operator=(const RecordBlocks&) = delete;
    ~RecordBlocks() { drop(); }

    // A fresh, zero-filled record.
    UpRef make();

private:
    void drop();  // gives up this holder's own reference to the block being filled
    records::Block* block_ = nullptr;
    std::size_t used_ = 0;
};

}  // namespace kelvara
