#include "recover/kinds/Read.h"

namespace varnholt::recover::kinds {

// A PCX image has one byte of magic; the header's fixed values do the
// rest: a version, RLE encoding, a depth and plane count, a window that is
// not inverted, rows wide enough for it, and zero reserved. An 8-bit image
// ends with its palette, marked by 0x0C. A header that fails says only that
// this is not one.
bool Pcx(const View& v, Findings& f) {
    const Bytes d = v.Head;
    if (!Has(d, 0, 128))
        return false;
    const std::uint8_t version = d[1], depth = d[3], planes = d[65];
    const std::uint64_t x0 = Le16(d, 4), y0 = Le16(d, 6), x1 = Le16(d, 8), y1 = Le16(d, 10);
    const std::uint64_t line = Le16(d, 66);
    if ((version != 0 && version != 2 && version != 3 && version != 4 && version != 5) ||
        d[2] != 1 || (depth != 1 && depth != 2 && depth != 4 && depth != 8) || planes < 1 ||
        planes > 4 || d[64] != 0 || x1 < x0 || y1 < y0 || line == 0 || line % 2 != 0 ||
        line * 8 < (x1 - x0 + 1) * depth || line * 8 > (x1 - x0 + 1) * depth + 16 ||
        Le16(d, 68) > 2)
        return false;
    f.Fixes(32); // the header's fixed values above
    f.Agree(std::to_string(x1 - x0 + 1) + "x" + std::to_string(y1 - y0 + 1) + ", " +
            std::to_string(depth * planes) + " bits");
    if (version == 5 && depth == 8 && planes == 1 && v.FileSize >= 128 + 769) {
        const auto mark = Slice(v, v.FileSize - 769, 1);
        if (mark && (*mark)[0] != 0x0C)
            return false;
        if (mark)
            f.Agree("its palette at the end");
        else
            f.Short();
    }
    return true;
}

} // namespace varnholt::recover::kinds
