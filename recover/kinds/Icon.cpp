#include "recover/kinds/Read.h"

namespace varnholt::recover::kinds {

// An icon or cursor: reserved 0, type 1 or 2, a count, then a directory of
// images that lie after it and inside the file, each a PNG or a DIB.
// Its magic is mostly zeros, as many headers begin, so a directory that
// does not check out says only that this is not one.
bool Icon(const View& v, Findings& f) {
    const Bytes d = v.Head;
    const bool icon = d[2] == 1;
    const std::uint64_t count = Le16(d, 4);
    if (!Has(d, 0, 6) || count == 0)
        return false;
    const std::uint64_t directory = 6 + 16 * count;
    std::uint64_t checked = 0;
    constexpr std::uint64_t MaxCountedImages = 8;
    int bits = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t at = 6 + 16 * i;
        if (!Has(d, at, 16))
            break;
        const std::uint64_t size = Le32(d, at + 8), offset = Le32(d, at + 12);
        if ((d[Index(at + 3)] != 0 && d[Index(at + 3)] != 0xFF) || size < 40 || offset < directory)
            return false;
        if (icon && (Le16(d, at + 4) > 1 || Le16(d, at + 6) > 32))
            return false;
        if (i == 0)
            f.Fixes(16); // the first entry's fields above
        if (offset + size > v.FileSize) {
            f.Cut("image " + std::to_string(i) + " runs past the end");
            break;
        }
        const auto image = Slice(v, offset, 8);
        if (image && !At(*image, 0, "\x89PNG") && Le32(*image, 0) != 40 && Le32(*image, 0) != 12)
            return false;
        // An image inside the file (counted as 4 bits) that begins where
        // its offset says with a PNG's magic or a DIB header's 32-bit size
        // (counted as 16); not more than 8 images count.
        // A DIB's pixels and mask, after its header and palette.
        if (const auto dib = Slice(v, offset, 40); dib && Le32(*dib, 0) == 40) {
            const std::uint64_t depth = Le16(*dib, 14), used = Le32(*dib, 32);
            const std::uint64_t palette = 4 * (used ? used : depth <= 8 ? 1u << depth : 0);
            f.Payload(offset + 40 + palette, offset + size);
        }
        if (checked < MaxCountedImages)
            bits += 4 + (image ? 16 : 0);
        ++checked;
    }
    if (checked == 0)
        f.Short();
    else
        f.Agree(Count(checked, "image", "images") + " inside the file", bits);
    return true;
}

} // namespace varnholt::recover::kinds
