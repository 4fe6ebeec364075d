// The memory headroom of the process, from its resource limits and the system's free memory.
#include "memory_budget.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

namespace kelvara {

namespace {

// Pages of the whole address space and of the data segment (heap and private mappings) in use.
bool pagesInUse(std::uint64_t* total, std::uint64_t* data) {
    std::ifstream statm("/proc/self/statm");
    std::uint64_t size = 0, resident = 0, shared = 0, text = 0, lib = 0, dataPages = 0;
    if (!(statm >> size >> resident >> shared >> text >> lib >> dataPages)) return false;
    *total = size;
    *data = dataPages;
    return true;
}

// MemAvailable plus SwapFree, in bytes; false when /proc/meminfo does not say.
bool systemAvailable(std::uint64_t* bytes) {
    std::ifstream meminfo("/proc/meminfo");
    std::string line;
    std::uint64_t available = 0, swap = 0;
    bool found = false;
    while (std::getline(meminfo, line)) {
        std::istringstream in(line);
        std::string key;
        std::uint64_t kb = 0;
        if (!(in >> key >> kb)) continue;
        if (key == "MemAvailable:") available = kb, found = true;
        if (key == "SwapFree:") swap = kb;
    }
    *bytes = (available + swap) * 1024;
    return found;
}

}  // namespace

std::uint64_t AvailableMemory() {
    std::uint64_t least = UINT64_MAX;
    const std::uint64_t page = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    std::uint64_t total = 0, data = 0;
    const bool known = pagesInUse(&total, &data);
    const std::pair<int, std::uint64_t> limits[] = {{RLIMIT_AS, total * page}, {RLIMIT_DATA, data * page}};
    for (const auto& [resource, used] : limits) {
        rlimit r{};
        if (!known || getrlimit(resource, &r) != 0 || r.rlim_cur == RLIM_INFINITY) continue;
        least = std::min<std::uint64_t>(least, r.rlim_cur > used ? r.rlim_cur - used : 0);
    }
    std::uint64_t free = 0;
    if (systemAvailable(&free)) least = std::min(least, free);
    return least;
}

}  // namespace kelvara
