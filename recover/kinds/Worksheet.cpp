#include "recover/kinds/Read.h"

namespace varnholt::recover::kinds {

// A Lotus 1-2-3 or Symphony worksheet: a beginning-of-file record with its
// version, then records whose lengths chain to an end-of-file record at the
// file's end.
std::optional<Match> Worksheet(const View& v) {
    const Bytes d = v.Head;
    const std::uint32_t version = Le16(d, 4);
    if (!At(d, 0, std::string_view("\0\0\2\0", 4)) || !Has(d, 0, 6) ||
        (version != 0x0404 && version != 0x0405 && version != 0x0406))
        return std::nullopt;
    Findings f;
    std::uint64_t at = 6;
    int records = 0;
    bool ended = false;
    for (int i = 0; i < 4096 && Has(d, at, 4); ++i) {
        const std::uint32_t opcode = Le16(d, at), length = Le16(d, at + 2);
        if (opcode > 0xFF) {
            f.Contradict("no record at " + std::to_string(at));
            break;
        }
        at += 4 + length;
        if (at > v.FileSize) {
            f.Cut("a record runs past the end");
            break;
        }
        ++records;
        if (opcode == 1) {
            ended = true;
            break;
        }
    }
    if (records > 0)
        f.Agree(Count(records, "record", "records") + " chain");
    else
        f.Short();
    const Bytes last = End(v);
    if (last.size() >= 4 && !At(last, last.size() - 4, std::string_view("\1\0\0\0", 4)))
        f.Cut("no end-of-file record at its end");
    else if (last.size() < 4 && !ended)
        f.Short();
    return f.Make("Lotus 1-2-3 worksheet", 48);
}

} // namespace varnholt::recover::kinds
