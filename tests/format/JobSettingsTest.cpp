#include "format/JobSettings.h"

#include "format/Utf8.h"
#include "format/Wipe.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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
        std::optional<std::uint8_t> givenShift;
        std::string refusal;
        std::string warning;
    } cases[] = {
        {"no level", Direction::Encrypt, none, U"x", 1252, std::nullopt,
         "nothing to do: neither Level 1 nor Level 2 is on", ""},
        {"no level, deciphering", Direction::Decrypt, none, U"", 1252, 7,
         "nothing to do: neither Level 1 nor Level 2 is on", ""},
        {"Level 1 needs no password", Direction::Encrypt, one, U"", 1252, std::nullopt, "", ""},
        {"empty password", Direction::Encrypt, both, U"", 1252, std::nullopt, "empty password", ""},
        {"empty password, deciphering", Direction::Decrypt, two, U"", 1251, std::nullopt,
         "empty password", ""},
        {"a shift needs no password", Direction::Decrypt, two, U"", 1252, 7, "", ""},
        {"Cyrillic under 1251", Direction::Encrypt, two, U"Жук", 1251, std::nullopt, "", ""},
        {"a typed '?' is a character", Direction::Encrypt, two, U"a?b", 1252, std::nullopt, "", ""},
        {"one missing character, enciphering", Direction::Encrypt, two, U"aЖ", 1252, std::nullopt,
         "the password's 2nd character is not in windows-1252", ""},
        {"every missing character, enciphering", Direction::Encrypt, two, U"aЖук", 1252,
         std::nullopt, "the password's 2nd, 3rd and 4th characters are not in windows-1252", ""},
        {"a control character the page reuses", Direction::Encrypt, two, U"a\u0081", 1252,
         std::nullopt, "the password's 2nd character is not in windows-1252", ""},
        {"outside the basic plane: one character", Direction::Encrypt, two, U"x\U0001F600y", 1251,
         std::nullopt, "the password's 2nd character is not in windows-1251", ""},
        {"every missing character, deciphering", Direction::Decrypt, both, U"Grüße Жу", 1251,
         std::nullopt, "",
         "the password's 3rd and 4th characters are not in windows-1251; taken as '?', as "
         "Varnholt's window took it"},
        {"a shift of 0 alone", Direction::Encrypt, two, U"", 1252, 0,
         "nothing to do: Level 2's shift is 0 and Level 1 is off", ""},
        {"a shift of 0 alone, deciphering", Direction::Decrypt, two, U"", 1252, 0,
         "nothing to do: Level 2's shift is 0 and Level 1 is off", ""},
        {"a shift of 0 beside Level 1", Direction::Encrypt, both, U"", 1252, 0, "", ""},
        {"a password whose shift is 0", Direction::Decrypt, two, std::u32string(255, U'a'), 1252,
         std::nullopt, "nothing to do: Level 2's shift is 0 and Level 1 is off", ""},
        {"a password whose shift is 0, beside Level 1", Direction::Encrypt, both,
         std::u32string(255, U'a'), 1252, std::nullopt, "", ""},
    };
    for (const Case& c : cases) {
        const auto check =
            CheckSettings(c.direction, c.levels, c.password, c.codePage, c.givenShift);
        EXPECT_EQ(check.Refusal, c.refusal) << c.name;
        EXPECT_EQ(check.Warning, c.warning) << c.name;
        EXPECT_EQ(check.NothingToDo, check.Refusal.starts_with("nothing to do")) << c.name;
    }
}

// The refusal names positions, never the characters, whatever the password.
TEST(CheckSettings, NeverShowsThePasswordsCharacters) {
    for (const std::u32string password : {U"Жук", U"ü", U"\U0001F600Ж", U"aЖ?é"}) {
        for (const Direction direction : {Direction::Encrypt, Direction::Decrypt}) {
            const auto check = CheckSettings(direction, {false, true}, password, 1253);
            const std::string text = check.Refusal + check.Warning;
            EXPECT_FALSE(text.empty());
            for (const char32_t c : password) {
                if (c >= 0x80) {
                    EXPECT_EQ(text.find(varnholt::EncodeUtf8(c)), std::string::npos) << text;
                }
            }
            EXPECT_EQ(text.find("U+"), std::string::npos) << text;
        }
    }
}

TEST(MissingCharacters, ListsPositionsInWords) {
    struct Case {
        std::vector<std::size_t> positions;
        int codePage;
        std::string text;
    } cases[] = {
        {{}, 1252, ""},
        {{1}, 1252, "the password's 1st character is not in windows-1252"},
        {{1, 3}, 1252, "the password's 1st and 3rd characters are not in windows-1252"},
        {{2, 4, 11, 12},
         1251,
         "the password's 2nd, 4th, 11th and 12th characters are not in windows-1251"},
        {{13, 21, 22, 23, 101, 102, 111, 112},
         874,
         "the password's 13th, 21st, 22nd, 23rd, 101st, 102nd, 111th and 112th characters are "
         "not in windows-874"},
        // A long password in another script: the first few, then a count.
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 1013},
         1252,
         "the password's 1st, 2nd, 3rd, 4th, 5th, 6th, 7th, 8th and 3 more characters are not in "
         "windows-1252"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(varnholt::MissingCharacters(c.positions, c.codePage), c.text) << c.text;
}

TEST(Ordinal, TakesTheSuffixOfItsLastWord) {
    const std::pair<std::size_t, const char*> cases[] = {
        {1, "1st"},     {2, "2nd"},     {3, "3rd"},     {4, "4th"},       {10, "10th"},
        {11, "11th"},   {12, "12th"},   {13, "13th"},   {14, "14th"},     {21, "21st"},
        {22, "22nd"},   {23, "23rd"},   {100, "100th"}, {101, "101st"},   {111, "111th"},
        {112, "112th"}, {113, "113th"}, {121, "121st"}, {1002, "1002nd"}, {1011, "1011th"},
    };
    for (const auto& [n, text] : cases)
        EXPECT_EQ(varnholt::Ordinal(n), text);
}

TEST(Wiped, ClearsTheBufferItWatches) {
    std::vector<std::uint8_t> secret{1, 2, 3, 4};
    const std::uint8_t* bytes = secret.data();
    { const varnholt::Wiped wipe(secret); }
    EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + 4), std::vector<std::uint8_t>(4, 0));
    std::u32string text = U"Жук";
    { const varnholt::Wiped wipe(text); }
    EXPECT_EQ(text, std::u32string(3, U'\0'));
}
