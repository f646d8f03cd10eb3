#include "recover/kinds/Read.h"

namespace varnholt::recover::kinds {

namespace {

// Data sub-blocks: a length byte, that many bytes, until a zero length.
// Returns where they end, or 0 when the sample ends first.
std::uint64_t SubBlocks(Bytes d, std::uint64_t at) {
    while (Has(d, at, 1)) {
        if (d[Index(at)] == 0)
            return at + 1;
        at += 1 + d[Index(at)];
    }
    return 0;
}

} // namespace

// The logical screen descriptor, its colour table, then blocks: extensions
// and images, each with its sub-blocks, until the trailer.
bool Gif(const View& v, Findings& f) {
    const Bytes d = v.Head;
    if (!Has(d, 0, 14)) {
        f.Short();
        return true;
    }
    if (Le16(d, 6) == 0 || Le16(d, 8) == 0) {
        f.Contradict("a logical screen of no size");
        return true;
    }
    std::uint64_t at = 13 + ((d[10] & 0x80) ? 3ull << ((d[10] & 7) + 1) : 0);
    int blocks = 0;
    for (int i = 0; i < 256 && Has(d, at, 1); ++i) {
        const std::uint8_t introducer = d[Index(at)];
        if (introducer == 0x3B) {
            ++blocks;
            break;
        }
        std::uint64_t next = 0;
        if (introducer == 0x21 && Has(d, at, 2)) {
            next = SubBlocks(d, at + 2);
        } else if (introducer == 0x2C && Has(d, at, 11)) {
            const std::uint8_t packed = d[Index(at + 9)];
            const std::uint64_t table = (packed & 0x80) ? 3ull << ((packed & 7) + 1) : 0;
            const std::uint8_t code = U8(d, at + 10 + table);
            if (Le16(d, at + 5) == 0 || Le16(d, at + 7) == 0 ||
                (Has(d, at + 10 + table, 1) && (code < 1 || code > 11))) {
                f.Contradict("an image descriptor at " + std::to_string(at) + " that is not");
                break;
            }
            next = Has(d, at + 10 + table, 1) ? SubBlocks(d, at + 11 + table) : 0;
        } else if (introducer != 0x21 && introducer != 0x2C) {
            f.Contradict("no block at " + std::to_string(at));
            break;
        }
        if (introducer == 0x21 ? Has(d, at, 2) : Has(d, at, 11))
            ++blocks; // its header checked; its data may run past the sample
        if (next == 0)
            break;
        at = next;
    }
    if (!f.Contradicted()) {
        if (blocks > 0)
            f.Agree("its screen descriptor and " + Count(blocks, "block", "blocks"));
        else
            f.Short();
        const Bytes last = End(v);
        if (!last.empty() && last.back() != 0x3B)
            f.Cut("no trailer at the file's end");
    }
    return true;
}

} // namespace varnholt::recover::kinds
