#include "recover/kinds/Read.h"

namespace varnholt::recover::kinds {

namespace {

constexpr std::uint32_t FreeSector = 0xFFFFFFFF, EndOfChain = 0xFFFFFFFE;

} // namespace

// A compound document's header: version 3 with 512-byte sectors or 4 with
// 4096, little-endian, 64-byte mini sectors, and FAT and directory sectors
// that lie inside the file.
bool Compound(const View& v, Findings& f) {
    const Bytes d = v.Head;
    if (!Has(d, 0, 512)) {
        f.Short();
        return true;
    }
    const std::uint32_t major = Le16(d, 0x1A), order = Le16(d, 0x1C);
    const std::uint32_t shift = Le16(d, 0x1E), miniShift = Le16(d, 0x20);
    if (order != 0xFFFE || miniShift != 6 ||
        !((major == 3 && shift == 9) || (major == 4 && shift == 12))) {
        f.Contradict("version " + std::to_string(major) + ", sector shift " +
                     std::to_string(shift) + ", mini sector shift " + std::to_string(miniShift));
        return true;
    }
    const std::uint64_t sector = 1ull << shift;
    const std::uint64_t sectors =
        v.FileSize > sector ? (v.FileSize - sector + sector - 1) / sector : 0;
    const std::uint64_t fat = Le32(d, 0x2C), directory = Le32(d, 0x30);
    const std::uint64_t difat = Le32(d, 0x44), cutoff = Le32(d, 0x38);
    if (cutoff != 4096)
        f.Contradict("a mini stream cutoff of " + std::to_string(cutoff));
    if (fat == 0 || fat * (sector / 4) < sectors)
        f.Contradict(Count(fat, "FAT sector", "FAT sectors") + " cannot map " +
                     std::to_string(sectors));
    if ((fat <= 109) != (difat == EndOfChain || difat == FreeSector))
        f.Contradict("a DIFAT chain that does not fit " + Count(fat, "FAT sector", "FAT sectors"));
    // Sector numbers past the end: the file is cut, or this is not one.
    std::uint64_t highest = directory;
    // The header's own DIFAT: as many FAT sector numbers as it holds, then
    // free entries.
    const std::uint64_t listed = std::min<std::uint64_t>(fat, 109);
    for (std::uint64_t i = 0; i < 109 && !f.Contradicted(); ++i) {
        const std::uint32_t s = Le32(d, 0x4C + 4 * i);
        if (i < listed)
            highest = std::max<std::uint64_t>(highest, s);
        if (i < listed ? s >= FreeSector - 5 : s != FreeSector)
            f.Contradict("DIFAT entry " + std::to_string(i) + " is " + std::to_string(s));
    }
    if (!f.Contradicted() && highest >= sectors)
        f.Cut("sector " + std::to_string(highest) + " lies past the end");
    if (f.Contradicted())
        return true;
    f.Agree("version " + std::to_string(major) + " header; " + std::to_string(fat) +
            " FAT sectors inside the file");
    // The directory's root entry, where the sample holds it.
    if (const auto root = Slice(v, (directory + 1) * sector, 128)) {
        if ((*root)[0x42] == 5)
            f.Agree("the root directory entry is where the header says");
        else
            f.Contradict("no root entry at the first directory sector");
    }
    return true;
}

} // namespace varnholt::recover::kinds
