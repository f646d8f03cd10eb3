// Strict UTF-8, as the command line reads passwords and shows names.
#pragma once

#include <cstddef>
#include <string_view>

namespace varnholt {

// The character at text[i]: its length in bytes (1..4) with its code point in
// `cp`, or 0 where the bytes there are not valid UTF-8 (overlong forms,
// surrogates, code points past U+10FFFF, a cut-off sequence).
std::size_t DecodeUtf8At(std::string_view text, std::size_t i, char32_t& cp);

} // namespace varnholt
