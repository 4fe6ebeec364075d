// Whether a routing pass may go on: the caller's answer, kept once it says stop.
#include "kelvara/graph.h"

namespace kelvara {

bool Graph::carryOn(size_t routed, size_t total) {
    if (progress && !progress(routed, total)) stopped_ = true;
    return !stopped_;
}

}  // namespace kelvara
