#include "recover/kinds/Read.h"

namespace varnholt::recover::kinds {

bool Gzip(const View& v, Findings& f) {
    const Bytes d = v.Head;
    // Flags below 0x20, extra flags 0, 2 or 4, a known system.
    if (d.size() < 10 || d[3] >= 0x20 || !(d[8] == 0 || d[8] == 2 || d[8] == 4) ||
        !(d[9] <= 13 || d[9] == 255))
        return false;
    f.Fixes(14);
    // The optional fields the flags announce, then the first deflate block,
    // whose type must not be the reserved one.
    std::uint64_t at = 10;
    if (d[3] & 4)
        at += 2 + Le16(d, 10);
    for (const int flag : {8, 16}) {
        if (!(d[3] & flag))
            continue;
        while (Has(d, at, 1) && d[Index(at)] != 0)
            ++at;
        ++at;
    }
    if ((d[3] & 2) && Has(d, 0, at + 2)) {
        if ((Crc32(d.first(static_cast<std::size_t>(at))) & 0xFFFF) != Le16(d, at)) {
            f.Contradict("its header CRC does not agree");
            return true;
        }
        f.Agree("its header CRC agrees");
    }
    if (d[3] & 2)
        at += 2;
    if (at + 8 > v.FileSize)
        f.Cut("its header runs past the end");
    else if (!Has(d, at, 1))
        f.Short();
    else if ((d[Index(at)] & 6) == 6)
        f.Contradict("a deflate block of the reserved type");
    else if ((d[Index(at)] & 6) == 0 && Has(d, at, 5) &&
             (Le16(d, at + 1) ^ Le16(d, at + 3)) != 0xFFFF)
        f.Contradict("a stored block whose length and its complement disagree");
    else
        f.Agree("its first deflate block");
    return true;
}

bool Bzip2(const View& v, Findings& f) {
    const Bytes d = v.Head;
    // A block size digit, then the first block's magic.
    if (d.size() < 10 || d[3] < '1' || d[3] > '9' || !At(d, 4, "1AY&SY"))
        return false;
    f.Fixes(48); // the block magic; the digit is not counted
    // The end-of-stream marker: 48 bits, the stream's CRC, then up to 7 bits
    // of padding to the last byte.
    const Bytes last = End(v);
    if (last.size() < 11) {
        f.Short();
        return true;
    }
    const Bytes tail = last.last(11);
    const auto bit = [&](std::size_t i) { return (tail[i / 8] >> (7 - i % 8)) & 1u; };
    bool found = false;
    for (std::size_t pad = 0; pad < 8 && !found; ++pad) {
        std::uint64_t marker = 0;
        for (std::size_t i = 8 - pad; i < 56 - pad; ++i)
            marker = marker << 1 | bit(i);
        found = marker == 0x177245385090ull;
    }
    if (found)
        f.Agree("its end-of-stream marker at the file's end");
    else
        f.Cut("no end-of-stream marker at the file's end");
    return true;
}

bool Xz(const View& v, Findings& f) {
    const Bytes d = v.Head;
    // The stream flags, guarded by a CRC, and the same flags in the footer
    // at the file's end.
    if (!Has(d, 0, 12)) {
        f.Short();
        return true;
    }
    if (d[7] > 0x0F || Crc32(d.subspan(6, 2)) != Le32(d, 8)) {
        f.Contradict("its stream flags' CRC does not agree");
        return true;
    }
    f.Agree("its stream flags' CRC agrees");
    const Bytes last = End(v);
    if (last.size() >= 12) {
        const Bytes footer = last.last(12);
        if (!At(footer, 10, "YZ") || Crc32(footer.subspan(4, 6)) != Le32(footer, 0))
            f.Cut("no stream footer at the file's end");
        else if (footer[8] != d[6] || footer[9] != d[7])
            f.Contradict("its footer's flags are not its header's");
        else
            f.Agree("its stream footer");
    }
    return true;
}

bool Zstd(const View& v, Findings& f) {
    const Bytes d = v.Head;
    // The frame header's descriptor, without its reserved bit, gives the
    // header's length; the first block's header follows it.
    if (!Has(d, 0, 5)) {
        f.Short();
        return true;
    }
    const std::uint8_t descriptor = d[4];
    if (descriptor & 0x08) {
        f.Contradict("its frame header's reserved bit is set");
        return true;
    }
    const bool single = descriptor & 0x20;
    const std::uint64_t dictionary[] = {0, 1, 2, 4}, content[] = {single ? 1u : 0u, 2, 4, 8};
    const std::uint64_t at =
        5 + (single ? 0 : 1) + dictionary[descriptor & 3] + content[descriptor >> 6];
    if (!Has(d, at, 3)) {
        f.Short();
        return true;
    }
    const std::uint32_t block =
        d[Index(at)] | std::uint32_t{d[Index(at + 1)]} << 8 | std::uint32_t{d[Index(at + 2)]} << 16;
    if (((block >> 1) & 3) == 3 || (block >> 3) > 128 * 1024)
        f.Contradict("a first block of the reserved type or too large");
    else if (at + 3 + (((block >> 1) & 3) == 1 ? 1 : block >> 3) > v.FileSize)
        f.Cut("its first block runs past the end");
    else
        f.Agree("its frame header and first block");
    return true;
}

} // namespace varnholt::recover::kinds
