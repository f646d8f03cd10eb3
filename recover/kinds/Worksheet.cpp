#include "recover/kinds/Read.h"

namespace varnholt::recover::kinds {

// A Lotus 1-2-3 or Symphony worksheet: a beginning-of-file record with its
// version, then records whose lengths chain to an end-of-file record at the
// file's end.
bool Worksheet(const View& v, Findings& f) {
    const Bytes d = v.Head;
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
    return true;
}

} // namespace varnholt::recover::kinds
