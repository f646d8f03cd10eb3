#include "recover/kinds/Read.h"

namespace varnholt::recover::kinds {

std::optional<Match> Riff(const View& v) {
    const Bytes d = v.Head;
    if (!At(d, 0, "RIFF"))
        return std::nullopt;
    const char* kind = At(d, 8, "WAVE")   ? "WAV audio"
                       : At(d, 8, "AVI ") ? "AVI video"
                       : At(d, 8, "WEBP") ? "WebP image"
                                          : nullptr;
    if (!kind)
        return std::nullopt;
    Findings f;
    return f.Make(kind, 64);
}

} // namespace varnholt::recover::kinds
