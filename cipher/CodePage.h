// The password's 8-bit code page. The password sum is taken over these bytes,
// so the conversion is part of the enciphered format: a changed byte here
// would decipher old files with another shift.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace varnholt {

// The text, given as Unicode code points, in the Windows-1252 code page, one
// byte per character; a character the code page lacks becomes '?', as the
// original conversion gave it.
std::vector<std::uint8_t> ToWindows1252(std::u32string_view text);

} // namespace varnholt
