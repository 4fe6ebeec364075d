// How much memory the process may still take, for readers whose parser cannot fail cleanly.
#pragma once

#include <cstdint>

namespace kelvara {

// The least of: the headroom under the address-space and data limits (ulimit -v, -d) and the
// memory the system has available, swap included. UINT64_MAX when none of them is known.
std::uint64_t AvailableMemory();

}  // namespace kelvara
