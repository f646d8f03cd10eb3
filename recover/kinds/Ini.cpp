#include "recover/kinds/Read.h"

#include <string>

namespace varnholt::recover::kinds {

namespace {

// The line kinds of an INI file, and "not one of them".
enum class Line { Blank, Comment, Section, Entry, Other };

Line Classify(std::string_view s) {
    if (!s.empty() && s.back() == '\r')
        s.remove_suffix(1);
    if (!Printable(s))
        return Line::Other;
    const std::size_t lead = s.find_first_not_of(" \t");
    if (lead == std::string_view::npos)
        return Line::Blank;
    s.remove_prefix(lead);
    if (s[0] == ';' || s[0] == '#')
        return Line::Comment;
    if (s[0] == '[') {
        const std::size_t close = s.find(']');
        const bool named = close != std::string_view::npos && close > 1 &&
                           s.find_first_not_of(" \t", close + 1) == std::string_view::npos;
        return named ? Line::Section : Line::Other;
    }
    const std::size_t equals = s.find('=');
    return equals != std::string_view::npos && equals > 0 && s.find('[') > equals ? Line::Entry
                                                                                  : Line::Other;
}

// The whole lines of text: a line cut by the end of a piece (start dropped
// from a tail, end from a head the file goes on after) does not count.
struct Lines {
    int Sections = 0, Entries = 0, Breaks = 0;
    bool Clean = true;
    bool Begun = false; // a line neither blank nor a comment seen
    Line First = Line::Blank;
};

Lines Walk(std::string_view text, bool cutStart, bool cutEnd) {
    Lines out;
    std::size_t from = 0;
    if (cutStart) {
        const std::size_t first = text.find('\n');
        from = first == std::string_view::npos ? text.size() : first + 1;
    }
    while (from < text.size()) {
        const std::size_t end = text.find('\n', from);
        if (end == std::string_view::npos && cutEnd) {
            // A line the piece cuts (maybe between its CR and LF) is still text.
            std::string_view rest = text.substr(from);
            if (rest.ends_with('\r'))
                rest.remove_suffix(1);
            out.Clean = Printable(rest);
            break;
        }
        const std::string_view line =
            text.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from);
        const Line kind = Classify(line);
        if (!out.Begun && kind != Line::Blank && kind != Line::Comment) {
            out.First = kind;
            out.Begun = true;
        }
        if (kind == Line::Other) {
            out.Clean = false;
            return out;
        }
        out.Sections += kind == Line::Section;
        out.Entries += kind == Line::Entry;
        out.Breaks += end != std::string_view::npos;
        from = end == std::string_view::npos ? text.size() : end + 1;
    }
    return out;
}

// What the lines fix: each line break where a line of the kind ends, each
// section's brackets, each entry's '=' (8 bits a byte); this many at most.
constexpr int MaxLineBits = 160;

} // namespace

// A Windows INI file: comments, [section] headers and key=value entries,
// one a line, the first that is neither blank nor a comment a section. Its
// magic is one bracket, so lines that are none of these say only that this
// is not one; a file whose lines all are, with a section and an entry
// among them, is.
bool Ini(const View& v, Findings& f) {
    const Bytes d = v.Head;
    const Lines head = Walk(Text(d, 0, d.size()), false, !v.Whole());
    if (!head.Clean || (head.Begun && head.First != Line::Section))
        return false;
    // Comments only so far, or a section the head ends in: a bracket or a
    // semicolon and a line of text claim nothing.
    if (!head.Begun || head.Entries == 0)
        return false;
    int bits = 8 * (head.Breaks + head.Entries + 2 * head.Sections);
    if (!v.Whole() && !v.Tail.empty()) {
        const Lines tail = Walk(Text(v.Tail, 0, v.Tail.size()), true, false);
        if (!tail.Clean)
            return false;
        bits += 8 * (tail.Breaks + tail.Entries + 2 * tail.Sections);
    }
    f.Agree(Count(head.Sections, "section", "sections") + ", " +
                Count(head.Entries, "entry", "entries") + " in clean lines",
            std::min(bits, MaxLineBits));
    return true;
}

} // namespace varnholt::recover::kinds
