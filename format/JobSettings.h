// Whether a copy's settings make sense before it starts: the refusals every
// front end that takes a password as text gives in the same words.
#pragma once

#include "format/Transforms.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace varnholt {

struct SettingsCheck {
    std::string Refusal;      // why the copy must not run, or ""
    std::string Warning;      // what the user should hear while it runs, or ""
    bool NothingToDo = false; // refused because the copy would equal its source
};

// No level on: nothing to do; nor with Level 2 alone and a shift of 0 (the
// shift given as a number, givenShift, or the password's). Level 2 with an
// empty password: refused (a shift given as a number needs no password). A
// character the code page lacks is refused when enciphering, named by its
// position (see MissingCharacters); when deciphering it counts as '?' with a
// warning, as the window counted it, so a file the window made still deciphers.
SettingsCheck CheckSettings(Direction direction, Levels levels, std::u32string_view password,
                            int codePage, std::optional<std::uint8_t> givenShift = std::nullopt);

// The shift a copy uses: none without Level 2, else the shift given as a
// number or the password's in the code page.
std::uint8_t JobShift(Levels levels, std::u32string_view password, int codePage,
                      std::optional<std::uint8_t> givenShift = std::nullopt);

// Whether a finished copy is whole: an enciphered file has its plain file's
// exact length, so a copy that read or wrote other than the source's size
// (the source changed under it) is no copy.
bool CopyComplete(std::uint64_t sourceSize, std::uint64_t read, std::uint64_t written);

// The refusal of the password's characters a code page lacks, given their
// positions (1 for the first): by position and never by the character,
// which would show the secret. "the password's 1st and 3rd characters are
// not in windows-1252"; "" for none.
std::string MissingCharacters(std::span<const std::size_t> positions, int codePage);

// 1st, 2nd, 3rd, 4th, 11th, 12th, 13th, 21st, 101st, 111th...
std::string Ordinal(std::size_t n);

} // namespace varnholt
