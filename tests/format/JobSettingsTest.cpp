#include "format/JobSettings.h"

#include <gtest/gtest.h>

#include <string>

using varnholt::CheckSettings;
using varnholt::Direction;
using varnholt::Levels;

// Every refusal and warning the front ends show, in their words.
TEST(CheckSettings, RefusesAndWarnsLikeTheCommandLine) {
    const Levels none{false, false}, one{true, false}, two{false, true}, both{true, true};
    struct Case {
        const char* name;
        Direction direction;
        Levels levels;
        std::u32string password;
        int codePage;
        bool shiftGiven;
        std::string refusal;
        std::string warning;
    } cases[] = {
        {"no level", Direction::Encrypt, none, U"x", 1252, false,
         "nothing to do: neither Level 1 nor Level 2 is on", ""},
        {"no level, deciphering", Direction::Decrypt, none, U"", 1252, true,
         "nothing to do: neither Level 1 nor Level 2 is on", ""},
        {"Level 1 needs no password", Direction::Encrypt, one, U"", 1252, false, "", ""},
        {"empty password", Direction::Encrypt, both, U"", 1252, false, "empty password", ""},
        {"empty password, deciphering", Direction::Decrypt, two, U"", 1251, false, "empty password",
         ""},
        {"a shift needs no password", Direction::Decrypt, two, U"", 1252, true, "", ""},
        {"Cyrillic under 1251", Direction::Encrypt, two, U"Жук", 1251, false, "", ""},
        {"a typed '?' is a character", Direction::Encrypt, two, U"a?b", 1252, false, "", ""},
        {"the first missing character, enciphering", Direction::Encrypt, two, U"aЖук", 1252, false,
         "character 'Ж' (U+0416) is not in windows-1252", ""},
        {"a control character by its code", Direction::Encrypt, two, U"a\u0081", 1252, false,
         "character U+0081 is not in windows-1252", ""},
        {"outside the basic plane", Direction::Encrypt, two, U"\U0001F600", 1251, false,
         "character '\U0001F600' (U+1F600) is not in windows-1251", ""},
        {"every missing character, deciphering", Direction::Decrypt, both, U"Grüße Жу", 1251, false,
         "",
         "character 'ü' (U+00FC) is not in windows-1251; character 'ß' (U+00DF) is not in "
         "windows-1251; taken as '?', as the window took it"},
    };
    for (const Case& c : cases) {
        const auto check =
            CheckSettings(c.direction, c.levels, c.password, c.codePage, c.shiftGiven);
        EXPECT_EQ(check.Refusal, c.refusal) << c.name;
        EXPECT_EQ(check.Warning, c.warning) << c.name;
    }
}
