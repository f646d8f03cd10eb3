#include "cli/Progress.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using varnholt::cli::ProgressLine;

TEST(ProgressLine, ShowsShareSizesRateAndTimeLeft) {
    struct Case {
        std::int64_t done, total;
        double seconds;
        std::string line;
    } cases[] = {
        {1024, 4096, 1.0, "f:  25%  1.0 KiB of 4.0 KiB  1.0 KiB/s  0:03 left"},
        // Whole per cents done: one byte short is not yet 100.
        {4095, 4096, 1.0, "f:  99%  4.0 KiB of 4.0 KiB  4.0 KiB/s  0:01 left"},
        {std::int64_t{3} << 30, std::int64_t{6} << 30, 60.0,
         "f:  50%  3.0 GiB of 6.0 GiB  51.2 MiB/s  1:00 left"},
        // A pipe: no total, so no share and no time left.
        {500, -1, 0.0, "f: 500 B  0 B/s"},
        // No time passed yet: no rate, so no estimate.
        {0, 4096, 0.0, "f:   0%  0 B of 4.0 KiB  0 B/s"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProgressLine("f", c.done, c.total, c.seconds), c.line);
}
