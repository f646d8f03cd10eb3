#include "recover/kinds/Read.h"

namespace varnholt::recover::kinds {

std::optional<Match> Pdf(const View& v) {
    if (!At(v.Head, 0, "%PDF-1.") && !At(v.Head, 0, "%PDF-2."))
        return std::nullopt;
    Findings f;
    return f.Make("PDF document", 56);
}

std::optional<Match> Rtf(const View& v) {
    if (!At(v.Head, 0, "{\\rtf"))
        return std::nullopt;
    Findings f;
    return f.Make("RTF document", 40);
}

std::optional<Match> PostScript(const View& v) {
    if (!At(v.Head, 0, "%!PS"))
        return std::nullopt;
    Findings f;
    return f.Make("PostScript document", 32);
}

} // namespace varnholt::recover::kinds
