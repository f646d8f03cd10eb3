#include "recover/kinds/Read.h"

namespace varnholt::recover::kinds {

std::optional<Match> JavaClass(const View& v) {
    if (!At(v.Head, 0, "\xCA\xFE\xBA\xBE"))
        return std::nullopt;
    Findings f;
    return f.Make("Java class or Mach-O universal binary", 32);
}

} // namespace varnholt::recover::kinds
