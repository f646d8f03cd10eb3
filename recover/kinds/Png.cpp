#include "recover/kinds/Read.h"

namespace varnholt::recover::kinds {

namespace {

bool ChunkType(Bytes d, std::uint64_t at) {
    for (std::uint64_t i = 0; i < 4; ++i) {
        const std::uint8_t c = U8(d, at + i);
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
            return false;
    }
    return true;
}

} // namespace

// The chunk chain: IHDR first with sane fields, each chunk's CRC over its
// type and data, lengths leading to the next chunk, IEND at the file's end.
bool Png(const View& v, Findings& f) {
    const Bytes d = v.Head;
    if (!Has(d, 8, 25)) {
        f.Short();
        return true;
    }
    const std::uint8_t depth = d[24], colour = d[25];
    if (Be32(d, 8) != 13 || !At(d, 12, "IHDR") || Be32(d, 16) == 0 || Be32(d, 20) == 0 ||
        (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16) ||
        (colour != 0 && colour != 2 && colour != 3 && colour != 4 && colour != 6) || d[26] != 0 ||
        d[27] != 0 || d[28] > 1) {
        f.Contradict("no valid IHDR chunk first");
        return true;
    }
    std::uint64_t at = 8;
    int crcs = 0;
    bool end = false;
    for (int i = 0; i < 256 && Has(d, at, 8) && !end; ++i) {
        const std::uint64_t length = Be32(d, at);
        if (length > 0x7FFFFFFF || !ChunkType(d, at + 4)) {
            f.Contradict("no chunk at " + std::to_string(at));
            break;
        }
        if (at + 12 + length > v.FileSize) {
            f.Cut("a chunk runs past the end");
            break;
        }
        if (!Has(d, at + 4, length + 8))
            break;
        const Bytes body =
            d.subspan(static_cast<std::size_t>(at + 4), static_cast<std::size_t>(length + 4));
        if (Crc32(body) != Be32(d, at + 8 + length)) {
            f.Contradict("the CRC of chunk " + std::string(Text(d, at + 4, at + 8)) +
                         " does not agree");
            break;
        }
        ++crcs;
        end = At(d, at + 4, "IEND");
        at += 12 + length;
    }
    if (crcs > 0)
        f.Agree(Count(crcs, "chunk CRC", "chunk CRCs") + " agree");
    if (!f.Contradicted() && !end) {
        const Bytes last = End(v);
        if (last.size() >= 12 &&
            !At(last, last.size() - 12, std::string_view("\0\0\0\0IEND\xAE\x42\x60\x82", 12)))
            f.Cut("no IEND chunk at the file's end");
    }
    return true;
}

} // namespace varnholt::recover::kinds
