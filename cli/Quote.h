// Names as the shell reads them back: in messages, so a name with spaces or
// control characters is clear and cannot play tricks on the terminal, and in
// commands printed for pasting.
#pragma once

#include <string>
#include <string_view>

namespace varnholt::cli {

// The name unchanged when the shell would read it so; otherwise in single
// quotes, with ' as '\'' and every control character, line or paragraph
// separator, format character (U+200E, U+202E, U+FEFF, ...) and byte that is
// not UTF-8 as $'\ooo' (or $'\n', $'\t'), as coreutils quotes file names.
std::string ShellQuote(std::string_view name);

} // namespace varnholt::cli
