#include "recover/kinds/Read.h"

namespace varnholt::recover::kinds {

namespace {

// The constant pool as far as the sample holds it: every entry's tag known
// and its size as the tag says. Returns the entries walked.
std::uint64_t ConstantPool(Bytes d, std::uint64_t count, Findings& f) {
    std::uint64_t at = 10, walked = 0;
    for (std::uint64_t index = 1; index < count && Has(d, at, 1); ++index) {
        std::uint64_t size = 0;
        switch (d[Index(at)]) {
        case 1: // UTF-8: a length, then the bytes
            size = Has(d, at, 3) ? 3 + Be16(d, at + 1) : 3;
            break;
        case 7:
        case 8:
        case 16:
        case 19:
        case 20:
            size = 3;
            break;
        case 15:
            size = 4;
            break;
        case 3:
        case 4:
        case 9:
        case 10:
        case 11:
        case 12:
        case 17:
        case 18:
            size = 5;
            break;
        case 5:
        case 6: // 8 bytes, and two slots
            size = 9;
            ++index;
            break;
        default:
            f.Contradict("constant " + std::to_string(index) + " has tag " +
                         std::to_string(d[Index(at)]));
            return walked;
        }
        if (!Has(d, at, size))
            break;
        at += size;
        ++walked;
    }
    return walked;
}

} // namespace

// CAFEBABE begins both Java class files and Mach-O universal binaries. A
// class file has a known major version and a constant pool that walks; a
// universal binary has a few architectures, each inside the file.
bool JavaClass(const View& v, Findings& f) {
    const Bytes d = v.Head;
    if (!Has(d, 0, 10)) {
        f.Short();
        return true;
    }
    const std::uint32_t major = Be16(d, 6), architectures = Be32(d, 4);
    if (major >= 45 && major <= 80) {
        const std::uint64_t count = Be16(d, 8);
        if (count == 0)
            f.Contradict("an empty constant pool");
        else if (const std::uint64_t walked = ConstantPool(d, count, f); walked > 0)
            f.Agree("class version " + std::to_string(major) + ", " + std::to_string(walked) +
                    " constants walk");
        else
            f.Short();
    } else if (architectures >= 1 && architectures <= 20) {
        std::uint64_t checked = 0;
        for (std::uint64_t i = 0; i < architectures && Has(d, 8 + 20 * i, 20); ++i) {
            const std::uint64_t at = 8 + 20 * i;
            const std::uint64_t offset = Be32(d, at + 8), size = Be32(d, at + 12);
            if (offset < 8 + 20 * architectures || Be32(d, at + 16) > 16) {
                f.Contradict("architecture " + std::to_string(i) + " overlaps the header");
                break;
            }
            if (offset + size > v.FileSize) {
                f.Cut("architecture " + std::to_string(i) + " runs past the end");
                break;
            }
            ++checked;
        }
        if (checked > 0)
            f.Agree(Count(checked, "architecture", "architectures") + " inside the file");
    } else {
        f.Contradict("neither a class version nor a count of architectures");
    }
    return true;
}

} // namespace varnholt::recover::kinds
