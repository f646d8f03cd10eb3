#include "recover/kinds/Read.h"

namespace varnholt::recover::kinds {

std::optional<Match> SevenZip(const View& v) {
    if (!At(v.Head, 0, "7z\xBC\xAF\x27\x1C"))
        return std::nullopt;
    Findings f;
    return f.Make("7-Zip archive", 48);
}

std::optional<Match> Rar(const View& v) {
    if (!At(v.Head, 0, "Rar!\x1A\x07"))
        return std::nullopt;
    Findings f;
    return f.Make("RAR archive", 48);
}

std::optional<Match> Tar(const View& v) {
    if (!At(v.Head, 257, "ustar"))
        return std::nullopt;
    Findings f;
    return f.Make("tar archive", 40, 257);
}

std::optional<Match> Debian(const View& v) {
    if (!At(v.Head, 0, "!<arch>\ndebian-binary"))
        return std::nullopt;
    Findings f;
    return f.Make("Debian package", 8 * 21);
}

std::optional<Match> Ar(const View& v) {
    if (!At(v.Head, 0, "!<arch>\n"))
        return std::nullopt;
    Findings f;
    return f.Make("ar archive", 64);
}

} // namespace varnholt::recover::kinds
