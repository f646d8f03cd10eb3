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

} // namespace

// The table directory's search fields follow from its count: some 48 fixed
// bits beyond the count, 40 counted. An OpenType magic without them still
// names the kind, by the magic's bits alone.
std::optional<Match> Font(const View& v) {
    const Bytes d = v.Head;
    const bool otto = At(d, 0, "OTTO");
    const bool trueType = At(d, 0, std::string_view("\0\x01\0\0", 4));
    if (!otto && !trueType)
        return std::nullopt;
    const bool directory = FontDirectory(d);
    if (trueType && !directory)
        return std::nullopt;
    Findings f;
    return f.Make(otto ? "OpenType font" : "TrueType font", 32 + (directory ? 40 : 0));
}

std::optional<Match> Woff(const View& v) {
    const bool one = At(v.Head, 0, "wOFF");
    if (!one && !At(v.Head, 0, "wOF2"))
        return std::nullopt;
    Findings f;
    return f.Make(one ? "WOFF font" : "WOFF2 font", 32);
}

} // namespace varnholt::recover::kinds
