#include "recover/kinds/Read.h"

namespace varnholt::recover::kinds {

namespace {

// What an entry fixes: its 16-bit type is one of 18 (11.8 bits for a field
// at random; counted as 6, for the small numbers binary data is full of) and
// its tag ascends. Not more than 12 entries count.
constexpr int EntryBits = 6, MaxCountedEntries = 12;

} // namespace

// The first image file directory: inside the file, a sane number of
// entries, their tags ascending and of known field types.
std::optional<Match> Tiff(const View& v) {
    const Bytes d = v.Head;
    const bool little = At(d, 0, std::string_view("II*\0", 4));
    if (!little && !At(d, 0, std::string_view("MM\0*", 4)))
        return std::nullopt;
    Findings f;
    const std::uint64_t ifd = U32(d, 4, little);
    if (!Has(d, 0, 8)) {
        f.Short();
    } else if (ifd < 8) {
        f.Contradict("its first directory at " + std::to_string(ifd));
    } else if (ifd + 2 > v.FileSize) {
        f.Cut("its first directory lies past the end");
    } else if (const auto count = Slice(v, ifd, 2); !count) {
        f.Short();
    } else {
        const std::uint64_t entries = U16(*count, 0, little);
        if (entries == 0 || entries > 1000) {
            f.Contradict(Count(entries, "directory entry", "directory entries"));
        } else {
            std::uint32_t previous = 0;
            std::uint64_t checked = 0;
            for (std::uint64_t i = 0; i < entries; ++i) {
                const auto e = Slice(v, ifd + 2 + 12 * i, 12);
                if (!e)
                    break;
                const std::uint32_t tag = U16(*e, 0, little), type = U16(*e, 2, little);
                if ((i > 0 && tag <= previous) || type == 0 || type > 18) {
                    f.Contradict("directory entry " + std::to_string(i) + " (tag " +
                                 std::to_string(tag) + ", type " + std::to_string(type) + ")");
                    break;
                }
                previous = tag;
                ++checked;
            }
            if (checked > 0)
                f.Agree(Count(checked, "directory entry", "directory entries") + " in order",
                        static_cast<int>(std::min<std::uint64_t>(checked, MaxCountedEntries)) *
                            EntryBits);
            else
                f.Short();
        }
    }
    return f.Make("TIFF image", 32);
}

} // namespace varnholt::recover::kinds
