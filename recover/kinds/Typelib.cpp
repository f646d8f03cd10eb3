#include "recover/kinds/Read.h"

namespace varnholt::recover::kinds {

// A GObject introspection typelib: its magic of 16 bytes, version 4, and a
// header whose size field is the file's, with its directory, attributes and
// dependencies inside it.
std::optional<Match> Typelib(const View& v) {
    const Bytes d = v.Head;
    if (!At(d, 0, std::string_view("GOBJ\nMETADATA\r\n\x1A", 16)) || !Has(d, 0, 44))
        return std::nullopt;
    Findings f;
    const std::uint64_t size = Le32(d, 40);
    if (d[16] != 4)
        f.Contradict("version " + std::to_string(d[16]));
    else if (size > v.FileSize)
        f.Cut("its size runs past the end");
    else if (size != v.FileSize)
        f.Contradict("a size of " + std::to_string(size) + " bytes");
    else if (Le32(d, 24) >= size || Le32(d, 32) > size || Le32(d, 36) >= size)
        f.Contradict("tables outside the file");
    else
        f.Agree("its size and tables fit the file", 32);
    return f.Make("GObject typelib", 128);
}

} // namespace varnholt::recover::kinds
