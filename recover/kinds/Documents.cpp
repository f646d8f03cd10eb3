#include "recover/kinds/Read.h"

namespace varnholt::recover::kinds {

namespace {

// The last byte that is not white space or NUL padding, or -1.
int LastMark(Bytes d) {
    for (std::size_t i = d.size(); i-- > 0;)
        if (d[i] != ' ' && d[i] != '\r' && d[i] != '\n' && d[i] != '\t' && d[i] != 0)
            return d[i];
    return -1;
}

} // namespace

// A PDF: a version digit after the magic and, within its last KiB, the
// %%EOF that ends every revision.
bool Pdf(const View& v, Findings& f) {
    const Bytes d = v.Head;
    if (Has(d, 7, 1) && (d[7] < '0' || d[7] > '9'))
        f.Contradict("no version digit");
    const Bytes last = End(v);
    const Bytes window = last.last(std::min<std::size_t>(last.size(), 1024));
    const std::string_view text = Text(window, 0, window.size());
    if (f.Contradicted())
        ;
    else if (text.find("%%EOF") != std::string_view::npos)
        f.Agree("%%EOF at its end");
    else if (window.size() == 1024 || v.Whole())
        f.Cut("no %%EOF at its end");
    else
        f.Short();
    return true;
}

// RTF: version 1, 7-bit text without control characters but line breaks,
// braces that stay open until the group closes at the file's end.
bool Rtf(const View& v, Findings& f) {
    const Bytes d = v.Head;
    if (Has(d, 5, 1) && d[5] != '1') {
        f.Contradict("version " + std::string(Text(d, 5, 6)));
        return true;
    }
    std::int64_t depth = 0;
    std::size_t i = 0;
    for (; i < d.size(); ++i) {
        const std::uint8_t c = d[i];
        if (c < 0x20 && c != '\r' && c != '\n' && c != '\t') {
            f.Contradict("a control character at " + std::to_string(i));
            break;
        }
        if (c == '\\') {
            ++i; // an escaped brace or backslash counts as text
            continue;
        }
        depth += c == '{' ? 1 : c == '}' ? -1 : 0;
        if (depth <= 0) {
            if (LastMark(d.subspan(i + 1)) != -1)
                f.Contradict("text after its group closes at " + std::to_string(i));
            break;
        }
    }
    if (f.Contradicted())
        return true;
    const Bytes last = End(v);
    if (LastMark(last) == '}')
        f.Agree("clean text, its group closed at its end");
    else if (!last.empty())
        f.Cut("its group is not closed at its end");
    else
        f.Short();
    return true;
}

// PostScript: the conforming header's version, and a first line of text
// that ends.
bool PostScript(const View& v, Findings& f) {
    const Bytes d = v.Head;
    std::size_t end = 4;
    while (end < d.size() && end < 256 && d[end] != '\n' && d[end] != '\r') {
        if (d[end] < 0x20 && d[end] != '\t') {
            f.Contradict("a control character in its first line");
            return true;
        }
        ++end;
    }
    const std::string_view line = Text(d, 4, end);
    if (end == d.size())
        f.Short();
    else if (end == 256)
        f.Contradict("a first line that does not end");
    else if (line.starts_with("-Adobe-") && line.size() >= 10 && line[7] >= '1' && line[7] <= '3' &&
             line[8] == '.')
        f.Agree("the conforming header of version " + std::string(line.substr(7, 3)));
    return true;
}

} // namespace varnholt::recover::kinds
