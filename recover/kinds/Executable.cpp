#include "recover/kinds/Read.h"

namespace varnholt::recover::kinds {

namespace {

bool KnownMachine(std::uint32_t m) {
    switch (m) {
    case 0x14C:  // i386
    case 0x8664: // x86-64
    case 0x1C0:  // ARM
    case 0x1C2:  // Thumb
    case 0x1C4:  // ARMv7
    case 0xAA64: // ARM64
    case 0x200:  // Itanium
    case 0x166:  // MIPS
    case 0x1F0:  // PowerPC
    case 0x0:    // unknown, as in resource-only files
        return true;
    default:
        return false;
    }
}

// The PE header e_lfanew leads to: a known machine, a sane section count and
// an optional header of the size and magic of PE32 or PE32+.
void Pe(const View& v, Bytes h, std::uint64_t at, Findings& f) {
    const bool dll = (Le16(h, 22) & 0x2000) != 0;
    f.Name(dll ? "Windows DLL (PE)" : "Windows program (PE)");
    f.Fixes(32 + 16); // PE\0\0, where e_lfanew says
    const std::uint32_t machine = Le16(h, 4), sections = Le16(h, 6);
    const std::uint32_t optional = Le16(h, 20);
    const std::uint32_t magic = Le16(h, 24);
    f.Agree("e_lfanew leads to PE\\0\\0 at " + std::to_string(at));
    if (!KnownMachine(machine))
        f.Contradict("machine " + std::to_string(machine));
    if (sections == 0 || sections > 96)
        f.Contradict(Count(sections, "section", "sections"));
    if (optional != 0 && (optional < 0x60 || (magic != 0x10B && magic != 0x20B)))
        f.Contradict("an optional header of " + std::to_string(optional) + " bytes, magic " +
                     std::to_string(magic));
    if (at + 24 + optional + 40ull * sections > v.FileSize)
        f.Cut("its section table ends past the file");
}

// The entry point and the relocations a loader patches lie inside the load
// module: 4 bits each (a segment and offset at random land inside a small
// program's module about one time in a thousand), for the entry and at most
// 8 relocations, counted only where all of them do.
int LoadModuleBits(Bytes d, std::uint64_t module, std::uint64_t count) {
    constexpr int PlaceBits = 4;
    constexpr std::uint64_t MaxCountedRelocations = 8;
    const auto inside = [&](std::uint64_t at) {
        return Has(d, at, 4) && Le16(d, at + 2) * 16ull + Le16(d, at) < module;
    };
    if (!inside(20)) // IP, then CS
        return 0;
    const std::uint64_t table = Le16(d, 24), counted = std::min(count, MaxCountedRelocations);
    for (std::uint64_t i = 0; i < counted; ++i)
        if (!inside(table + 4 * i))
            return PlaceBits;
    return PlaceBits * static_cast<int>(1 + counted);
}

} // namespace

// MZ: a DOS program, or the stub of a Windows one whose e_lfanew leads to its
// real header.
bool Executable(const View& v, Findings& f) {
    const Bytes d = v.Head;
    const std::uint64_t lfanew = Le32(d, 0x3C), relocations = Le16(d, 24);
    if (Has(d, 0, 0x40) && relocations >= 0x40 && lfanew >= 0x40 && lfanew < v.FileSize) {
        if (const auto h = Slice(v, lfanew, 26); h && At(*h, 0, std::string_view("PE\0\0", 4))) {
            Pe(v, *h, lfanew, f);
            return true;
        }
        if (const auto h = Slice(v, lfanew, 2);
            h && (At(*h, 0, "NE") || At(*h, 0, "LE") || At(*h, 0, "LX"))) {
            f.Name(At(*h, 0, "NE") ? "Windows 3.x program (NE)" : "DOS/Windows program (LE)");
            f.Fixes(16); // its two letters, where e_lfanew says
            f.Agree("e_lfanew leads to " + std::string(Text(*h, 0, 2)) + " at " +
                    std::to_string(lfanew));
            return true;
        }
    }

    // A DOS program: pages of 512 bytes, the last one partly used, a header
    // of whole paragraphs, and a relocation table inside that header.
    if (!Has(d, 0, 28)) {
        f.Short();
        return true;
    }
    const std::uint32_t last = Le16(d, 2), pages = Le16(d, 4), count = Le16(d, 6);
    const std::uint64_t header = Le16(d, 8) * 16ull;
    const std::uint64_t image = pages == 0 ? 0 : (pages - 1) * 512ull + (last ? last : 512);
    if (last >= 512 || pages == 0)
        f.Contradict(Count(pages, "page", "pages") + ", " + std::to_string(last) +
                     " bytes in the last");
    else if (header < 32 || header > image)
        f.Contradict("a header of " + std::to_string(header) + " bytes");
    else if (count > 0 && (relocations < 28 || relocations + 4ull * count > header))
        f.Contradict("relocations outside the header");
    else if (image > v.FileSize)
        f.Cut("its pages say " + std::to_string(image) + " bytes");
    // The last page's count under 512, the pages inside the file, the header
    // inside them: 8 bits together; pages that end where the file ends
    // (no overlay) fix the size to the byte, 8 more.
    else
        f.Agree("its pages (" + std::to_string(image) + " bytes) and header fit the file",
                (image == v.FileSize ? 16 : 8) + LoadModuleBits(d, image - header, count));
    return true;
}

} // namespace varnholt::recover::kinds
