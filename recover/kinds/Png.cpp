#include "recover/kinds/Read.h"

namespace varnholt::recover::kinds {

std::optional<Match> Png(const View& v) {
    if (!At(v.Head, 0, "\x89PNG\r\n\x1A\n"))
        return std::nullopt;
    Findings f;
    return f.Make("PNG image", 64);
}

} // namespace varnholt::recover::kinds
