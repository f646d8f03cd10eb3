#include "format/CodePage.h"

#include "format/Transforms.h"

#include <algorithm>
#include <array>

namespace varnholt {

namespace {

struct CodePageTable {
    int Number;
    std::array<char32_t, 128> High; // code points of bytes 0x80..0xFF, 0 = unassigned
};

constexpr CodePageTable Tables[] = {
#include "format/CodePageTables.inc"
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

std::uint8_t ShiftOfPassword(std::u32string_view password, int codePage) {
    return ShiftOf(ComputePasswordSum(ToCodePage(password, codePage)));
}

} // namespace varnholt
