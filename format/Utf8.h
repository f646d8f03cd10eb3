// Strict UTF-8, as the command line reads passwords and shows names.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace varnholt {

// The character at text[i]: its length in bytes (1..4) with its code point in
// `cp`, or 0 where the bytes there are not valid UTF-8 (overlong forms,
// surrogates, code points past U+10FFFF, a cut-off sequence). Inline, as
// recover's scan of a sample's every character beyond ASCII calls it.
inline std::size_t DecodeUtf8At(std::string_view text, std::size_t i, char32_t& cp) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length;
    if (lead < 0x80) {
        cp = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        cp = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        cp = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        cp = lead & 0x07u;
    } else {
        return 0;
    }
    if (i + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (byte(i + k) & 0x3Fu);
    }
    const bool shortest = length == 2 || (length == 3 && cp >= 0x800) ||
                          (length == 4 && cp >= 0x10000 && cp <= 0x10FFFF);
    if (!shortest || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return length;
}

// A code point as UTF-8 (cp must be a Unicode scalar value).
std::string EncodeUtf8(char32_t cp);

} // namespace varnholt
