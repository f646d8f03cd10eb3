#include "recover/kinds/Read.h"

namespace varnholt::recover::kinds {

bool WebAssembly(const View& v, Findings& f) {
    // Version 1, then sections: a known id and a length that leads to the
    // next one inside the file.
    const Bytes d = v.Head;
    if (!Has(d, 0, 8)) {
        f.Short();
        return true;
    }
    if (Le32(d, 4) != 1) {
        f.Contradict("version " + std::to_string(Le32(d, 4)));
        return true;
    }
    std::uint64_t at = 8;
    int sections = 0;
    for (int i = 0; i < 64 && Has(d, at, 1) && at < v.FileSize; ++i) {
        if (d[Index(at)] > 13) {
            f.Contradict("a section of id " + std::to_string(d[Index(at)]));
            break;
        }
        std::uint64_t size = 0, k = at + 1;
        int shift = 0;
        for (; shift < 35 && Has(d, k, 1); shift += 7, ++k) {
            size |= std::uint64_t{d[Index(k)] & 0x7Fu} << shift;
            if (!(d[Index(k)] & 0x80))
                break;
        }
        if (!Has(d, k, 1) || shift >= 35)
            break;
        at = k + 1 + size;
        if (at > v.FileSize) {
            f.Cut("a section runs past the end");
            break;
        }
        ++sections;
    }
    if (sections > 0 || v.FileSize == 8)
        f.Agree(Count(sections, "section", "sections") + " chain");
    return true;
}

// Python bytecode: a version's two bytes, CR LF, then flags whose first
// three bytes are zero (the magic).
bool Python(const View& v, Findings& f) {
    // The header's length follows from the version's magic number: the code
    // object's marshal type ('c', perhaps flagged as a reference) follows it.
    const std::uint32_t magic = Le16(v.Head, 0);
    const std::uint64_t code = magic >= 3390 ? 16 : magic >= 3230 ? 12 : 8;
    if (!Has(v.Head, code, 1))
        f.Short();
    else if ((v.Head[Index(code)] & 0x7F) != 'c')
        f.Contradict("no code object after its header");
    else
        f.Agree("a code object after its header");
    return true;
}

} // namespace varnholt::recover::kinds
