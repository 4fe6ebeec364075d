// Aligned blocks of crossing records.
#include "kelvara/record_blocks.h"

#include <new>

namespace kelvara {

namespace records {
// Frees with the same alignment the block was allocated with in make.
void freeBlock(Block* b) {
    b->~Block();
    ::operator delete(b, std::align_val_t(kBlockBytes));
}
}  // namespace records

UpRef RecordBlocks::make() {
    // A full block is left to the records already handed out; this object gives up its own hold on
    // it through drop.
    if (!block_ || used_ == records::kPerBlock) {
        drop();
        block_ = new (::operator new(records::kBlockBytes, std::align_val_t(records::kBlockBytes))) records::Block;
        used_ = 0;
    }
    // Each record handed out holds one count on its block.
    block_->count.refs.fetch_add(1, std::memory_order_relaxed);
    UpPoint* slot = new (block_->slots + sizeof(UpPoint) * used_++) UpPoint();
    return UpRef(reinterpret_cast<std::uintptr_t>(slot));
}

void RecordBlocks::drop() {
    // Only the holder whose subtract takes the count from 1 to 0 frees the block.
    if (block_ && block_->count.refs.fetch_sub(1, std::memory_order_acq_rel) == 1) records::freeBlock(block_);
    block_ = nullptr;
}

}  // namespace kelvara
