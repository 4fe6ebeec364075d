// Work spread over threads: every item done once, failures rethrown after every thread has stopped.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "workers.h"

using namespace kelvara;

namespace {

// Starts `allowed` threads, then fails as the system does when it has no room for another.
struct FailingStart {
    unsigned allowed;
    std::atomic<unsigned>* started;
    template <class W>
    void operator()(std::vector<std::thread>& threads, W& work, unsigned w) const {
        if (started->load() == allowed) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        StartThread()(threads, work, w);
        ++*started;
    }
};

}  // namespace

TEST(Workers, EveryItemOnceOnEveryNumberOfThreads) {
    for (unsigned workers : {1u, 2u, 5u, 8u}) {
        std::vector<std::atomic<int>> done(1000);
        forEachOnWorkers(done.size(), workers, [&](std::size_t i, unsigned w) {
            ASSERT_LT(w, workers);
            ++done[i];
        });
        for (const auto& d : done) EXPECT_EQ(d.load(), 1) << workers << " workers";
    }
}

TEST(Workers, AFailureInTheWorkIsRethrownAfterAllStopped) {
    EXPECT_THROW(forEachOnWorkers(100, 4, [](std::size_t i, unsigned) {
                     if (i == 37) throw std::runtime_error("item 37");
                 }),
                 std::runtime_error);
}

// A thread that cannot be started: the ones already running are joined (else the process ends in
// std::terminate) and the error reaches the caller.
TEST(Workers, AThreadThatCannotStartIsReportedAfterTheOthersAreJoined) {
    for (unsigned allowed : {0u, 1u, 3u}) {
        std::atomic<unsigned> started{0};
        std::atomic<int> calls{0};
        try {
            forEachOnWorkers(
                10000, 8, [&](std::size_t, unsigned) { ++calls; }, FailingStart{allowed, &started});
            ADD_FAILURE() << "no error with " << allowed << " threads started";
        } catch (const std::system_error& e) {
            EXPECT_EQ(e.code(), std::errc::resource_unavailable_try_again);
        }
        EXPECT_EQ(started.load(), allowed);
        EXPECT_LE(calls.load(), 10000);
    }
}
