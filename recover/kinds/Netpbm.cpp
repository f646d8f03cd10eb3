#include "recover/kinds/Read.h"

namespace varnholt::recover::kinds {

namespace {

bool IsSpace(std::uint8_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// One decimal field of the header after white space and comments; at moves
// past it. nullopt where the header holds no such number.
std::optional<std::uint64_t> Number(Bytes d, std::size_t& at) {
    for (;;) {
        if (at >= d.size())
            return std::nullopt;
        if (d[at] == '#') {
            while (at < d.size() && d[at] != '\n' && d[at] != '\r')
                ++at;
        } else if (IsSpace(d[at])) {
            ++at;
        } else {
            break;
        }
    }
    std::uint64_t n = 0;
    const std::size_t from = at;
    while (at < d.size() && d[at] >= '0' && d[at] <= '9' && at - from < 9)
        n = n * 10 + (d[at++] - '0');
    if (at == from || (at < d.size() && !IsSpace(d[at]) && d[at] != '#'))
        return std::nullopt;
    return n;
}

} // namespace

// A binary netpbm image (P4 bitmap, P5 grey map, P6 pixel map): two bytes of
// magic, the width, height and (but for P4) the largest value in decimal,
// one white space byte, then the raster, whose size the header fixes
// exactly: it must end where the file does (a file may hold several images;
// then its end says nothing and the check is left undone).
std::optional<Match> Netpbm(const View& v) {
    const Bytes d = v.Head;
    if (!Has(d, 0, 3) || d[0] != 'P' || d[1] < '4' || d[1] > '6' || !IsSpace(d[2]))
        return std::nullopt;
    const char kind = static_cast<char>(d[1]);
    std::size_t at = 2;
    const auto width = Number(d, at), height = Number(d, at);
    const auto maxval = kind == '4' ? std::optional<std::uint64_t>{1} : Number(d, at);
    Findings f;
    const std::string name = kind == '4'   ? "netpbm bitmap"
                             : kind == '5' ? "netpbm grey map"
                                           : "netpbm pixel map";
    // "P", one digit of three and one white space byte of six.
    const int bits = 8 + 6 + 5;
    if (at >= d.size()) {
        // The header goes on past the bytes at hand: a first look at a
        // file's start, which the whole sample then checks.
        f.Short();
        return f.Make(name, bits);
    }
    if (!width || !height || !maxval)
        return std::nullopt; // no header of this kind: the magic was chance
    if (*width == 0 || *height == 0 || *maxval == 0 || *maxval > 65535)
        return std::nullopt;
    const std::uint64_t start = at + 1; // the one white space byte that ends the header
    const std::uint64_t sample = *maxval < 256 ? 1 : 2;
    const std::uint64_t raster = kind == '4'   ? (*width + 7) / 8 * *height
                                 : kind == '5' ? *width * *height * sample
                                               : 3 * *width * *height * sample;
    // A largest value of 255 or 65535, one full byte or two, as nearly every
    // grey or pixel map has: three or five decimal digits the header fixes,
    // counted as 8 bits.
    const bool fullRange = kind != '4' && (*maxval == 255 || *maxval == 65535);
    f.Agree(std::to_string(*width) + "x" + std::to_string(*height), fullRange ? 8 : 0);
    if (start + raster > v.FileSize)
        f.Cut("its raster ends at " + std::to_string(start + raster));
    else if (start + raster == v.FileSize)
        // The size of the file fixed by three decimal fields: counted as 16 bits.
        f.Agree("its raster ends with the file", 16);
    else
        f.Short(); // more after the raster: perhaps another image
    f.Payload(start, start + raster);
    return f.Make(name, bits);
}

} // namespace varnholt::recover::kinds
