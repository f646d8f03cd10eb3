// The password's 8-bit code page. The password sum is taken over these bytes,
// so the conversion is part of the enciphered format: a changed byte here
// would decipher old files with another shift.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace varnholt {

// The code page the window takes its passwords in, and varnholt-cli's default.
inline constexpr int WindowsWesternCodePage = 1252;

// The Windows 8-bit (ANSI) code pages a password may have been typed in,
// by number: 874 and 1250..1258.
std::span<const int> KnownCodePages();
bool IsKnownCodePage(int codePage);

// The text, given as Unicode code points, in the given code page, one byte per
// character; a character the code page lacks becomes '?', as the original
// conversion gave it. An unknown code page gives every non-ASCII character as
// '?'; check IsKnownCodePage first.
std::vector<std::uint8_t> ToCodePage(std::u32string_view text, int codePage);

// Password to shift, the one rule for every front end: the password's code
// points in the code page, their bytes summed, the sum's shift (0..254).
std::uint8_t ShiftOfPassword(std::u32string_view password, int codePage);

} // namespace varnholt
