#include "recover/kinds/Read.h"

namespace varnholt::recover::kinds {

std::optional<Match> Compound(const View& v) {
    if (!At(v.Head, 0, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        return std::nullopt;
    Findings f;
    return f.Make("Office document (OLE2: doc, xls, ppt, msi)", 64);
}

} // namespace varnholt::recover::kinds
