// Work whose results do not depend on the order it is done in, spread over the machine's cores.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kelvara {

// How many threads a pass uses: `wanted`, or (0) as many as the machine has; at most 8.
inline unsigned workerCount(unsigned wanted) {
    return std::clamp(wanted ? wanted : std::thread::hardware_concurrency(), 1u, 8u);
}

// Starts one worker thread running `work(w)`; the hook tests use to make starting fail.
struct StartThread {
    template <class W>
    void operator()(std::vector<std::thread>& threads, W& work, unsigned w) const {
        threads.emplace_back(std::ref(work), w);
    }
};

// Calls f(i, worker) once for each i in [0, n), on up to `workers` threads (worker < workers
// names the thread's own scratch); the first exception thrown is rethrown after all have stopped.
// A thread that cannot be started (std::system_error) stops the work: the threads already running
// are joined and the error is rethrown.
template <class F, class Start = StartThread>
void forEachOnWorkers(std::size_t n, unsigned workers, F f, Start start = Start()) {
    std::atomic<std::size_t> next{0};
    std::exception_ptr failure;
    std::mutex failureLock;
    auto work = [&](unsigned w) {
        try {
            for (std::size_t i = next++; i < n; i = next++) f(i, w);
        } catch (...) {
            std::lock_guard<std::mutex> hold(failureLock);
            if (!failure) failure = std::current_exception();
            next = n;
        }
    };
    std::vector<std::thread> threads;
    try {
        for (unsigned w = 1; w < workers && w < n; ++w) start(threads, work, w);
    } catch (...) {
        next = n;  // the started threads find no more work
        for (std::thread& t : threads) t.join();
        throw;
    }
    work(0);
    for (std::thread& t : threads) t.join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace kelvara
