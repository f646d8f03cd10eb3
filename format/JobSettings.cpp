#include "format/JobSettings.h"

#include "format/CodePage.h"
#include "format/Utf8.h"
#include "format/Wipe.h"

#include <cstdio>
#include <vector>

namespace varnholt {

namespace {

const char* const ShiftZeroText = "nothing to do: Level 2's shift is 0 and Level 1 is off";

} // namespace

std::string CharacterName(char32_t cp) {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cp));
    return cp >= 0xA0 ? "'" + EncodeUtf8(cp) + "' (" + code + ")" : code;
}

SettingsCheck CheckSettings(Direction direction, Levels levels, std::u32string_view password,
                            int codePage, std::optional<std::uint8_t> givenShift) {
    SettingsCheck check;
    if (!levels.Level1 && !levels.Level2) {
        check.Refusal = "nothing to do: neither Level 1 nor Level 2 is on";
        check.NothingToDo = true;
        return check;
    }
    if (!levels.Level2)
        return check;
    // A shift of 0 changes no byte: alone it is no level at all.
    if (givenShift) {
        if (*givenShift == 0 && !levels.Level1) {
            check.Refusal = ShiftZeroText;
            check.NothingToDo = true;
        }
        return check;
    }
    if (password.empty()) {
        check.Refusal = "empty password";
        return check;
    }
    // The password in its code page is a secret: cleared before it is freed.
    std::vector<std::uint8_t> bytes = ToCodePage(password, codePage);
    const Wiped wipe(bytes);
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
    if (!levels.Level1 && ShiftOfPassword(password, codePage) == 0) {
        check.Refusal = ShiftZeroText;
        check.Warning.clear();
        check.NothingToDo = true;
    }
    return check;
}

} // namespace varnholt
