#include "format/Progress.h"

#include <cmath>

namespace varnholt {

int ProgressPercent(std::int64_t written, std::int64_t total) {
    if (total <= 0)
        return 100;
    // std::nearbyint rounds in the default mode: to nearest, halves to even.
    const double percent =
        std::nearbyint(static_cast<double>(written) * 100.0 / static_cast<double>(total));
    return static_cast<int>(percent);
}

int PercentDone(std::int64_t done, std::int64_t total) {
    if (total <= 0)
        return 0;
    return static_cast<int>(static_cast<double>(done) * 100.0 / static_cast<double>(total));
}

std::int64_t SecondsLeft(std::int64_t done, std::int64_t total, double elapsedSeconds) {
    if (done <= 0 || total <= 0 || elapsedSeconds <= 0)
        return -1;
    const double rate = static_cast<double>(done) / elapsedSeconds;
    return static_cast<std::int64_t>(std::ceil(static_cast<double>(total - done) / rate));
}

} // namespace varnholt
