#include "Transforms.h"

#include <utility>

namespace varnholt {

std::array<std::uint8_t, BlockSize> BlockBuffer{};
std::int32_t PasswordSum = 0;

std::int32_t ComputePasswordSum(std::span<const std::uint8_t> password) {
    // Unsigned arithmetic so that an absurdly long password wraps instead of
    // overflowing; the conversion back is two's complement in C++20.
    std::uint32_t sum = 0;
    for (std::uint8_t c : password)
        sum += c;
    return static_cast<std::int32_t>(sum);
}

void FlipBlock(std::size_t n) {
    if (n > BlockSize)
        n = BlockSize;
    for (std::size_t k = 0; k + 1 < n; k += 2)
        std::swap(BlockBuffer[k], BlockBuffer[k + 1]);
}

namespace {

// The divisor is 255, not 256: a shift of 255 never occurs. Kept as is, since
// it fixes the format.
std::uint8_t ReducedShift() {
    PasswordSum %= 255;
    return static_cast<std::uint8_t>(PasswordSum);
}

} // namespace

void SubstituteBlock() {
    const std::uint8_t s = ReducedShift();
    for (std::uint8_t& b : BlockBuffer)
        b = static_cast<std::uint8_t>(b + s);
}

void UnsubstituteBlock() {
    const std::uint8_t s = ReducedShift();
    for (std::uint8_t& b : BlockBuffer)
        b = static_cast<std::uint8_t>(b - s);
}

} // namespace varnholt
