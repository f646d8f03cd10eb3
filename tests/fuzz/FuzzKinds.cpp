// Every kind's structure check alone, for libFuzzer: the parsers of
// untrusted headers at tens of thousands of inputs a second. The input is a deciphered reading; its
// last four bytes steer the cut into start, end and file size.
#include "tests/fuzz/KindsView.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4)
        return 0;
    const std::span<const std::uint8_t> input(data, size);
    CheckKinds(input.last(4), input);
    return 0;
}
