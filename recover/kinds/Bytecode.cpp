#include "recover/kinds/Read.h"

namespace varnholt::recover::kinds {

std::optional<Match> WebAssembly(const View& v) {
    if (!At(v.Head, 0, std::string_view("\0asm", 4)))
        return std::nullopt;
    Findings f;
    return f.Make("WebAssembly module", 32);
}

// Python bytecode: a version's two bytes, CR LF, then flags 0..3.
std::optional<Match> Python(const View& v) {
    if (!At(v.Head, 2, std::string_view("\r\n\0\0\0", 5)) || v.Head.size() <= 4 || v.Head[4] >= 4)
        return std::nullopt;
    Findings f;
    return f.Make("Python bytecode", 40 + 6, 2);
}

} // namespace varnholt::recover::kinds
