#include "format/JobSettings.h"

#include "format/CodePage.h"
#include "format/Wipe.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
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
        {"a shift of 0 alone", Direction::Encrypt, two, U"", 1252, 0,
         "nothing to do: Level 2's shift is 0 and Level 1 is off", ""},
        {"a shift of 0 alone, deciphering", Direction::Decrypt, two, U"", 1252, 0,
         "nothing to do: Level 2's shift is 0 and Level 1 is off", ""},
        {"a shift of 0 beside Level 1", Direction::Encrypt, both, U"", 1252, 0, "", ""},
        {"a password whose shift is 0", Direction::Decrypt, two, std::u32string(255, U'a'), 1252,
         std::nullopt, "nothing to do: Level 2's shift is 0 and Level 1 is off", ""},
        {"a password whose shift is 0, beside Level 1", Direction::Encrypt, both,
         std::u32string(255, U'a'), 1252, std::nullopt, "", ""},
        {"Cyrillic under 1251", Direction::Encrypt, two, U"Жук", 1251, std::nullopt, "", ""},
        {"a typed '?' is a character", Direction::Encrypt, two, U"a?b", 1252, std::nullopt, "", ""},
        {"the first missing character, enciphering", Direction::Encrypt, two, U"aЖук", 1252,
         std::nullopt, "character 'Ж' (U+0416) is not in windows-1252", ""},
        {"a control character by its code", Direction::Encrypt, two, U"a\u0081", 1252, std::nullopt,
         "character U+0081 is not in windows-1252", ""},
        {"outside the basic plane", Direction::Encrypt, two, U"\U0001F600", 1251, std::nullopt,
         "character '\U0001F600' (U+1F600) is not in windows-1251", ""},
        {"every missing character, deciphering", Direction::Decrypt, both, U"Grüße Жу", 1251,
         std::nullopt, "",
         "character 'ü' (U+00FC) is not in windows-1251; character 'ß' (U+00DF) is not in "
         "windows-1251; taken as '?', as the window took it"},
    };
    for (const Case& c : cases) {
        const auto check =
            CheckSettings(c.direction, c.levels, c.password, c.codePage, c.givenShift);
        EXPECT_EQ(check.Refusal, c.refusal) << c.name;
        EXPECT_EQ(check.Warning, c.warning) << c.name;
        EXPECT_EQ(check.NothingToDo, check.Refusal.starts_with("nothing to do")) << c.name;
    }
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
