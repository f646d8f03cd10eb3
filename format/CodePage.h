// The password's 8-bit code page. The password sum is taken over these bytes,
// so the conversion is part of the enciphered format: a changed byte here
// would decipher old files with another shift.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace varnholt {

// The Western European code page: that of every language without one of its
// own, and of the C and POSIX locales.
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

// The ANSI code page the original platform gave a user by the language of
// their locale, from a locale name such as "ru_RU.UTF-8" or "sr_RS@latin":
// Cyrillic languages 1251, Central European 1250, Greek 1253, Turkish 1254,
// Hebrew 1255, Arabic 1256, Baltic 1257, Vietnamese 1258, Thai 874, every
// other language 1252. An empty name, "C" and "POSIX" give 1252. The window
// takes its passwords in it, and it is varnholt-cli's default.
int CodePageForLocale(std::string_view locale);

// A browser's language tag (BCP 47: "sr-Latn-RS", "zh-Hant-TW", "pt") as the
// locale name CodePageForLocale reads ("sr_RS@latin"): the language, the
// region, and the script where it decides the code page (Latin, Cyrillic).
// Extensions and private use ("-u-nu-latn", "-x-...") are not the language's.
std::string LocaleOfLanguageTag(std::string_view tag);

// The code page of a browser's language tag, by CodePageForLocale's rule.
int CodePageForLanguageTag(std::string_view tag);

// The code page for the locale the environment sets for characters: LC_ALL,
// else LC_CTYPE, else LANG, an empty variable counting as unset.
int CodePageOfEnvironment();

} // namespace varnholt
