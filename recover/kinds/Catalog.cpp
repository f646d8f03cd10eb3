#include "recover/kinds/Read.h"

namespace varnholt::recover::kinds {

// Revision 0.0 or 0.1, the table of originals right after the header and the
// translations right after it: 96 fixed bits, 64 counted.
bool Catalog(const View& v, Findings& f) {
    const Bytes d = v.Head;
    if (d.size() < 28)
        return false;
    f.Fixes(64); // of the 96 bits the fields below fix
    const bool little = d[0] == 0xDE;
    const std::uint64_t count = U32(d, 8, little);
    if (U32(d, 4, little) > 1 || U32(d, 12, little) != 28 || U32(d, 16, little) != 28 + 8 * count)
        return false;
    // Both tables and the hash table inside the file, the first original's
    // string after the tables.
    const std::uint64_t hashSize = U32(d, 20, little), hash = U32(d, 24, little);
    const std::uint64_t tables = 28 + 16 * count;
    if (tables > v.FileSize || (hashSize && hash + 4 * hashSize > v.FileSize)) {
        f.Cut("its tables run past the end");
    } else if (hashSize && hash < tables) {
        f.Contradict("its hash table overlaps its tables");
    } else if (count > 0 && Has(d, 28, 8)) {
        const std::uint64_t length = U32(d, 28, little), offset = U32(d, 32, little);
        if (offset < tables)
            f.Contradict("its first string overlaps its tables");
        else if (offset + length >= v.FileSize)
            f.Cut("its first string runs past the end");
        else
            f.Agree("its tables and first string lie inside the file");
    } else {
        f.Short();
    }
    return true;
}

// A version, then 15 reserved bytes of zero: 120 fixed bits, 64 counted.
bool TimeZone(const View& v, Findings& f) {
    const Bytes d = v.Head;
    if (d.size() < 20 || !(d[4] == 0 || (d[4] >= '2' && d[4] <= '4')))
        return false;
    for (std::size_t i = 5; i < 20; ++i)
        if (d[i] != 0)
            return false;
    f.Fixes(64); // of the 120 bits the version and its zeros fix
    // The counts give the first data block's length: it fills the file for
    // version 1, and a second header follows it for later versions.
    if (!Has(d, 0, 44)) {
        f.Short();
        return true;
    }
    const std::uint64_t utc = Be32(d, 20), standard = Be32(d, 24), leaps = Be32(d, 28);
    const std::uint64_t times = Be32(d, 32), types = Be32(d, 36), chars = Be32(d, 40);
    if (types == 0 || types > 256 || chars == 0 || (utc != 0 && utc != types) ||
        (standard != 0 && standard != types)) {
        f.Contradict("counts that are not a zone's");
        return true;
    }
    const std::uint64_t end = 44 + times * 5 + types * 6 + chars + leaps * 8 + standard + utc;
    if (end > v.FileSize)
        f.Cut("its data runs past the end");
    else if (d[4] == 0 && end != v.FileSize)
        f.Contradict("its data does not fill the file");
    else if (const auto next = Slice(v, end, 5);
             d[4] != 0 && next && (!At(*next, 0, "TZif") || (*next)[4] != d[4]))
        f.Contradict("no second header after its data");
    else
        f.Agree("its counts lead to the end of its data");
    return true;
}

} // namespace varnholt::recover::kinds
