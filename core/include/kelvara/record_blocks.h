// Crossing records handed out from shared blocks instead of one allocation each.
#pragma once

#include <cstddef>
#include <memory>

#include "kelvara/records.h"

namespace kelvara {

// A far-edge pass makes millions of crossing records. Each gets a slot in a block of records;
// its shared_ptr shares the ownership of the whole block (aliasing), so there is no control block
// and no allocation per record, and a block lives as long as any of its records is listed
// anywhere: records never dangle, whoever outlives whom. Slots are never reused; a block's memory
// returns when its last record is dropped (every pass drops all records of the previous one).
class RecordBlocks {
public:
    // A fresh, zero-filled record.
    std::shared_ptr<UpPoint> make() {
        if (used_ == kPerBlock) {
            block_ = std::make_shared<Block>();
            used_ = 0;
        }
        return std::shared_ptr<UpPoint>(block_, &block_->records[used_++]);
    }

private:
    static constexpr std::size_t kPerBlock = 256;
    struct Block {
        UpPoint records[kPerBlock];
    };
    std::shared_ptr<Block> block_;
    std::size_t used_ = kPerBlock;
};

}  // namespace kelvara
