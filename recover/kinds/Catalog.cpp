#include "recover/kinds/Read.h"

namespace varnholt::recover::kinds {

// Revision 0.0 or 0.1, the table of originals right after the header and the
// translations right after it: 96 fixed bits, 64 counted.
std::optional<Match> Catalog(const View& v) {
    const Bytes d = v.Head;
    if (!At(d, 0, "\xDE\x12\x04\x95") && !At(d, 0, "\x95\x04\x12\xDE"))
        return std::nullopt;
    if (d.size() < 28)
        return std::nullopt;
    const bool little = d[0] == 0xDE;
    const std::uint64_t count = U32(d, 8, little);
    if (U32(d, 4, little) > 1 || U32(d, 12, little) != 28 || U32(d, 16, little) != 28 + 8 * count)
        return std::nullopt;
    Findings f;
    return f.Make("gettext message catalog", 32 + 64);
}

// A version, then 15 reserved bytes of zero: 120 fixed bits, 64 counted.
std::optional<Match> TimeZone(const View& v) {
    const Bytes d = v.Head;
    if (!At(d, 0, "TZif") || d.size() < 20 || !(d[4] == 0 || (d[4] >= '2' && d[4] <= '4')))
        return std::nullopt;
    for (std::size_t i = 5; i < 20; ++i)
        if (d[i] != 0)
            return std::nullopt;
    Findings f;
    return f.Make("time zone data", 32 + 64);
}

} // namespace varnholt::recover::kinds
