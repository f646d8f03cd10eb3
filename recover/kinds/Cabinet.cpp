#include "recover/kinds/Read.h"

namespace varnholt::recover::kinds {

namespace {

// Each folder's data blocks, as far as the view holds their headers: the
// bytes they hold (stored or compressed files) are data the cabinet frames.
void FrameData(const View& v, std::uint64_t folders, Findings& f) {
    constexpr std::uint64_t MaxBlocks = 64;
    for (std::uint64_t i = 0; i < folders && i < 8; ++i) {
        const auto folder = Slice(v, 36 + 8 * i, 8);
        if (!folder)
            return;
        std::uint64_t at = Le32(*folder, 0);
        for (std::uint64_t n = Le16(*folder, 4), k = 0; k < n && k < MaxBlocks; ++k) {
            const auto block = Slice(v, at, 8);
            if (!block)
                break;
            const std::uint64_t bytes = Le16(*block, 4);
            if (at + 8 + bytes > v.FileSize)
                break;
            f.Payload(at + 8, at + 8 + bytes);
            at += 8 + bytes;
        }
    }
}

} // namespace

// A cabinet: reserved zeros, its own size, the first file entry inside it,
// version 1.3, at least one folder and file.
bool Cabinet(const View& v, Findings& f) {
    const Bytes d = v.Head;
    if (!Has(d, 0, 36)) {
        f.Short();
        return true;
    }
    const std::uint64_t size = Le32(d, 8), files = Le32(d, 16);
    if (Le32(d, 4) != 0 || Le32(d, 12) != 0 || Le32(d, 20) != 0)
        f.Contradict("reserved fields are not zero");
    else if (d[24] != 3 || d[25] != 1)
        f.Contradict("version " + std::to_string(d[25]) + "." + std::to_string(d[24]));
    else if (Le16(d, 26) == 0 || Le16(d, 28) == 0 || Le16(d, 30) > 7)
        f.Contradict("no folders or files, or unknown flags");
    else if (files < 36 || files >= size)
        f.Contradict("its file entries at " + std::to_string(files) + " lie outside it");
    else if (size > v.FileSize)
        f.Cut("its size says " + std::to_string(size) + " bytes");
    else if (size < v.FileSize)
        f.Contradict("its size says " + std::to_string(size) + " bytes");
    // Twelve reserved zero bytes (counted as 24 bits, zeros being common),
    // the version's two bytes (8) and a 32-bit size that is the file's to
    // the byte (16).
    else
        f.Agree("its size matches the file", 24 + 8 + 16);
    if (!f.Contradicted() && (Le16(d, 30) & 4) == 0)
        FrameData(v, Le16(d, 26), f);
    return true;
}

} // namespace varnholt::recover::kinds
