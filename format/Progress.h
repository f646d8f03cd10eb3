// How far a copy has got, as both front ends tell it: the percentage and the
// time left. Plain arithmetic, kept beside the format so every front end links it.
#pragma once

#include <cstdint>

namespace varnholt {

// The window's percentage for written bytes of total: rounded to nearest,
// halves to even; 100 for an empty source, whose copy is complete at once.
int ProgressPercent(std::int64_t written, std::int64_t total);

// Whole per cents done, rounded down, so a line that is still being redrawn
// never reads 100 before the copy ends; 0 for an unknown total (<= 0).
int PercentDone(std::int64_t done, std::int64_t total);

// Seconds until the rest of total is done at the rate so far (done bytes in
// elapsedSeconds), rounded up; -1 while there is no estimate (nothing done
// yet, no time passed, no total).
std::int64_t SecondsLeft(std::int64_t done, std::int64_t total, double elapsedSeconds);

} // namespace varnholt
