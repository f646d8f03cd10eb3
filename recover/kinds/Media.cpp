#include "recover/kinds/Read.h"

namespace varnholt::recover::kinds {

namespace {

// Ogg's CRC: polynomial 0x04C11DB7, most significant bit first, no
// reflection, no final inversion.
std::uint32_t OggCrc(Bytes d, std::uint64_t skipFrom) {
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < d.size(); ++i) {
        const std::uint8_t b = (i >= skipFrom && i < skipFrom + 4) ? 0 : d[i];
        crc ^= std::uint32_t{b} << 24;
        for (int k = 0; k < 8; ++k)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

} // namespace

// The first page: the stream's beginning flagged, sequence 0, its segment
// table, and a CRC over the whole page.
bool Ogg(const View& v, Findings& f) {
    const Bytes d = v.Head;
    if (!Has(d, 0, 27) || !Has(d, 27, d[26])) {
        f.Short();
        return true;
    }
    std::uint64_t size = 27 + d[26];
    for (std::uint64_t i = 0; i < d[26]; ++i)
        size += d[Index(27 + i)];
    if (d[5] > 7 || !(d[5] & 2) || Le32(d, 18) != 0)
        f.Contradict("a first page that does not begin a stream");
    else if (size > v.FileSize)
        f.Cut("its first page runs past the end");
    else if (const auto page = Slice(v, 0, size); !page)
        f.Short();
    else if (OggCrc(*page, 22) != Le32(d, 22))
        f.Contradict("its first page's CRC does not agree");
    else
        f.Agree("its first page's CRC agrees");
    return true;
}

// STREAMINFO first, 34 bytes with sane block sizes and a sample rate, then
// metadata blocks of known types up to the last, and a frame's sync code.
bool Flac(const View& v, Findings& f) {
    const Bytes d = v.Head;
    if (!Has(d, 0, 42)) {
        f.Short();
        return true;
    }
    const std::uint32_t length = std::uint32_t{d[5]} << 16 | Be16(d, 6);
    const std::uint32_t low = Be16(d, 8), high = Be16(d, 10);
    const std::uint32_t rate = (Be32(d, 18) >> 12) & 0xFFFFF;
    if ((d[4] & 0x7F) != 0 || length != 34 || low < 16 || high < low || rate == 0) {
        f.Contradict("no STREAMINFO block first");
        return true;
    }
    f.Agree("its STREAMINFO block");
    std::uint64_t at = 4;
    for (int i = 0; i < 256 && Has(d, at, 4); ++i) {
        const bool last = d[Index(at)] & 0x80;
        if ((d[Index(at)] & 0x7F) == 127) {
            f.Contradict("an invalid metadata block type");
            break;
        }
        at += 4 + (std::uint64_t{d[Index(at + 1)]} << 16 | Be16(d, at + 2));
        if (at > v.FileSize) {
            f.Cut("a metadata block runs past the end");
            break;
        }
        if (last) {
            if (Has(d, at, 2) && (Be16(d, at) & 0xFFFE) != 0xFFF8)
                f.Contradict("no frame after the metadata");
            break;
        }
    }
    return true;
}

// ISO media: an ftyp box of whole brands, then top-level boxes whose sizes
// chain inside the file.
bool Mp4(const View& v, Findings& f) {
    const Bytes d = v.Head;
    const std::uint64_t size = Be32(d, 0);
    if (!Has(d, 0, 12)) {
        f.Short();
        return true;
    }
    if (size < 16 || size > 1024 || size % 4 != 0 || !FourCC(d, 8)) {
        f.Contradict("an ftyp box of " + std::to_string(size) + " bytes");
        return true;
    }
    std::uint64_t at = 0;
    int boxes = 0;
    for (int i = 0; i < 64; ++i) {
        const auto header = Slice(v, at, 16);
        const auto shortHeader = header ? header : Slice(v, at, 8);
        if (!shortHeader)
            break;
        std::uint64_t box = Be32(*shortHeader, 0);
        if (!FourCC(*shortHeader, 4)) {
            f.Contradict("no box at " + std::to_string(at));
            break;
        }
        ++boxes;
        if (box == 0)
            break; // to the end of the file
        if (box == 1) {
            if (!header)
                break;
            box = Be64(*header, 8);
            if (box < 16) {
                f.Contradict("a box of " + std::to_string(box) + " bytes");
                break;
            }
        } else if (box < 8) {
            f.Contradict("a box of " + std::to_string(box) + " bytes");
            break;
        }
        if (box > v.FileSize - at) {
            f.Cut("a box runs past the end");
            break;
        }
        at += box;
        if (at == v.FileSize)
            break;
    }
    if (!f.Contradicted() && (boxes >= 2 || at == v.FileSize))
        f.Agree(Count(boxes, "box", "boxes") + " chain");
    else if (!f.Contradicted())
        f.Short();
    return true;
}

} // namespace varnholt::recover::kinds
