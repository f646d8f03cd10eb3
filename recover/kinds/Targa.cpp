#include "recover/kinds/Read.h"

namespace varnholt::recover::kinds {

namespace {

// Where run-length packets that give exactly width x height pixels end,
// walked over a file read whole; 0 where they run past its end or give
// more pixels.
std::uint64_t PacketsEnd(Bytes d, std::uint64_t at, std::uint64_t pixels, std::uint64_t size) {
    while (pixels > 0) {
        if (!Has(d, at, 1))
            return 0;
        const std::uint8_t packet = d[Index(at)];
        const std::uint64_t count = (packet & 0x7Fu) + 1u;
        if (count > pixels)
            return 0;
        at += 1 + (packet & 0x80 ? size : count * size);
        pixels -= count;
    }
    return at <= d.size() ? at : 0;
}

} // namespace

// A Targa image has no magic at its start: a colour map type and image
// type from a few values, a colour map only where the type needs one, a
// depth that fits the type. Its structure is what makes it one: the size
// of an uncompressed image, or the footer newer files end with. Anything
// less says only that this is not one.
bool Targa(const View& v, Findings& f) {
    const Bytes d = v.Head;
    if (!Has(d, 0, 18))
        return false;
    const std::uint8_t id = d[0], mapped = d[1], type = d[2], entry = d[7], depth = d[16];
    const std::uint64_t mapLength = Le16(d, 5), width = Le16(d, 12), height = Le16(d, 14);
    const std::uint8_t base = type & 7;
    if (mapped > 1 || (base != 1 && base != 2 && base != 3) || (type & ~0x0B) != 0 ||
        (base == 1) != (mapped == 1) || width == 0 || height == 0 || (d[17] & 0xC0) != 0)
        return false;
    if (mapped ? (mapLength == 0 || (entry != 15 && entry != 16 && entry != 24 && entry != 32))
               : (mapLength != 0 || entry != 0 || Le16(d, 3) != 0))
        return false;
    if (base == 1   ? depth != 8
        : base == 3 ? (depth != 8 && depth != 16)
                    : (depth != 15 && depth != 16 && depth != 24 && depth != 32))
        return false;
    f.Fixes(24); // the header values above
    const Bytes last = End(v);
    const bool footer = last.size() >= 26 &&
                        At(last, last.size() - 18, std::string_view("TRUEVISION-XFILE.\0", 18));
    const std::uint64_t pixels =
        18 + id + mapLength * ((entry + 7u) / 8) + width * height * ((depth + 7u) / 8);
    // The footer's 18 bytes of text (counted as 64 bits), or pixels whose
    // count from width, height and depth is the file's size to the byte
    // (counted as 16), make the few header values a Targa image.
    if (footer)
        f.Agree("the Truevision footer at its end", 64);
    if (type < 8) {
        if (pixels == v.FileSize || (footer && pixels + 26 <= v.FileSize))
            f.Agree("its pixels fill the file", 16);
        else if (!footer)
            return false;
    } else if (!footer) {
        // Run-length pixels, walked where the file is read whole: packets
        // that give the image's pixels and end where the file ends fix its
        // size to the byte (counted as 16 bits).
        const std::uint64_t start = 18 + id + mapLength * ((entry + 7u) / 8);
        if (v.Whole() && PacketsEnd(d, start, width * height, (depth + 7u) / 8) == v.FileSize)
            f.Agree("its run-length packets fill the file", 16);
        else
            f.Short();
    }
    // The pixels after the header, its id and its colour map.
    f.Payload(18 + id + mapLength * ((entry + 7u) / 8),
              footer ? v.FileSize - std::min<std::uint64_t>(v.FileSize, 26) : v.FileSize);
    return true;
}

} // namespace varnholt::recover::kinds
