#include "format/CodePage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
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

TEST(CodePages, FollowTheLanguageOfTheLocale) {
    const struct {
        const char* locale;
        int page;
    } cases[] = {
        {"ru_RU.UTF-8", 1251},
        {"uk_UA.UTF-8", 1251},
        {"pl_PL.UTF-8", 1250},
        {"cs_CZ", 1250},
        {"el_GR.UTF-8", 1253},
        {"tr_TR.UTF-8", 1254},
        {"he_IL.UTF-8", 1255},
        {"ar_EG.UTF-8", 1256},
        {"lt_LT.UTF-8", 1257},
        {"vi_VN", 1258},
        {"th_TH.UTF-8", 874},
        {"de_DE.UTF-8", 1252},
        {"en_US.UTF-8", 1252},
        {"C", 1252},
        {"C.UTF-8", 1252},
        {"POSIX", 1252},
        {"", 1252},
        // A bare language, the script modifier and capitals as people write them.
        {"ru", 1251},
        {"sr_RS.UTF-8", 1251},
        {"sr_RS@latin", 1250},
        {"uz_UZ.UTF-8@cyrillic", 1251},
        {"PL_pl.utf8", 1250},
        // Only the language counts: "ruX" is no Russian.
        {"rux_RU", 1252},
    };
    for (const auto& c : cases)
        EXPECT_EQ(varnholt::CodePageForLocale(c.locale), c.page) << '"' << c.locale << '"';
}

// A browser gives a language tag, not a locale name: the same language,
// script and region decide the same code page.
TEST(CodePages, ABrowsersLanguageTagByTheLocalesRule) {
    const struct {
        const char* tag;
        const char* locale;
        int page;
    } cases[] = {
        {"ru-RU", "ru_RU", 1251},
        {"ru", "ru", 1251},
        {"pt", "pt", 1252},
        {"", "", 1252},
        {"en-US", "en_US", 1252},
        {"de-CH-1996", "de_CH", 1252},
        {"sr", "sr", 1251},
        {"sr-Cyrl-RS", "sr_RS@cyrillic", 1251},
        {"sr-Latn-RS", "sr_RS@latin", 1250},
        {"sr-Latn", "sr@latin", 1250},
        {"SR-LATN-rs", "sr_RS@latin", 1250},
        {"az-Latn-AZ", "az_AZ@latin", 1254},
        {"az-Cyrl", "az@cyrillic", 1251},
        {"uz-Cyrl-UZ", "uz_UZ@cyrillic", 1251},
        {"zh-Hant-TW", "zh_TW", 1252},
        {"es-419", "es_419", 1252},
        {"el", "el", 1253},
        {"he-IL", "he_IL", 1255},
        {"th-TH-u-nu-thai", "th_TH", 874},
        // An extension's "latn" is a numbering system, not the script.
        {"sr-RS-u-nu-latn", "sr_RS", 1251},
        {"zh-yue-HK", "zh_HK", 1252},
        {"uk_UA", "uk_UA", 1251},
        // Not a language: private use, a grandfathered tag, nonsense.
        {"x-klingon", "", 1252},
        {"i-klingon", "", 1252},
        {"-", "", 1252},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(varnholt::LocaleOfLanguageTag(c.tag), c.locale) << '"' << c.tag << '"';
        EXPECT_EQ(varnholt::CodePageForLanguageTag(c.tag), c.page) << '"' << c.tag << '"';
    }
}

TEST(CodePages, TheEnvironmentNamesTheLocaleAsForCharacters) {
    // LC_ALL, else LC_CTYPE, else LANG; empty counts as unset.
    const struct {
        const char* all;
        const char* ctype;
        const char* lang;
        int page;
    } cases[] = {
        {nullptr, nullptr, nullptr, 1252},
        {nullptr, nullptr, "ru_RU.UTF-8", 1251},
        {nullptr, "el_GR.UTF-8", "ru_RU.UTF-8", 1253},
        {"pl_PL.UTF-8", "el_GR.UTF-8", "ru_RU.UTF-8", 1250},
        {"", "", "th_TH.UTF-8", 874},
        {"C", nullptr, "ru_RU.UTF-8", 1252},
    };
    const char* const names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
    std::string saved[3];
    bool had[3];
    for (int i = 0; i < 3; ++i) {
        const char* value = std::getenv(names[i]);
        had[i] = value != nullptr;
        saved[i] = had[i] ? value : "";
    }
    for (const auto& c : cases) {
        const char* values[] = {c.all, c.ctype, c.lang};
        for (int i = 0; i < 3; ++i) {
            if (values[i])
                ::setenv(names[i], values[i], 1);
            else
                ::unsetenv(names[i]);
        }
        EXPECT_EQ(varnholt::CodePageOfEnvironment(), c.page)
            << (c.all ? c.all : "-") << ' ' << (c.ctype ? c.ctype : "-") << ' '
            << (c.lang ? c.lang : "-");
    }
    for (int i = 0; i < 3; ++i) {
        if (had[i])
            ::setenv(names[i], saved[i].c_str(), 1);
        else
            ::unsetenv(names[i]);
    }
}
