// Whether a copy's settings make sense before it starts: the refusals every
// front end that takes a password as text gives in the same words.
#pragma once

#include "format/Transforms.h"

#include <cstdint>
#include <optional>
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
// character the code page lacks is refused when enciphering, named with its
// code and the page; when deciphering it counts as '?' with a warning, as the
// window counted it, so a file the window made still deciphers.
SettingsCheck CheckSettings(Direction direction, Levels levels, std::u32string_view password,
                            int codePage, std::optional<std::uint8_t> givenShift = std::nullopt);

// "'Ж' (U+0416)"; a control character by its code alone.
std::string CharacterName(char32_t cp);

} // namespace varnholt
