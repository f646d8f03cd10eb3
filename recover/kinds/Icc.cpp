#include "recover/kinds/Read.h"

namespace varnholt::recover::kinds {

// An ICC colour profile: its own size first, version 2 or 4, "acsp" at 36,
// then after the 128-byte header a table of tags, each inside the profile.
bool Icc(const View& v, Findings& f) {
    const Bytes d = v.Head;
    if (!Has(d, 0, 132)) {
        f.Short();
        return true;
    }
    const std::uint64_t size = Be32(d, 0), tags = Be32(d, 128), table = 132 + 12 * tags;
    if (d[8] != 2 && d[8] != 4) {
        f.Contradict("version " + std::to_string(d[8]));
    } else if (size > v.FileSize) {
        f.Cut("its size says " + std::to_string(size) + " bytes");
    } else if (size < v.FileSize || tags == 0 || table > size) {
        f.Contradict(Count(tags, "tag", "tags") + " in a size of " + std::to_string(size) +
                     " bytes");
    } else {
        std::uint64_t checked = 0;
        for (std::uint64_t i = 0; i < tags && Has(d, 132 + 12 * i, 12); ++i, ++checked) {
            const std::uint64_t at = Be32(d, 136 + 12 * i), length = Be32(d, 140 + 12 * i);
            if (at < table || at + length > size) {
                f.Contradict("tag " + std::to_string(i) + " outside the profile");
                return true;
            }
        }
        // A 32-bit size that is the file's to the byte: counted as 16 bits.
        f.Agree(Count(checked, "tag", "tags") + " inside the profile", 16);
    }
    return true;
}

} // namespace varnholt::recover::kinds
