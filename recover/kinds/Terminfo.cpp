#include "recover/kinds/Read.h"

#include <algorithm>

namespace varnholt::recover::kinds {

namespace {

// The most capabilities of each sort a terminal description has (ncurses
// knows 44, 39 and 414; extended ones come in a section of their own).
constexpr std::uint64_t MaxBooleans = 64, MaxNumbers = 64, MaxStrings = 512;

} // namespace

// A compiled terminfo description: its magic (16-bit numbers, or 32-bit
// ones), five counts, the terminal's names ending in a NUL, its booleans of
// 0 or 1, and string offsets inside its string table, which ends the file
// or is followed by the extended section.
std::optional<Match> Terminfo(const View& v) {
    const Bytes d = v.Head;
    if (!Has(d, 0, 12) || !(At(d, 0, "\x1A\x01") || At(d, 0, "\x1E\x02")))
        return std::nullopt;
    const std::uint64_t names = Le16(d, 2), booleans = Le16(d, 4), numbers = Le16(d, 6);
    const std::uint64_t strings = Le16(d, 8), table = Le16(d, 10);
    if (names < 2 || booleans > MaxBooleans || numbers > MaxNumbers || strings > MaxStrings)
        return std::nullopt;
    Findings f;
    const std::uint64_t width = d[0] == 0x1E ? 4 : 2;
    const std::uint64_t numbersAt = (12 + names + booleans + 1) & ~std::uint64_t{1};
    const std::uint64_t stringsAt = numbersAt + width * numbers;
    const std::uint64_t tableAt = stringsAt + 2 * strings, end = tableAt + table;
    if (end > v.FileSize) {
        f.Cut("its string table runs past the end");
        return f.Make("compiled terminfo", 16 + 16);
    }
    if (!Has(d, 0, tableAt)) {
        f.Short();
        return f.Make("compiled terminfo", 16 + 16);
    }
    const std::string_view name = Text(d, 12, 12 + names);
    if (name.back() != '\0' ||
        !std::all_of(name.begin(), name.end() - 1, [](char c) { return c >= 0x20 && c < 0x7F; })) {
        f.Contradict("its names are not text ending in a NUL");
        return f.Make("compiled terminfo", 16 + 16);
    }
    for (std::uint64_t i = 0; i < booleans; ++i)
        if (d[Index(12 + names + i)] > 1) {
            f.Contradict("a boolean of neither 0 nor 1");
            return f.Make("compiled terminfo", 16 + 16);
        }
    for (std::uint64_t i = 0; i < strings; ++i) {
        const std::uint64_t offset = Le16(d, stringsAt + 2 * i);
        if (offset < 0xFFFE && offset >= table) {
            f.Contradict("a string outside its string table");
            return f.Make("compiled terminfo", 16 + 16);
        }
    }
    f.Agree("its names and " + Count(strings, "string", "strings") + " inside its tables", 16);
    if (end == v.FileSize) {
        f.Agree("its tables end the file", 16);
        return f.Make("compiled terminfo", 16 + 16);
    }
    // The extended section, on an even byte after the table: its counts,
    // booleans, numbers, string offsets and names' offsets, and its table.
    const std::uint64_t at = (end + 1) & ~std::uint64_t{1};
    const auto header = Slice(v, at, 10);
    if (!header) {
        f.Contradict("bytes after its tables that are no extended section");
        return f.Make("compiled terminfo", 16 + 16);
    }
    const std::uint64_t extBooleans = Le16(*header, 0), extNumbers = Le16(*header, 2);
    const std::uint64_t extStrings = Le16(*header, 4), extTable = Le16(*header, 8);
    const std::uint64_t extEnd = ((at + 10 + extBooleans + 1) & ~std::uint64_t{1}) +
                                 width * extNumbers +
                                 2 * (2 * extStrings + extBooleans + extNumbers) + extTable;
    if (extEnd == v.FileSize)
        f.Agree("its tables and extended capabilities end the file", 16);
    else
        f.Contradict("an extended section that does not end the file");
    return f.Make("compiled terminfo", 16 + 16);
}

} // namespace varnholt::recover::kinds
