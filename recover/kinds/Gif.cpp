#include "recover/kinds/Read.h"

namespace varnholt::recover::kinds {

std::optional<Match> Gif(const View& v) {
    if (!At(v.Head, 0, "GIF87a") && !At(v.Head, 0, "GIF89a"))
        return std::nullopt;
    Findings f;
    return f.Make("GIF image", 48);
}

} // namespace varnholt::recover::kinds
