#include "format/JobSettings.h"

#include "format/CodePage.h"
#include "format/Wipe.h"

#include <algorithm>
#include <vector>

namespace varnholt {

namespace {

// Positions past this many are counted, not listed: the line stays readable
// for a long password in another script.
constexpr std::size_t ListedPositions = 8;

const char* const ShiftZeroText = "nothing to do: Level 2's shift is 0 and Level 1 is off";

} // namespace

std::string Ordinal(std::size_t n) {
    const std::size_t tens = n % 100;
    const char* suffix = "th";
    if (tens < 11 || tens > 13) {
        if (n % 10 == 1)
            suffix = "st";
        else if (n % 10 == 2)
            suffix = "nd";
        else if (n % 10 == 3)
            suffix = "rd";
    }
    return std::to_string(n) + suffix;
}

std::string MissingCharacters(std::span<const std::size_t> positions, int codePage) {
    if (positions.empty())
        return "";
    std::string what = "the password's ";
    const std::size_t listed = std::min(positions.size(), ListedPositions);
    for (std::size_t i = 0; i < listed; ++i) {
        if (i > 0)
            what += i + 1 == listed && listed == positions.size() ? " and " : ", ";
        what += Ordinal(positions[i]);
    }
    if (listed < positions.size())
        what += " and " + std::to_string(positions.size() - listed) + " more";
    what += positions.size() == 1 ? " character is" : " characters are";
    return what + " not in windows-" + std::to_string(codePage);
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
    std::vector<std::size_t> missing;
    for (std::size_t i = 0; i < password.size(); ++i)
        if (bytes[i] == '?' && password[i] != U'?')
            missing.push_back(i + 1);
    if (!missing.empty()) {
        const std::string what = MissingCharacters(missing, codePage);
        if (direction == Direction::Encrypt) {
            check.Refusal = what;
            return check;
        }
        check.Warning = what + "; taken as '?', as Varnholt's window took it";
    }
    if (!levels.Level1 && ShiftOfPassword(password, codePage) == 0) {
        check.Refusal = ShiftZeroText;
        check.Warning.clear();
        check.NothingToDo = true;
    }
    return check;
}

std::uint8_t JobShift(Levels levels, std::u32string_view password, int codePage,
                      std::optional<std::uint8_t> givenShift) {
    if (!levels.Level2)
        return 0;
    return givenShift ? *givenShift : ShiftOfPassword(password, codePage);
}

bool CopyComplete(std::uint64_t sourceSize, std::uint64_t read, std::uint64_t written) {
    return read == sourceSize && written == sourceSize;
}

} // namespace varnholt
