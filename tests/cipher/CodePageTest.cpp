#include "CodePage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using varnholt::ToWindows1252;
using Bytes = std::vector<std::uint8_t>;

struct CodePageCase {
    const char* name;
    std::u32string text;
    Bytes bytes;
};

TEST(Windows1252, ConvertsEachCharacterToOneByte) {
    const CodePageCase cases[] = {
        {"empty", U"", {}},
        {"ascii", U"Ab1 ~", {'A', 'b', '1', ' ', '~'}},
        {"latin-1 range", U"\u00E9\u00A0\u00FF", {0xE9, 0xA0, 0xFF}},
        {"the 0x80 row", U"\u20AC\u201A\u0178\u2122", {0x80, 0x82, 0x9F, 0x99}},
        // Characters the code page lacks count as '?', one per character, also
        // outside the basic plane and for the C1 controls the code page reuses.
        {"unmappable", U"\u0100\u0436\U0001F600", {'?', '?', '?'}},
        {"c1 control", U"\u0081", {'?'}},
    };
    for (const CodePageCase& c : cases)
        EXPECT_EQ(ToWindows1252(c.text), c.bytes) << c.name;
}
