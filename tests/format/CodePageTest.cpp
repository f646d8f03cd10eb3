#include "format/CodePage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using varnholt::ToCodePage;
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
        EXPECT_EQ(ToCodePage(c.text, 1252), c.bytes) << c.name;
}

// Password to shift: the code points in the page, summed, modulo 255.
TEST(PasswordShift, SumsThePasswordInItsCodePage) {
    struct Case {
        std::u32string password;
        int page;
        int shift;
    } cases[] = {
        {U"", 1252, 0},
        {U"Varnholt", 1252, 846 % 255},
        // The same letter counts as another byte in another page, and a
        // character the page lacks as '?'.
        {U"a\u0416", 1251, (97 + 0xC6) % 255},
        {U"a\u0416", 1252, (97 + '?') % 255},
        {U"\u20AC\u00FF", 1252, (0x80 + 0xFF) % 255},
        // A sum of exactly 255 wraps to no shift at all.
        {U"\u00FF", 1252, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(varnholt::ShiftOfPassword(c.password, c.page), c.shift)
            << "page " << c.page << ", " << c.password.size() << " characters";
}

TEST(CodePages, ConvertCharactersThatDifferBetweenPages) {
    struct Case {
        int page;
        std::u32string text;
        Bytes bytes;
    } cases[] = {
        {1250, U"\u0151\u0160\u00E9", {0xF5, 0x8A, 0xE9}},
        {1251, U"\u0416\u0436\u20AC", {0xC6, 0xE6, 0x88}},
        {1253, U"\u03A9\u03B1", {0xD9, 0xE1}},
        {1254, U"\u011F\u0130", {0xF0, 0xDD}},
        {1255, U"\u05D0\u20AA", {0xE0, 0xA4}},
        {1256, U"\u0627\u06AF", {0xC7, 0x90}},
        {1257, U"\u0105\u00F6", {0xE0, 0xF6}},
        {1258, U"\u0103\u20AB", {0xE3, 0xFE}},
        {874, U"\u0E01\u0E3F", {0xA1, 0xDF}},
        // A character of another page, and the same letter in two pages.
        {1251, U"\u00E9", {'?'}},
        {1252, U"\u0416", {'?'}},
        // Unassigned bytes map from nothing: U+0000 stays a plain byte 0.
        {1251, std::u32string(U"\0a", 2), {0x00, 'a'}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(varnholt::ToCodePage(c.text, c.page), c.bytes) << c.page;
    EXPECT_TRUE(varnholt::IsKnownCodePage(1250));
    EXPECT_FALSE(varnholt::IsKnownCodePage(437));
    EXPECT_EQ(varnholt::ToCodePage(U"a\u00E9", 437), (Bytes{'a', '?'}));
}
