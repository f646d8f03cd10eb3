#include "CodePage.h"

#include <algorithm>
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

namespace {

struct CodePageTable {
    int Number;
    std::array<char32_t, 128> High; // code points of bytes 0x80..0xFF, 0 = unassigned
};

constexpr CodePageTable Tables[] = {
#include "CodePageTables.inc"
};

constexpr std::array<int, std::size(Tables)> Numbers = [] {
    std::array<int, std::size(Tables)> numbers{};
    for (std::size_t i = 0; i < numbers.size(); ++i)
        numbers[i] = Tables[i].Number;
    return numbers;
}();

const CodePageTable* FindTable(int codePage) {
    for (const CodePageTable& table : Tables)
        if (table.Number == codePage)
            return &table;
    return nullptr;
}

} // namespace

std::span<const int> KnownCodePages() {
    return Numbers;
}

bool IsKnownCodePage(int codePage) {
    return FindTable(codePage) != nullptr;
}

std::vector<std::uint8_t> ToCodePage(std::u32string_view text, int codePage) {
    const CodePageTable* table = FindTable(codePage);
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size());
    for (const char32_t c : text) {
        std::uint8_t byte = '?';
        if (c < 0x80) {
            byte = static_cast<std::uint8_t>(c);
        } else if (table != nullptr && c != 0) {
            const auto it = std::find(table->High.begin(), table->High.end(), c);
            if (it != table->High.end())
                byte = static_cast<std::uint8_t>(0x80 + (it - table->High.begin()));
        }
        bytes.push_back(byte);
    }
    return bytes;
}

} // namespace varnholt
