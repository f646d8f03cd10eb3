// The ordered parallel map: results in the items' order whatever order the
// threads finish in, no more than `ahead` items in flight, an early stop and
// a failure in its item's turn.
#include "cli/OrderedMap.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using varnholt::cli::OrderedParallelMap;

TEST(OrderedParallelMap, HandsResultsBackInOrderOnAnyNumberOfThreads) {
    for (const std::size_t threads : {0u, 1u, 4u, 16u}) {
        std::vector<std::size_t> taken;
        OrderedParallelMap(
            200, threads, 8,
            [](std::size_t i) {
                // Early items finish last.
                if (i % 7 == 0)
                    std::this_thread::sleep_for(std::chrono::microseconds(200 - i));
                return i * i;
            },
            [&](std::size_t i, std::size_t square) {
                EXPECT_EQ(square, i * i);
                taken.push_back(i);
                return true;
            });
        ASSERT_EQ(taken.size(), 200u) << threads;
        for (std::size_t i = 0; i < taken.size(); ++i)
            EXPECT_EQ(taken[i], i) << threads;
    }
}

TEST(OrderedParallelMap, RunsNoFurtherAheadThanAskedAndStopsWhenTold) {
    std::atomic<std::size_t> started{0};
    std::size_t mostAhead = 0;
    std::vector<std::size_t> taken;
    OrderedParallelMap(
        1000, 4, 5,
        [&](std::size_t i) {
            ++started;
            return i;
        },
        [&](std::size_t i, std::size_t) {
            mostAhead = std::max(mostAhead, started.load() - i);
            taken.push_back(i);
            return i < 9; // stop after the tenth
        });
    EXPECT_LE(mostAhead, 5u);
    EXPECT_EQ(taken.size(), 10u);
    EXPECT_LE(started.load(), 15u);
}

TEST(OrderedParallelMap, AFailureComesInItsTurn) {
    for (const std::size_t threads : {0u, 3u}) {
        std::vector<std::size_t> taken;
        EXPECT_THROW(OrderedParallelMap(
                         50, threads, 4,
                         [](std::size_t i) {
                             if (i == 20)
                                 throw std::runtime_error("item 20");
                             return i;
                         },
                         [&](std::size_t i, std::size_t) {
                             taken.push_back(i);
                             return true;
                         }),
                     std::runtime_error);
        EXPECT_EQ(taken.size(), 20u) << threads;
    }
}

} // namespace
