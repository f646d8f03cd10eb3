#include "recover/kinds/Read.h"

namespace varnholt::recover::kinds {

namespace {

// What an entry fixes: its 16-bit type is one of 18 (11.8 bits for a field
// at random; counted as 6, for the small numbers binary data is full of) and
// its tag ascends; a value too long for the entry lies inside the file (a
// 32-bit offset below the file's size: counted as 4). Not more than 12
// entries count.
constexpr int EntryBits = 6, ValueBits = 4, MaxCountedEntries = 12;

// What a 32-bit offset below the file's size fixes: the bits of the
// offsets beyond the file, at most 8.
int InsideBits(std::uint64_t fileSize) {
    int bits = 32;
    while (bits > 0 && fileSize > (std::uint64_t{1} << (32 - bits)))
        --bits;
    return std::min(bits, 8);
}

// The bytes of a field type's value, 0 for a type this check does not size.
std::uint64_t TypeSize(std::uint32_t type) {
    switch (type) {
    case 1: // BYTE
    case 2: // ASCII
    case 6: // SBYTE
    case 7: // UNDEFINED
        return 1;
    case 3: // SHORT
    case 8: // SSHORT
        return 2;
    case 4:  // LONG
    case 9:  // SLONG
    case 11: // FLOAT
    case 13: // IFD
        return 4;
    case 5:  // RATIONAL
    case 10: // SRATIONAL
    case 12: // DOUBLE
        return 8;
    default:
        return 0;
    }
}

// The directory's entries: tags ascending and of known field types, values
// inside the file, as far as one contradicts or runs past the end. Returns
// the bits they fix, counted as above, and how many it checked. A single
// strip's offset and size are its pixels.
int Entries(const View& v, std::uint64_t ifd, std::uint64_t entries, bool little,
            std::uint64_t& checked, Findings& f) {
    std::uint32_t previous = 0;
    std::uint64_t strip = 0, stripBytes = 0;
    int bits = 0;
    for (std::uint64_t i = 0; i < entries; ++i) {
        const auto e = Slice(v, ifd + 2 + 12 * i, 12);
        if (!e)
            break;
        const std::uint32_t tag = U16(*e, 0, little), type = U16(*e, 2, little);
        if ((i > 0 && tag <= previous) || type == 0 || type > 18) {
            f.Contradict("directory entry " + std::to_string(i) + " (tag " + std::to_string(tag) +
                         ", type " + std::to_string(type) + ")");
            break;
        }
        const std::uint64_t bytes = TypeSize(type) * U32(*e, 4, little);
        if (bytes > 4 && U32(*e, 8, little) + bytes > v.FileSize) {
            f.Cut("the value of tag " + std::to_string(tag) + " lies past the end");
            break;
        }
        if ((tag == 273 || tag == 279) && U32(*e, 4, little) == 1)
            (tag == 273 ? strip : stripBytes) = type == 3 ? U16(*e, 8, little) : U32(*e, 8, little);
        previous = tag;
        if (checked < MaxCountedEntries)
            bits += EntryBits + (bytes > 4 ? ValueBits : 0);
        ++checked;
    }
    if (strip >= 8 && stripBytes > 0 && strip + stripBytes <= v.FileSize)
        f.Payload(strip, strip + stripBytes);
    return bits;
}

// The first directory, at the offset the header gives: a sane number of
// entries, then the entries.
void Directory(const View& v, Bytes count, std::uint64_t ifd, bool little, Findings& f) {
    const std::uint64_t entries = U16(count, 0, little);
    if (entries == 0 || entries > 1000) {
        f.Contradict(Count(entries, "directory entry", "directory entries"));
        return;
    }
    std::uint64_t checked = 0;
    const int bits = Entries(v, ifd, entries, little, checked, f);
    if (checked > 0)
        f.Agree(Count(checked, "directory entry", "directory entries") + " in order",
                InsideBits(v.FileSize) + bits); // and the directory's offset
    else
        f.Short();
}

} // namespace

// The first image file directory: inside the file, a sane number of
// entries, their tags ascending and of known field types.
bool Tiff(const View& v, Findings& f) {
    const Bytes d = v.Head;
    const bool little = d[0] == 'I';
    const std::uint64_t ifd = U32(d, 4, little);
    if (!Has(d, 0, 8))
        f.Short();
    else if (ifd < 8)
        f.Contradict("its first directory at " + std::to_string(ifd));
    else if (ifd + 2 > v.FileSize)
        f.Cut("its first directory lies past the end");
    else if (const auto count = Slice(v, ifd, 2); !count)
        f.Short();
    else
        Directory(v, *count, ifd, little, f);
    return true;
}

} // namespace varnholt::recover::kinds
