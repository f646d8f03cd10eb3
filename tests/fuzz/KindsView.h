// Every kind's structure check on a view cut from a reading, for the fuzz
// targets: control bytes choose where the start ends and the end begins, and
// how far the file's size lies beyond (or short of) them.
#pragma once

#include "recover/kinds/Kind.h"

#include <cstdint>
#include <span>

inline void CheckKinds(std::span<const std::uint8_t> control,
                       std::span<const std::uint8_t> content) {
    using namespace varnholt::recover;
    const std::size_t headSize = content.size() * control[0] / 255;
    const kinds::Bytes head = content.first(headSize);
    const kinds::Bytes tail = content.subspan(headSize);
    kinds::View view{head, tail, head.size() + tail.size()};
    switch (control[1] % 4) {
    case 0:
        break;
    case 1:
        view.FileSize += control[2] * 4096u + control[3];
        break;
    case 2:
        view.FileSize = control[2];
        break;
    default:
        view.FileSize = ~std::uint64_t{0} - control[2];
        break;
    }
    for (const kinds::Entry& kind : kinds::All())
        (void)kind.Recognize(view);
}
