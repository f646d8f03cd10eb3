#include "format/Transforms.h"

#include <algorithm>
#include <cstring>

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

// The loops below are written so the compiler turns them into vector code;
// where the processor has AVX2 a second copy of each uses it.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define VARNHOLT_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define VARNHOLT_VECTOR_CLONES
#endif

std::uint8_t ShiftOf(std::int32_t passwordSum) {
    // A (wrapped) negative sum keeps the original's remainder, read back as
    // an unsigned byte.
    return static_cast<std::uint8_t>(passwordSum % ShiftModulus);
}

VARNHOLT_VECTOR_CLONES void FlipPairs(std::span<std::uint8_t> bytes) {
    // Each pair read as one 16-bit value and rotated by a byte: a swap that
    // does not depend on the machine's byte order.
    std::uint8_t* p = bytes.data();
    const std::size_t pairs = bytes.size() / 2;
    for (std::size_t k = 0; k < pairs; ++k) {
        std::uint16_t v;
        std::memcpy(&v, p + 2 * k, 2);
        v = static_cast<std::uint16_t>((v << 8) | (v >> 8));
        std::memcpy(p + 2 * k, &v, 2);
    }
}

VARNHOLT_VECTOR_CLONES void AddShift(std::span<std::uint8_t> bytes, std::uint8_t shift) {
    for (std::uint8_t& b : bytes)
        b = static_cast<std::uint8_t>(b + shift);
}

VARNHOLT_VECTOR_CLONES void SubtractShift(std::span<std::uint8_t> bytes, std::uint8_t shift) {
    for (std::uint8_t& b : bytes)
        b = static_cast<std::uint8_t>(b - shift);
}

namespace {

// Both levels in one pass: every pair exchanged and each of its bytes moved
// by `add` (mod 256), the odd last byte only moved. Subtracting a shift is
// adding its negative, and a byte's shift does not care where the flip put
// it, so this serves both directions. Written byte by byte, which the
// compiler turns into a shuffle and a byte add per vector.
VARNHOLT_VECTOR_CLONES void FlipPairsAndAdd(std::span<std::uint8_t> bytes, std::uint8_t add) {
    std::uint8_t* p = bytes.data();
    const std::size_t pairs = bytes.size() / 2;
    for (std::size_t k = 0; k < pairs; ++k) {
        const std::uint8_t first = p[2 * k];
        const std::uint8_t second = p[2 * k + 1];
        p[2 * k] = static_cast<std::uint8_t>(second + add);
        p[2 * k + 1] = static_cast<std::uint8_t>(first + add);
    }
    if (bytes.size() % 2 != 0)
        bytes.back() = static_cast<std::uint8_t>(bytes.back() + add);
}

} // namespace

void FlipBlock(std::size_t n) {
    FlipPairs(std::span(BlockBuffer).first(std::min(n, BlockSize)));
}

std::uint8_t ReducePasswordSum() {
    // In place, so later blocks of the job see the same shift.
    PasswordSum %= ShiftModulus;
    return ShiftOf(PasswordSum);
}

void TransformBlock(Direction direction, Levels levels, std::uint8_t shift,
                    std::span<std::uint8_t> bytes) {
    if (levels.Level1 && levels.Level2) {
        const auto add =
            direction == Direction::Encrypt ? shift : static_cast<std::uint8_t>(-shift);
        FlipPairsAndAdd(bytes, add);
        return;
    }
    if (direction == Direction::Encrypt) {
        if (levels.Level1)
            FlipPairs(bytes);
        if (levels.Level2)
            AddShift(bytes, shift);
    } else {
        if (levels.Level2)
            SubtractShift(bytes, shift);
        if (levels.Level1)
            FlipPairs(bytes);
    }
}

void SubstituteBlock() {
    AddShift(BlockBuffer, ReducePasswordSum());
}

void UnsubstituteBlock() {
    SubtractShift(BlockBuffer, ReducePasswordSum());
}

} // namespace varnholt
