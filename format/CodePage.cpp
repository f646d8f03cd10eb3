#include "format/CodePage.h"

#include "format/Transforms.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

namespace varnholt {

namespace {

struct CodePageTable {
    int Number;
    std::array<char32_t, 128> High; // code points of bytes 0x80..0xFF, 0 = unassigned
};

constexpr CodePageTable Tables[] = {
#include "format/CodePageTables.inc"
};

constexpr std::array<int, std::size(Tables)> Numbers = [] {
    std::array<int, std::size(Tables)> numbers{};
    for (std::size_t i = 0; i < numbers.size(); ++i)
        numbers[i] = Tables[i].Number;
    return numbers;
}();

const CodePageTable* FindTable(int codePage) {
    for (const CodePageTable& table : Tables)
        if (table.Number == codePage)
            return &table;
    return nullptr;
}

} // namespace

std::span<const int> KnownCodePages() {
    return Numbers;
}

bool IsKnownCodePage(int codePage) {
    return FindTable(codePage) != nullptr;
}

std::vector<std::uint8_t> ToCodePage(std::u32string_view text, int codePage) {
    const CodePageTable* table = FindTable(codePage);
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size());
    for (const char32_t c : text) {
        std::uint8_t byte = '?';
        if (c < 0x80) {
            byte = static_cast<std::uint8_t>(c);
        } else if (table != nullptr && c != 0) {
            const auto it = std::find(table->High.begin(), table->High.end(), c);
            if (it != table->High.end())
                byte = static_cast<std::uint8_t>(0x80 + (it - table->High.begin()));
        }
        bytes.push_back(byte);
    }
    return bytes;
}

namespace {

struct LanguageCodePage {
    std::string_view Language; // ISO 639 code, as locale names give it
    int CodePage;
};

// The languages whose Windows locales had an ANSI code page other than 1252.
// Serbian, Azerbaijani and Uzbek have it by their script (see ScriptCodePage).
constexpr LanguageCodePage Languages[] = {
    {"ru", 1251}, {"uk", 1251}, {"be", 1251}, {"bg", 1251}, {"mk", 1251}, {"sr", 1251},
    {"kk", 1251}, {"ky", 1251}, {"mn", 1251}, {"tt", 1251}, {"ba", 1251}, {"tg", 1251},
    {"pl", 1250}, {"cs", 1250}, {"sk", 1250}, {"hu", 1250}, {"sl", 1250}, {"hr", 1250},
    {"bs", 1250}, {"ro", 1250}, {"sq", 1250}, {"el", 1253}, {"tr", 1254}, {"az", 1254},
    {"uz", 1254}, {"he", 1255}, {"iw", 1255}, {"yi", 1255}, {"ar", 1256}, {"fa", 1256},
    {"ur", 1256}, {"lt", 1257}, {"lv", 1257}, {"et", 1257}, {"vi", 1258}, {"th", 874},
};

std::string Lowercase(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// Serbian written in Latin letters was Central European; Azerbaijani and
// Uzbek in Cyrillic letters were Cyrillic.
int ScriptCodePage(std::string_view language, std::string_view modifier, int codePage) {
    if (language == "sr" && modifier == "latin")
        return 1250;
    if ((language == "az" || language == "uz") && modifier == "cyrillic")
        return 1251;
    return codePage;
}

} // namespace

int CodePageForLocale(std::string_view locale) {
    // language[_territory][.codeset][@modifier]
    const std::string name = Lowercase(locale);
    const std::string_view view(name);
    const std::string_view language = view.substr(0, view.find_first_of("_.@"));
    std::string_view modifier;
    if (const std::size_t at = view.find('@'); at != std::string_view::npos)
        modifier = view.substr(at + 1, view.find('.', at) - at - 1);
    for (const LanguageCodePage& entry : Languages)
        if (entry.Language == language)
            return ScriptCodePage(language, modifier, entry.CodePage);
    return WindowsWesternCodePage;
}

std::string LocaleOfLanguageTag(std::string_view tag) {
    // language-extlang{0,3}-script-region-variant...-singleton-...; "_" is
    // taken as "-", as some systems write it.
    std::vector<std::string> subtags(1);
    for (const char c : Lowercase(tag)) {
        if (c == '-' || c == '_')
            subtags.emplace_back();
        else
            subtags.back().push_back(c);
    }
    const auto letters = [](const std::string& s) {
        return std::all_of(s.begin(), s.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    };
    const auto digits = [](const std::string& s) {
        return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    const std::string& language = subtags[0];
    if (language.size() < 2 || language.size() > 8 || !letters(language))
        return "";
    std::size_t i = 1;
    while (i < subtags.size() && i <= 3 && subtags[i].size() == 3 && letters(subtags[i]))
        ++i; // extended language subtags
    std::string script;
    if (i < subtags.size() && subtags[i].size() == 4 && letters(subtags[i]))
        script = subtags[i++];
    std::string region;
    if (i < subtags.size() && ((subtags[i].size() == 2 && letters(subtags[i])) ||
                               (subtags[i].size() == 3 && digits(subtags[i]))))
        region = subtags[i];
    std::string locale = language;
    if (!region.empty()) {
        locale += '_';
        for (const char c : region)
            locale += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    if (script == "latn")
        locale += "@latin";
    else if (script == "cyrl")
        locale += "@cyrillic";
    return locale;
}

int CodePageForLanguageTag(std::string_view tag) {
    return CodePageForLocale(LocaleOfLanguageTag(tag));
}

int CodePageOfEnvironment() {
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0')
            return CodePageForLocale(value);
    }
    return WindowsWesternCodePage;
}

std::uint8_t ShiftOfPassword(std::u32string_view password, int codePage) {
    return ShiftOf(ComputePasswordSum(ToCodePage(password, codePage)));
}

} // namespace varnholt
