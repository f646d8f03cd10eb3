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
    for (; i < 58 && d[Index(at + i)] >= '0' && d[Index(at + i)] <= '9'; ++i)
        size = size * 10 + (d[Index(at + i)] - '0');
    bool digits = i > 48;
    for (; i < 58; ++i)
        digits = digits && d[Index(at + i)] == ' ';
    if (!At(d, at + 58, "`\n") || !digits)
        f.Contradict("no member header at " + std::to_string(at));
    else if (at + 60 + size > v.FileSize)
        f.Cut("its first member runs past the end");
    else
        f.Agree("its first member header");
}

// A RAR 5 variable-length integer: 7 bits a byte, low bits first.
std::optional<std::uint64_t> Vint(Bytes d, std::uint64_t& at) {
    std::uint64_t value = 0;
    for (int shift = 0; shift < 64 && Has(d, at, 1); shift += 7) {
        const std::uint8_t b = d[Index(at++)];
        value |= std::uint64_t{b & 0x7Fu} << shift;
        if (!(b & 0x80))
            return value;
    }
    return std::nullopt;
}

} // namespace

bool SevenZip(const View& v, Findings& f) {
    const Bytes d = v.Head;
    // The start header, guarded by its CRC, says where the next header lies:
    // at the file's end.
    if (!Has(d, 0, 32)) {
        f.Short();
        return true;
    }
    const std::uint64_t offset = Le64(d, 12), size = Le64(d, 20);
    if (d[6] != 0 || Crc32(d.subspan(12, 20)) != Le32(d, 8))
        f.Contradict("its start header's CRC does not agree");
    else if (offset > v.FileSize || size > v.FileSize || 32 + offset + size > v.FileSize)
        f.Cut("its next header lies past the end");
    else if (32 + offset + size < v.FileSize)
        f.Contradict("its next header ends before the file does");
    else
        f.Agree("its start header's CRC agrees and its next header ends the file");
    return true;
}

bool Rar(const View& v, Findings& f) {
    const Bytes d = v.Head;
    // The main archive header after the marker, and its CRC: the low half
    // of a CRC-32 in RAR 4, a whole one over a sized header in RAR 5.
    if (At(d, 6, "\0"sv)) {
        const std::uint64_t size = Le16(d, 12);
        if (!Has(d, 7, 7)) {
            f.Short();
        } else if (d[9] != 0x73 || size < 13) {
            f.Contradict("no main header after the marker");
        } else if (!Has(d, 7, size)) {
            f.Short();
        } else if ((Crc32(d.subspan(9, static_cast<std::size_t>(size - 2))) & 0xFFFF) !=
                   Le16(d, 7)) {
            f.Contradict("its main header's CRC does not agree");
        } else {
            f.Agree("its main header's CRC agrees");
        }
    } else if (At(d, 6, "\x01\0"sv)) {
        std::uint64_t at = 12;
        const auto size = Vint(d, at);
        const std::uint64_t start = at;
        const auto type = Vint(d, at);
        if (!size || !type) {
            f.Short();
        } else if (*type != 1 || *size == 0 || *size > 0x200000) {
            f.Contradict("no main header after the marker");
        } else if (!Has(d, 12, start - 12 + *size)) {
            f.Short();
        } else if (Crc32(d.subspan(12, static_cast<std::size_t>(start - 12 + *size))) !=
                   Le32(d, 8)) {
            f.Contradict("its main header's CRC does not agree");
        } else {
            f.Agree("its main header's CRC agrees");
        }
    } else {
        f.Contradict("an unknown version");
    }
    return true;
}

bool Tar(const View& v, Findings& f) {
    const Bytes d = v.Head;
    // The header's sum of bytes, its checksum field counted as spaces.
    std::uint64_t sum = 0;
    for (std::uint64_t i = 0; i < 512 && Has(d, i, 1); ++i)
        sum += (i >= 148 && i < 156) ? ' ' : d[Index(i)];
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
    return true;
}

bool Debian(const View& v, Findings& f) {
    Member(v, 8, f);
    if (!f.Contradicted() && Has(v.Head, 68, 4) && !At(v.Head, 68, "2.0\n"))
        f.Contradict("no format version 2.0 in debian-binary");
    return true;
}

bool Ar(const View& v, Findings& f) {
    if (v.FileSize > 8)
        Member(v, 8, f);
    else
        f.Agree("an empty archive");
    return true;
}

} // namespace varnholt::recover::kinds
