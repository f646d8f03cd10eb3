// Where Level 2's shift comes from: a password (from a file, standard input or
// the terminal) in an 8-bit code page, or the shift itself.
#pragma once

#include "format/CodePage.h"
#include "format/Transforms.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace varnholt::cli {

struct PasswordChoice {
    std::optional<std::string> File; // --password-file
    bool Stdin = false;              // --password-stdin
    std::optional<int> Shift;        // --shift
    // --codepage; by default the one the locale's language had on the
    // original platform, as the window takes it.
    int CodePage = varnholt::CodePageOfEnvironment();
};

// The code page for a name such as "windows-1251", "cp1251" or "1251";
// nothing when it is not one of the known pages.
std::optional<int> ParseCodePage(std::string_view name);
// "windows-874, windows-1250, ..." for messages and help.
std::string CodePageNames();

// The shift for Level 2. Asks on the terminal (twice when enciphering) when
// no other source is given, and so on standard input when --password-stdin
// finds a terminal there. The password must be UTF-8 text (at the
// terminal: text in the terminal's character set) and not empty. A character
// the code page lacks is refused when enciphering; when deciphering it
// counts as '?', as the window counted it, with a warning on stderr. The
// password's buffers are wiped after use and the process is not dumpable
// while it is held. A password whose shift is 0 is refused with Level 1 off
// (levels: the copy's). Throws UsageError or FileError.
std::uint8_t ObtainShift(const PasswordChoice& choice, Direction direction, Levels levels);

} // namespace varnholt::cli
