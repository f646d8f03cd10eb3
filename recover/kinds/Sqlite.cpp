#include "recover/kinds/Read.h"

namespace varnholt::recover::kinds {

std::optional<Match> Sqlite(const View& v) {
    if (!At(v.Head, 0, std::string_view("SQLite format 3\0", 16)))
        return std::nullopt;
    Findings f;
    return f.Make("SQLite database", 128);
}

} // namespace varnholt::recover::kinds
