#include "format/JobSettings.h"

#include "format/CodePage.h"
#include "format/Utf8.h"

#include <cstdio>
#include <vector>

namespace varnholt {

std::string CharacterName(char32_t cp) {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cp));
    return cp >= 0xA0 ? "'" + EncodeUtf8(cp) + "' (" + code + ")" : code;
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
    // The password in its code page is a secret: cleared before it is freed.
    struct Wiped {
        std::vector<std::uint8_t> Bytes;
        ~Wiped() {
            volatile std::uint8_t* p = Bytes.data();
            for (std::size_t i = 0; i < Bytes.size(); ++i)
                p[i] = 0;
        }
    } wiped{ToCodePage(password, codePage)};
    const std::vector<std::uint8_t>& bytes = wiped.Bytes;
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
