#include "recover/kinds/Read.h"

namespace varnholt::recover::kinds {

namespace {

// An OpenType or TrueType table directory: the number of tables, then the
// binary search fields that follow from it.
bool FontDirectory(Bytes d) {
    if (d.size() < 12)
        return false;
    const std::uint32_t tables = Be16(d, 4);
    if (tables == 0 || tables > 64)
        return false;
    std::uint32_t selector = 0;
    while ((2u << selector) <= tables)
        ++selector;
    const std::uint32_t range = 16u << selector;
    return Be16(d, 6) == range && Be16(d, 8) == selector && Be16(d, 10) == tables * 16 - range;
}

// The table records after the directory: tags of text in ascending order,
// each table after the directory and inside the file.
void Tables(const View& v, Findings& f) {
    const Bytes d = v.Head;
    const std::uint64_t count = Be16(d, 4), directory = 12 + 16 * count;
    std::uint64_t checked = 0;
    std::uint32_t previous = 0;
    for (std::uint64_t i = 0; i < count && Has(d, 12 + 16 * i, 16); ++i) {
        const std::uint64_t at = 12 + 16 * i;
        const std::uint32_t tag = Be32(d, at);
        const std::uint64_t offset = Be32(d, at + 8), length = Be32(d, at + 12);
        for (std::uint64_t k = 0; k < 4; ++k)
            if (d[Index(at + k)] < 0x20 || d[Index(at + k)] > 0x7E) {
                f.Contradict("table record " + std::to_string(i) + " has no tag");
                return;
            }
        if ((i > 0 && tag <= previous) || offset < directory) {
            f.Contradict("table " + std::string(Text(d, at, at + 4)) + " out of order or place");
            return;
        }
        if (offset + length > v.FileSize) {
            f.Cut("table " + std::string(Text(d, at, at + 4)) + " runs past the end");
            return;
        }
        previous = tag;
        ++checked;
    }
    if (checked > 0)
        f.Agree(Count(checked, "table", "tables") + " inside the file");
    else
        f.Short();
}

} // namespace

// The table directory's search fields follow from its count: some 48 fixed
// bits beyond the count, 40 counted. An OpenType magic without them still
// names the kind, by the magic's bits alone.
bool Font(const View& v, Findings& f) {
    const Bytes d = v.Head;
    const bool trueType = !At(d, 0, "OTTO");
    const bool directory = FontDirectory(d);
    if (trueType && !directory)
        return false;
    if (directory) {
        f.Fixes(40);
        Tables(v, f);
    } else {
        f.Contradict("its table directory's search fields do not follow from its count");
    }
    return true;
}

bool Woff(const View& v, Findings& f) {
    // The header's own length of the file, its tables and reserved zero.
    const Bytes d = v.Head;
    if (!Has(d, 0, 16))
        f.Short();
    else if (Be16(d, 12) == 0 || Be16(d, 14) != 0)
        f.Contradict("no tables, or its reserved field set");
    else if (Be32(d, 8) > v.FileSize)
        f.Cut("its length says " + std::to_string(Be32(d, 8)) + " bytes");
    else if (Be32(d, 8) < v.FileSize)
        f.Contradict("its length says " + std::to_string(Be32(d, 8)) + " bytes");
    else
        f.Agree("its length matches the file");
    return true;
}

} // namespace varnholt::recover::kinds
