#include "recover/kinds/Read.h"

#include <string_view>

namespace varnholt::recover::kinds {

namespace {

bool KnownVersion(std::uint8_t v) {
    switch (v) {
    case 0x02:
    case 0x03:
    case 0x04:
    case 0x05:
    case 0x30:
    case 0x31:
    case 0x32:
    case 0x43:
    case 0x63:
    case 0x83:
    case 0x8B:
    case 0x8E:
    case 0xCB:
    case 0xF5:
    case 0xFB:
        return true;
    default:
        return false;
    }
}

} // namespace

// A dBASE table: a version byte, the date of its last update, the count of
// records, the header's and a record's length; then field descriptors up to
// 0x0D whose lengths add up to a record (with its deletion flag), and records
// that fill the file up to its optional 0x1A end mark. One byte of magic:
// fields that do not agree say only that this is not one.
bool Dbase(const View& v, Findings& f) {
    const Bytes d = v.Head;
    if (!Has(d, 0, 32) || !KnownVersion(d[0]) || d[2] < 1 || d[2] > 12 || d[3] < 1 || d[3] > 31 ||
        Le16(d, 12) != 0 || d[14] > 1 || d[15] > 1)
        return false;
    const std::uint64_t records = Le32(d, 4), header = Le16(d, 8), record = Le16(d, 10);
    if (header < 65 || record < 2)
        return false;
    f.Fixes(32); // the version, date and fields above
    std::uint64_t at = 32, length = 1;
    bool ended = false;
    for (int i = 0; i < 255 && at + 1 <= header; ++i, at += 32) {
        if (!Has(d, at, 1))
            break;
        if (d[Index(at)] == 0x0D) {
            ended = true;
            break;
        }
        if (!Has(d, at, 32))
            break;
        constexpr std::string_view types = "CNLDMFBGIYT0@+OVWPQ";
        if (d[Index(at)] < 0x21 || d[Index(at)] > 0x7E ||
            types.find(static_cast<char>(d[Index(at + 11)])) == std::string_view::npos ||
            d[Index(at + 16)] == 0)
            return false;
        length += d[Index(at + 16)];
    }
    if (ended && length != record)
        return false;
    if (ended)
        f.Agree(std::to_string((at - 32) / 32) + " fields make a record of " +
                std::to_string(record) + " bytes");
    else
        f.Short();
    const std::uint64_t size = header + records * record;
    if (size == v.FileSize || size + 1 == v.FileSize)
        f.Agree(Count(records, "record", "records") + " fill the file");
    else if (size > v.FileSize)
        f.Cut(Count(records, "record", "records") + " run past the end");
    else
        return false;
    return true;
}

} // namespace varnholt::recover::kinds
