#include "recover/kinds/Read.h"

namespace varnholt::recover::kinds {

namespace {

// The metafile header: memory or disk, 9 words long, version 1 or 3, the
// file's size in words; then records of at least 3 words chaining to the
// end record (3 words, function 0) where that size ends.
void Records(const View& v, std::uint64_t h, Findings& f) {
    const Bytes d = v.Head;
    const std::uint64_t words = Le32(d, h + 6), largest = Le32(d, h + 12);
    if (largest < 3 || largest > words || Le16(d, h + 16) != 0) {
        f.Contradict("a largest record of " + std::to_string(largest) + " words");
        return;
    }
    if (h + 2 * words > v.FileSize) {
        f.Cut("its size says " + std::to_string(h + 2 * words) + " bytes");
    } else if (h + 2 * words < h + 18) {
        f.Contradict("its size says " + std::to_string(h + 2 * words) + " bytes");
        return;
    } else if (h + 2 * words == v.FileSize) {
        f.Agree("its size matches the file");
    }
    std::uint64_t at = h + 18;
    for (int i = 0; i < 1024 && Has(d, at, 6); ++i) {
        const std::uint64_t size = Le32(d, at);
        if (size < 3 || size > largest) {
            f.Contradict("a record of " + std::to_string(size) + " words at " + std::to_string(at));
            return;
        }
        if (size == 3 && Le16(d, at + 4) == 0)
            break;
        at += 2 * size;
    }
    // The end record closes the size the header declares.
    if (h + 2 * words <= v.FileSize) {
        if (const auto end = Slice(v, h + 2 * words - 6, 6)) {
            if (At(*end, 0, "\3\0\0\0\0\0"sv))
                f.Agree("an end record where its size ends");
            else
                f.Contradict("no end record where its size ends");
        }
    }
}

bool Header(Bytes d, std::uint64_t h) {
    const std::uint32_t version = Le16(d, h + 4);
    return Has(d, h, 18) && (Le16(d, h) == 1 || Le16(d, h) == 2) && Le16(d, h + 2) == 9 &&
           (version == 0x100 || version == 0x300);
}

} // namespace

// A Windows metafile, with the placeable header (a key, a bounding box and
// a checksum of its words) or without: then its magic is the header's type
// and size.
bool Metafile(const View& v, Findings& f) {
    const Bytes d = v.Head;
    if (!At(d, 0, "\xD7\xCD\xC6\x9A")) {
        if (!Header(d, 0))
            return false;
        f.Fixes(8); // the version
        Records(v, 0, f);
        return true;
    }
    if (!Has(d, 0, 22)) {
        f.Short();
        return true;
    }
    f.Fixes(16); // its checksum, checked below
    std::uint32_t sum = 0;
    for (std::uint64_t i = 0; i < 20; i += 2)
        sum ^= Le16(d, i);
    if (sum != Le16(d, 20) || Le16(d, 14) == 0 || Le32(d, 16) != 0)
        f.Contradict("its placeable header's checksum does not agree");
    else if (!Header(d, 22) && Has(d, 22, 18))
        f.Contradict("no metafile header after the placeable one");
    else if (!Has(d, 22, 18))
        f.Short();
    else
        Records(v, 22, f);
    return true;
}

} // namespace varnholt::recover::kinds
