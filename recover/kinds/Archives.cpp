#include "recover/kinds/Read.h"

namespace varnholt::recover::kinds {

namespace {

// An octal field, NUL- or space-terminated; nullopt when it is not one.
std::optional<std::uint64_t> Octal(Bytes d, std::uint64_t at, std::uint64_t n) {
    std::uint64_t value = 0;
    bool digits = false, ended = false;
    for (std::uint64_t i = 0; i < n; ++i) {
        const std::uint8_t c = U8(d, at + i);
        if (c >= '0' && c <= '7' && !ended) {
            value = value * 8 + (c - '0');
            digits = true;
        } else if (c == 0 || c == ' ') {
            ended = digits || ended;
        } else {
            return std::nullopt;
        }
    }
    return digits ? std::optional(value) : std::nullopt;
}

// An ar member's header: a name, decimal fields, and "`\n" at its end.
void Member(const View& v, std::uint64_t at, Findings& f) {
    const Bytes d = v.Head;
    if (!Has(d, at, 60)) {
        f.Short();
        return;
    }
    std::uint64_t size = 0, i = 48;
    for (; i < 58 && d[at + i] >= '0' && d[at + i] <= '9'; ++i)
        size = size * 10 + (d[at + i] - '0');
    bool digits = i > 48;
    for (; i < 58; ++i)
        digits = digits && d[at + i] == ' ';
    if (!At(d, at + 58, "`\n") || !digits)
        f.Contradict("no member header at " + std::to_string(at));
    else if (at + 60 + size > v.FileSize)
        f.Cut("its first member runs past the end");
    else
        f.Agree("its first member header");
}

} // namespace

std::optional<Match> SevenZip(const View& v) {
    if (!At(v.Head, 0, "7z\xBC\xAF\x27\x1C"))
        return std::nullopt;
    Findings f;
    return f.Make("7-Zip archive", 48);
}

std::optional<Match> Rar(const View& v) {
    if (!At(v.Head, 0, "Rar!\x1A\x07"))
        return std::nullopt;
    Findings f;
    return f.Make("RAR archive", 48);
}

std::optional<Match> Tar(const View& v) {
    const Bytes d = v.Head;
    if (!At(d, 257, "ustar"))
        return std::nullopt;
    // The header's sum of bytes, its checksum field counted as spaces.
    Findings f;
    std::uint64_t sum = 0;
    for (std::uint64_t i = 0; i < 512 && Has(d, i, 1); ++i)
        sum += (i >= 148 && i < 156) ? ' ' : d[i];
    const auto checksum = Octal(d, 148, 8);
    const auto size = Octal(d, 124, 12);
    if (!Has(d, 0, 512))
        f.Short();
    else if (!checksum || *checksum != sum)
        f.Contradict("its header checksum does not agree");
    else if (size && 512 + (*size + 511) / 512 * 512 > v.FileSize)
        f.Cut("its first member runs past the end");
    else
        f.Agree("its header checksum agrees");
    return f.Make("tar archive", 40, 257);
}

std::optional<Match> Debian(const View& v) {
    if (!At(v.Head, 0, "!<arch>\ndebian-binary"))
        return std::nullopt;
    Findings f;
    Member(v, 8, f);
    return f.Make("Debian package", 8 * 21);
}

std::optional<Match> Ar(const View& v) {
    if (!At(v.Head, 0, "!<arch>\n"))
        return std::nullopt;
    Findings f;
    if (v.FileSize > 8)
        Member(v, 8, f);
    else
        f.Agree("an empty archive");
    return f.Make("ar archive", 64);
}

} // namespace varnholt::recover::kinds
