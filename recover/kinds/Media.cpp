#include "recover/kinds/Read.h"

namespace varnholt::recover::kinds {

std::optional<Match> Ogg(const View& v) {
    if (!At(v.Head, 0, std::string_view("OggS\0", 5)))
        return std::nullopt;
    Findings f;
    return f.Make("Ogg media", 40);
}

std::optional<Match> Flac(const View& v) {
    if (!At(v.Head, 0, "fLaC"))
        return std::nullopt;
    Findings f;
    return f.Make("FLAC audio", 32);
}

std::optional<Match> Mp4(const View& v) {
    if (!At(v.Head, 4, "ftyp"))
        return std::nullopt;
    Findings f;
    return f.Make("MP4/QuickTime media", 32, 4);
}

} // namespace varnholt::recover::kinds
