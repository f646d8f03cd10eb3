#include "recover/kinds/Read.h"

namespace varnholt::recover::kinds {

// A Windows shortcut: its header's size and class id, a show command of
// 1, 3 or 7, reserved zeros, and the ID list and link info its flags
// announce, each inside the file.
bool Shortcut(const View& v, Findings& f) {
    const Bytes d = v.Head;
    if (!Has(d, 0, 0x4C)) {
        f.Short();
        return true;
    }
    const std::uint32_t flags = Le32(d, 20), show = Le32(d, 60);
    if ((show != 1 && show != 3 && show != 7) || Le16(d, 66) != 0 || Le32(d, 68) != 0 ||
        Le32(d, 72) != 0) {
        f.Contradict("a show command of " + std::to_string(show) + " or reserved bytes set");
        return true;
    }
    f.Agree("its header");
    std::uint64_t at = 0x4C;
    if (flags & 1) {
        if (!Has(d, at, 2)) {
            f.Short();
            return true;
        }
        at += 2 + Le16(d, at);
    }
    if (at > v.FileSize) {
        f.Cut("its ID list runs past the end");
    } else if ((flags & 2) && Has(d, at, 8)) {
        const std::uint64_t size = Le32(d, at), header = Le32(d, at + 4);
        if (size < 0x1C || (header != 0x1C && header < 0x24) || header > size)
            f.Contradict("a link info of " + std::to_string(size) + " bytes");
        else if (at + size > v.FileSize)
            f.Cut("its link info runs past the end");
        else
            f.Agree("its ID list and link info chain");
    }
    return true;
}

} // namespace varnholt::recover::kinds
