#include "CodePage.h"

#include <array>

namespace varnholt {

std::vector<std::uint8_t> ToWindows1252(std::u32string_view text) {
    // Code points of the bytes 0x80..0x9F; 0 marks the five unassigned ones.
    static constexpr std::array<char32_t, 32> High = {
        0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size());
    for (const char32_t c : text) {
        std::uint8_t byte = '?';
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            byte = static_cast<std::uint8_t>(c);
        } else {
            for (std::size_t i = 0; i < High.size(); ++i) {
                if (High[i] != 0 && High[i] == c) {
                    byte = static_cast<std::uint8_t>(0x80 + i);
                    break;
                }
            }
        }
        bytes.push_back(byte);
    }
    return bytes;
}

} // namespace varnholt
