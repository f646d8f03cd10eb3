#include "recover/kinds/Read.h"

namespace varnholt::recover::kinds {

// A Free Pascal compiled unit: "PPU", a version of three digits, and a
// header of 40 bytes whose size field counts the rest of the file.
std::optional<Match> PascalUnit(const View& v) {
    const Bytes d = v.Head;
    if (!At(d, 0, "PPU") || !Has(d, 0, 40))
        return std::nullopt;
    for (std::size_t i = 3; i < 6; ++i)
        if (d[i] < '0' || d[i] > '9')
            return std::nullopt;
    Findings f;
    const std::uint64_t end = 40 + std::uint64_t{Le32(d, 16)};
    if (end == v.FileSize)
        f.Agree("its size field counts the file", 16);
    else if (end > v.FileSize)
        f.Cut("its size runs past the end");
    else
        f.Contradict("a size that ends before the file does");
    return f.Make("Free Pascal unit", 24 + 8);
}

} // namespace varnholt::recover::kinds
