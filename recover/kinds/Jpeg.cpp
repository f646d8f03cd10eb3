#include "recover/kinds/Read.h"

namespace varnholt::recover::kinds {

std::optional<Match> Jpeg(const View& v) {
    const Bytes d = v.Head;
    if (!At(d, 0, "\xFF\xD8\xFF") || d.size() < 4 ||
        !(d[3] >= 0xE0 || d[3] == 0xDB || d[3] == 0xC0))
        return std::nullopt;
    Findings f;
    return f.Make("JPEG image", 28);
}

} // namespace varnholt::recover::kinds
