#include "format/Progress.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace varnholt;

TEST(Progress, RoundsHalvesToEvenAndUses64BitSizes) {
    const std::int64_t GiB = std::int64_t{1} << 30;
    struct Case {
        std::int64_t written, total;
        int percent;
    } cases[] = {
        {1, 8, 12},
        {3, 8, 38},
        {5, 8, 62},
        {7, 8, 88},
        {1, 200, 0},
        {3, 200, 2},
        {0, 0, 100},
        {3 * GiB, 4 * GiB, 75},
        {5 * GiB, 5 * GiB, 100},
        {GiB, 3 * GiB, 33},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProgressPercent(c.written, c.total), c.percent) << c.written << "/" << c.total;
}

// The command line's percentage never rounds up to 100 while bytes are left.
TEST(Progress, PercentDoneRoundsDown) {
    const std::int64_t GiB = std::int64_t{1} << 30;
    struct Case {
        std::int64_t done, total;
        int percent;
    } cases[] = {
        {1, 8, 12}, {7, 8, 87}, {199, 200, 99}, {8, 8, 100}, {0, 0, 0}, {3 * GiB, 4 * GiB, 75},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PercentDone(c.done, c.total), c.percent) << c.done << "/" << c.total;
}

TEST(Progress, SecondsLeftAtTheRateSoFarRoundedUp) {
    struct Case {
        std::int64_t done, total;
        double seconds;
        std::int64_t left;
    } cases[] = {
        {100, 400, 1.0, 3}, {100, 401, 1.0, 4},
        {300, 400, 2.0, 1}, {400, 400, 5.0, 0},
        {0, 400, 1.0, -1},  {100, 400, 0.0, -1},
        {100, 0, 1.0, -1},  {std::int64_t{1} << 32, std::int64_t{5} << 32, 2.0, 8},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SecondsLeft(c.done, c.total, c.seconds), c.left)
            << c.done << "/" << c.total << " in " << c.seconds << " s";
}
