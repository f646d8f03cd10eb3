#include "format/JobSettings.h"

#include "format/CodePage.h"

#include <cstdio>
#include <vector>

namespace varnholt {

namespace {

std::string Utf8Of(char32_t cp) {
    std::string s;
    const auto byte = [&s](char32_t value) { s += static_cast<char>(value); };
    if (cp < 0x80) {
        byte(cp);
    } else if (cp < 0x800) {
        byte(0xC0 | (cp >> 6));
        byte(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        byte(0xE0 | (cp >> 12));
        byte(0x80 | ((cp >> 6) & 0x3F));
        byte(0x80 | (cp & 0x3F));
    } else {
        byte(0xF0 | (cp >> 18));
        byte(0x80 | ((cp >> 12) & 0x3F));
        byte(0x80 | ((cp >> 6) & 0x3F));
        byte(0x80 | (cp & 0x3F));
    }
    return s;
}

} // namespace

std::string CharacterName(char32_t cp) {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cp));
    return cp >= 0xA0 ? "'" + Utf8Of(cp) + "' (" + code + ")" : code;
}

SettingsCheck CheckSettings(Direction direction, Levels levels, std::u32string_view password,
                            int codePage, bool shiftGiven) {
    SettingsCheck check;
    if (!levels.Level1 && !levels.Level2) {
        check.Refusal = "nothing to do: neither Level 1 nor Level 2 is on";
        return check;
    }
    if (!levels.Level2 || shiftGiven)
        return check;
    if (password.empty()) {
        check.Refusal = "empty password";
        return check;
    }
    const std::vector<std::uint8_t> bytes = ToCodePage(password, codePage);
    const std::string page = "windows-" + std::to_string(codePage);
    for (std::size_t i = 0; i < password.size(); ++i) {
        if (bytes[i] != '?' || password[i] == U'?')
            continue;
        const std::string what = "character " + CharacterName(password[i]) + " is not in " + page;
        if (direction == Direction::Encrypt) {
            check.Refusal = what;
            return check;
        }
        check.Warning += (check.Warning.empty() ? "" : "; ") + what;
    }
    if (!check.Warning.empty())
        check.Warning += "; taken as '?', as the window took it";
    return check;
}

} // namespace varnholt
