#include "recover/kinds/Read.h"

namespace varnholt::recover::kinds {

namespace {

bool KnownHeaderSize(std::uint32_t n) {
    return n == 12 || n == 16 || n == 40 || n == 52 || n == 56 || n == 64 || n == 108 || n == 124;
}

// The fields of the DIB header that the checks below read.
struct Dib {
    std::uint32_t Size = 0;
    bool Core = false; // the OS/2 core header: 16-bit sizes, 3-byte palette entries
    std::int64_t Width = 0, Rows = 0;
    std::uint32_t Planes = 0, Depth = 0, Compression = 0, Used = 0;
};

Dib ReadDib(Bytes d) {
    Dib h;
    h.Size = Le32(d, 14);
    h.Core = h.Size == 12;
    h.Width = h.Core ? Le16(d, 18) : static_cast<std::int32_t>(Le32(d, 18));
    const std::int64_t height = h.Core ? Le16(d, 20) : static_cast<std::int32_t>(Le32(d, 22));
    h.Rows = height < 0 ? -height : height;
    h.Planes = Le16(d, h.Core ? 22 : 26);
    h.Depth = Le16(d, h.Core ? 24 : 28);
    h.Compression = h.Core ? 0 : Le32(d, 30);
    h.Used = h.Size >= 40 ? Le32(d, 46) : 0;
    return h;
}

// Dimensions, depth and compression that a bitmap can have.
void Fields(const Dib& h, Findings& f) {
    if (h.Width <= 0 || h.Rows == 0 || h.Width > (1 << 24) || h.Rows > (1 << 24) || h.Planes != 1)
        f.Contradict("impossible width, height or planes");
    if (h.Depth != 1 && h.Depth != 4 && h.Depth != 8 && h.Depth != 16 && h.Depth != 24 &&
        h.Depth != 32)
        f.Contradict("a bit depth of " + std::to_string(h.Depth));
    if (h.Compression > 6 || (h.Compression == 1 && h.Depth != 8) ||
        (h.Compression == 2 && h.Depth != 4))
        f.Contradict("compression " + std::to_string(h.Compression) + " at " +
                     std::to_string(h.Depth) + " bits");
}

// The palette lies between the headers and the pixels.
void Layout(const Dib& h, std::uint64_t offset, const View& v, Findings& f) {
    const std::uint64_t colours = h.Depth <= 8 ? (h.Used ? h.Used : 1u << h.Depth) : h.Used;
    if (h.Depth <= 8 && h.Used > (1u << h.Depth))
        f.Contradict(std::to_string(h.Used) + " colours at " + std::to_string(h.Depth) + " bits");
    const std::uint64_t palette = colours * (h.Core ? 3 : 4);
    const std::uint64_t masks =
        !h.Core && h.Size == 40 && (h.Compression == 3 || h.Compression == 6)
            ? (h.Compression == 3 ? 12 : 16)
            : 0;
    if (offset < 14 + h.Size + masks + std::min<std::uint64_t>(palette, 1024))
        f.Contradict("the pixels at " + std::to_string(offset) + " overlap the headers");
    else if (offset >= v.FileSize)
        f.Cut("the pixels at " + std::to_string(offset) + " lie past the end");
}

// Some writers leave a byte or two after the size they declare.
// A 32-bit field that equals the file's size: counted as 16 bits.
void SizeField(std::uint64_t size, std::uint64_t offset, const View& v, Findings& f) {
    if (size == v.FileSize)
        f.Agree("its size field matches the file", 16);
    else if (size > v.FileSize)
        f.Cut("its size field says " + std::to_string(size) + " bytes");
    else if (size != 0 && size <= offset)
        f.Contradict("its size field says " + std::to_string(size) + " bytes");
}

// Uncompressed pixels fill whole rows of 4-byte words; run-length pixels
// (their counts and escapes framed too) are read as a whole, up to the size
// declared.
void Pixels(const Dib& h, std::uint64_t size, std::uint64_t offset, const View& v, Findings& f) {
    if (h.Compression == 0 && !f.Contradicted()) {
        const std::uint64_t stride = (static_cast<std::uint64_t>(h.Width) * h.Depth + 31) / 32 * 4;
        const std::uint64_t end = offset + stride * static_cast<std::uint64_t>(h.Rows);
        if (end > v.FileSize)
            f.Cut("its pixels end at " + std::to_string(end));
        else
            f.Agree("its pixel rows fit the file");
        f.Payload(offset, end);
    } else if (h.Compression == 1 || h.Compression == 2) {
        f.Payload(offset, size == v.FileSize ? size : offset);
    }
}

} // namespace

// A Windows or OS/2 bitmap: "BM", the file's size, reserved zeros, the
// offset of the pixels, then a DIB header whose size names its version.
bool Bitmap(const View& v, Findings& f) {
    const Bytes d = v.Head;
    const std::uint32_t dib = Le32(d, 14);
    if (!KnownHeaderSize(dib))
        return false;
    f.Fixes(24); // a 32-bit header size of eight
    if (!Has(d, 0, 14 + std::min<std::uint32_t>(dib, 40))) {
        f.Short();
        return true;
    }
    const std::uint64_t size = Le32(d, 2), offset = Le32(d, 10);
    if (Le32(d, 6) != 0)
        f.Contradict("reserved bytes are not zero");
    const Dib h = ReadDib(d);
    Fields(h, f);
    if (f.Contradicted())
        return true;
    f.Agree(std::to_string(h.Width) + "x" + std::to_string(h.Rows) + ", " +
            std::to_string(h.Depth) + " bits" +
            (h.Compression == 1 || h.Compression == 2 ? ", RLE" : ""));
    Layout(h, offset, v, f);
    SizeField(size, offset, v, f);
    Pixels(h, size, offset, v, f);
    return true;
}

} // namespace varnholt::recover::kinds
