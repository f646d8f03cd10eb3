#include "recover/kinds/Read.h"

namespace varnholt::recover::kinds {

std::optional<Match> Gzip(const View& v) {
    const Bytes d = v.Head;
    // Flags below 0x20, extra flags 0, 2 or 4, a known system.
    if (!At(d, 0, "\x1F\x8B\x08") || d.size() < 10 || d[3] >= 0x20 ||
        !(d[8] == 0 || d[8] == 2 || d[8] == 4) || !(d[9] <= 13 || d[9] == 255))
        return std::nullopt;
    Findings f;
    return f.Make("gzip data", 24 + 14);
}

std::optional<Match> Bzip2(const View& v) {
    const Bytes d = v.Head;
    if (!At(d, 0, "BZh") || d.size() < 10 || d[3] < '1' || d[3] > '9' || !At(d, 4, "1AY&SY"))
        return std::nullopt;
    Findings f;
    return f.Make("bzip2 data", 24 + 48);
}

std::optional<Match> Xz(const View& v) {
    if (!At(v.Head, 0,
            "\xFD"
            "7zXZ\0"))
        return std::nullopt;
    Findings f;
    return f.Make("xz data", 48);
}

std::optional<Match> Zstd(const View& v) {
    if (!At(v.Head, 0, "\x28\xB5\x2F\xFD"))
        return std::nullopt;
    Findings f;
    return f.Make("Zstandard data", 32);
}

} // namespace varnholt::recover::kinds
