#include "recover/kinds/Read.h"

namespace varnholt::recover::kinds {

std::optional<Match> Tiff(const View& v) {
    if (!At(v.Head, 0, std::string_view("II*\0", 4)) &&
        !At(v.Head, 0, std::string_view("MM\0*", 4)))
        return std::nullopt;
    Findings f;
    return f.Make("TIFF image", 32);
}

} // namespace varnholt::recover::kinds
