#include "recover/kinds/Read.h"

namespace varnholt::recover::kinds {

namespace {

// A field of eight hexadecimal digits, or nullopt.
std::optional<std::uint64_t> Hex8(Bytes d, std::uint64_t at) {
    std::uint64_t v = 0;
    for (std::uint64_t i = 0; i < 8; ++i) {
        const auto c = static_cast<char>(d[Index(at + i)]);
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                 : -1;
        if (digit < 0)
            return std::nullopt;
        v = v * 16 + static_cast<std::uint64_t>(digit);
    }
    return v;
}

constexpr std::uint64_t HeaderSize = 110;

// How many members an archive's walk follows, and the longest name.
constexpr int MaxMembers = 4096;
constexpr std::uint64_t MaxName = 4096;

} // namespace

// A cpio archive in the new ASCII form: each member a header of its magic
// and thirteen fields of hexadecimal digits, its name ending in a NUL where
// the name's size says, and its data, each padded to four bytes, up to the
// member named TRAILER!!!, after which only the padding of the last block
// may come.
std::optional<Match> Cpio(const View& v) {
    const Bytes d = v.Head;
    if (!At(d, 0, "070701") && !At(d, 0, "070702"))
        return std::nullopt;
    if (!Has(d, 0, HeaderSize) || !Hex8(d, 6) || !Hex8(d, 94))
        return std::nullopt;
    Findings f;
    std::uint64_t at = 0;
    for (int members = 0; members < MaxMembers; ++members) {
        const auto header = Slice(v, at, HeaderSize);
        if (!header) {
            if (at + HeaderSize > v.FileSize)
                f.Cut("a member runs past the end");
            else
                f.Short(); // a member between the head and the tail
            break;
        }
        const auto size = Hex8(*header, 54), nameSize = Hex8(*header, 94);
        if (!At(*header, 0, "07070") || !size || !nameSize || *nameSize == 0 ||
            *nameSize > MaxName) {
            f.Contradict("no member header at byte " + std::to_string(at));
            break;
        }
        const auto name = Slice(v, at + HeaderSize, *nameSize);
        if (name && (*name)[Index(*nameSize - 1)] != 0) {
            f.Contradict("a name without its NUL at byte " + std::to_string(at));
            break;
        }
        const std::uint64_t data = (at + HeaderSize + *nameSize + 3) & ~std::uint64_t{3};
        const std::uint64_t next = (data + *size + 3) & ~std::uint64_t{3};
        if (name && At(*name, 0, std::string_view("TRAILER!!!\0", 11))) {
            // The last block's padding: less than a block of 512 bytes.
            if (next <= v.FileSize && v.FileSize - next < 512)
                f.Agree(Count(members, "member", "members") + " up to its trailer", 16);
            else
                f.Contradict("its trailer is not at its end");
            break;
        }
        at = next;
    }
    return f.Make("cpio archive", 48);
}

} // namespace varnholt::recover::kinds
