#include "recover/kinds/Read.h"

namespace varnholt::recover::kinds {

std::optional<Match> Gzip(const View& v) {
    const Bytes d = v.Head;
    // Flags below 0x20, extra flags 0, 2 or 4, a known system.
    if (!At(d, 0, "\x1F\x8B\x08") || d.size() < 10 || d[3] >= 0x20 ||
        !(d[8] == 0 || d[8] == 2 || d[8] == 4) || !(d[9] <= 13 || d[9] == 255))
        return std::nullopt;
    // The optional fields the flags announce, then the first deflate block,
    // whose type must not be the reserved one.
    Findings f;
    std::uint64_t at = 10;
    if (d[3] & 4)
        at += 2 + Le16(d, 10);
    for (const int flag : {8, 16}) {
        if (!(d[3] & flag))
            continue;
        while (Has(d, at, 1) && d[at] != 0)
            ++at;
        ++at;
    }
    if ((d[3] & 2) && Has(d, 0, at + 2)) {
        if ((Crc32(d.first(static_cast<std::size_t>(at))) & 0xFFFF) != Le16(d, at)) {
            f.Contradict("its header CRC does not agree");
            return f.Make("gzip data", 24 + 14);
        }
        f.Agree("its header CRC agrees");
    }
    if (d[3] & 2)
        at += 2;
    if (at + 8 > v.FileSize)
        f.Cut("its header runs past the end");
    else if (!Has(d, at, 1))
        f.Short();
    else if ((d[at] & 6) == 6)
        f.Contradict("a deflate block of the reserved type");
    else if ((d[at] & 6) == 0 && Has(d, at, 5) && (Le16(d, at + 1) ^ Le16(d, at + 3)) != 0xFFFF)
        f.Contradict("a stored block whose length and its complement disagree");
    else
        f.Agree("its first deflate block");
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
            "7zXZ\0"sv))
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
