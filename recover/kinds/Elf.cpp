#include "recover/kinds/Read.h"

namespace varnholt::recover::kinds {

// The header behind the magic: class, byte order and version 1, seven bytes
// of zero padding, a type of 1..4 and an ELF version of 1 in its byte order.
// Some 120 fixed bits; 80 are counted.
std::optional<Match> Elf(const View& v) {
    const Bytes d = v.Head;
    if (!At(d, 0,
            "\x7F"
            "ELF") ||
        d.size() < 24 || (d[4] != 1 && d[4] != 2) || (d[5] != 1 && d[5] != 2) || d[6] != 1)
        return std::nullopt;
    for (std::size_t i = 9; i < 16; ++i)
        if (d[i] != 0)
            return std::nullopt;
    const bool little = d[5] == 1;
    const std::uint32_t type = U16(d, 16, little);
    if (type < 1 || type > 4 || U32(d, 20, little) != 1)
        return std::nullopt;
    Findings f;
    return f.Make("ELF executable", 32 + 80);
}

} // namespace varnholt::recover::kinds
