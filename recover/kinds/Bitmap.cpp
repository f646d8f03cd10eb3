#include "recover/kinds/Read.h"

namespace varnholt::recover::kinds {

namespace {

bool KnownHeaderSize(std::uint32_t n) {
    return n == 12 || n == 16 || n == 40 || n == 52 || n == 56 || n == 64 || n == 108 || n == 124;
}

} // namespace

// A Windows or OS/2 bitmap: "BM", the file's size, reserved zeros, the
// offset of the pixels, then a DIB header whose size names its version.
std::optional<Match> Bitmap(const View& v) {
    const Bytes d = v.Head;
    const std::uint32_t dib = Le32(d, 14);
    if (!At(d, 0, "BM") || !KnownHeaderSize(dib))
        return std::nullopt;
    Findings f;
    const int bits = 16 + 24; // the magic, and a header size of eight
    if (!Has(d, 0, 14 + std::min<std::uint32_t>(dib, 40))) {
        f.Short();
        return f.Make("BMP image", bits);
    }
    const std::uint64_t size = Le32(d, 2), offset = Le32(d, 10);
    if (Le32(d, 6) != 0)
        f.Contradict("reserved bytes are not zero");

    // The OS/2 core header has 16-bit sizes and 3-byte palette entries.
    const bool core = dib == 12;
    const std::int64_t width = core ? Le16(d, 18) : static_cast<std::int32_t>(Le32(d, 18));
    const std::int64_t height = core ? Le16(d, 20) : static_cast<std::int32_t>(Le32(d, 22));
    const std::uint32_t planes = Le16(d, core ? 22 : 26), depth = Le16(d, core ? 24 : 28);
    const std::uint32_t compression = core ? 0 : Le32(d, 30);
    const std::uint32_t used = dib >= 40 ? Le32(d, 46) : 0;
    const std::int64_t rows = height < 0 ? -height : height;
    if (width <= 0 || rows == 0 || width > (1 << 24) || rows > (1 << 24) || planes != 1)
        f.Contradict("impossible width, height or planes");
    if (depth != 1 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32)
        f.Contradict("a bit depth of " + std::to_string(depth));
    if (compression > 6 || (compression == 1 && depth != 8) || (compression == 2 && depth != 4))
        f.Contradict("compression " + std::to_string(compression) + " at " + std::to_string(depth) +
                     " bits");
    if (f.Contradicted())
        return f.Make("BMP image", bits);
    f.Agree(std::to_string(width) + "x" + std::to_string(rows) + ", " + std::to_string(depth) +
            " bits" + (compression == 1 || compression == 2 ? ", RLE" : ""));

    // The palette lies between the headers and the pixels.
    std::uint64_t colours = depth <= 8 ? (used ? used : 1u << depth) : used;
    if (depth <= 8 && used > (1u << depth))
        f.Contradict(std::to_string(used) + " colours at " + std::to_string(depth) + " bits");
    const std::uint64_t palette = colours * (core ? 3 : 4);
    const std::uint64_t masks = !core && dib == 40 && (compression == 3 || compression == 6)
                                    ? (compression == 3 ? 12 : 16)
                                    : 0;
    if (offset < 14 + dib + masks + std::min<std::uint64_t>(palette, 1024))
        f.Contradict("the pixels at " + std::to_string(offset) + " overlap the headers");
    else if (offset >= v.FileSize)
        f.Cut("the pixels at " + std::to_string(offset) + " lie past the end");

    // Some writers leave a byte or two after the size they declare.
    // A 32-bit field that equals the file's size: counted as 16 bits.
    if (size == v.FileSize)
        f.Agree("its size field matches the file", 16);
    else if (size > v.FileSize)
        f.Cut("its size field says " + std::to_string(size) + " bytes");
    else if (size != 0 && size <= offset)
        f.Contradict("its size field says " + std::to_string(size) + " bytes");

    // Uncompressed pixels fill whole rows of 4-byte words.
    if (compression == 0 && !f.Contradicted()) {
        const std::uint64_t stride = (static_cast<std::uint64_t>(width) * depth + 31) / 32 * 4;
        const std::uint64_t end = offset + stride * static_cast<std::uint64_t>(rows);
        if (end > v.FileSize)
            f.Cut("its pixels end at " + std::to_string(end));
        else
            f.Agree("its pixel rows fit the file");
        f.Payload(offset, end);
    } else if (compression == 1 || compression == 2) {
        // Run-length pixels: their counts and escapes are framed too, but
        // they are read as a whole, up to the size declared.
        f.Payload(offset, size == v.FileSize ? size : offset);
    }
    return f.Make("BMP image", bits);
}

} // namespace varnholt::recover::kinds
