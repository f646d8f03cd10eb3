#include "recover/kinds/Read.h"

#include <algorithm>
#include <optional>
#include <string>

namespace varnholt::recover::kinds {

namespace {

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Where needle (lower case) first is in text, ignoring case, from from on.
std::size_t FindNoCase(std::string_view text, std::string_view needle, std::size_t from = 0) {
    for (std::size_t i = from; i + needle.size() <= text.size(); ++i) {
        std::size_t k = 0;
        while (k < needle.size() && Lower(text[i + k]) == needle[k])
            ++k;
        if (k == needle.size())
            return i;
    }
    return std::string_view::npos;
}

// One line of text from at: its bytes without the line break, and where the
// next begins; nullopt when the text ends before its line break.
struct TextLine {
    std::string_view Text;
    std::size_t Next = 0;
};
std::optional<TextLine> LineAt(std::string_view text, std::size_t at) {
    const std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos)
        return std::nullopt;
    std::string_view line = text.substr(at, end - at);
    if (line.ends_with('\r'))
        line.remove_suffix(1);
    return TextLine{line, end + 1};
}

// A field's start: a name of printable ASCII without a colon, then a colon.
bool FieldStart(std::string_view line) {
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return false;
    for (std::size_t i = 0; i < colon; ++i)
        if (line[i] <= ' ' || line[i] > '~')
            return false;
    return true;
}

// The header block from at: its fields joined (continuations unfolded),
// lower-cased where names are compared, and where the body begins;
// nullopt when a line is no field or the text ends inside the block.
struct Header {
    std::string Fields; // each field on a line of its own
    std::size_t Body = 0;
    int Count = 0;
};
std::optional<Header> HeaderAt(std::string_view text, std::size_t at, bool& bad) {
    Header h;
    bad = false;
    while (true) {
        const auto line = LineAt(text, at);
        if (!line)
            return std::nullopt;
        at = line->Next;
        if (line->Text.empty()) {
            h.Body = at;
            return h;
        }
        if (!Printable(line->Text)) {
            bad = true;
            return std::nullopt;
        }
        if (line->Text[0] == ' ' || line->Text[0] == '\t') {
            if (h.Count == 0) {
                bad = true;
                return std::nullopt;
            }
            h.Fields += line->Text; // a folded continuation
            continue;
        }
        if (!FieldStart(line->Text)) {
            bad = true;
            return std::nullopt;
        }
        h.Fields += '\n';
        h.Fields += line->Text;
        ++h.Count;
    }
}

// The boundary a multipart Content-Type declares, or "".
std::string Boundary(std::string_view fields) {
    const std::size_t type = FindNoCase(fields, "\ncontent-type:");
    if (type == std::string_view::npos)
        return "";
    const std::size_t end = fields.find('\n', type + 1);
    const std::string_view field = fields.substr(type, end - type);
    if (FindNoCase(field, "multipart/") == std::string_view::npos)
        return "";
    const std::size_t key = FindNoCase(field, "boundary=");
    if (key == std::string_view::npos)
        return "";
    std::string_view value = field.substr(key + 9);
    if (value.starts_with('"')) {
        value.remove_prefix(1);
        value = value.substr(0, value.find('"'));
    } else {
        value = value.substr(0, value.find_first_of("; \t"));
    }
    return value.size() >= 1 && value.size() <= 70 ? std::string(value) : "";
}

// A base64 part's lines, from its body up to end: false where a whole line
// is not of the alphabet.
bool Base64Lines(std::string_view text, std::size_t from, std::size_t end) {
    while (from < end) {
        const auto body = LineAt(text, from);
        if (!body || body->Next > end + 1)
            break;
        if (!std::all_of(body->Text.begin(), body->Text.end(), Base64Byte))
            return false;
        from = body->Next;
    }
    return true;
}

// The parts the delimiter lines open, from the body of the message on.
struct Parts {
    int Count = 0, Bits = 0; // the delimiters' bytes: 8 bits each
    bool Closed = false;     // the closing delimiter seen
};

// nullopt where a part's header or a base64 line breaks.
std::optional<Parts> WalkParts(std::string_view text, std::size_t body,
                               const std::string& delimiter, Findings& f) {
    Parts out;
    bool bad = false;
    std::size_t at = text.find(delimiter, body);
    while (at != std::string_view::npos && (at == 0 || text[at - 1] == '\n')) {
        const auto line = LineAt(text, at);
        if (!line)
            break; // the head ends in the delimiter
        out.Bits += 8 * static_cast<int>(delimiter.size());
        if (line->Text.size() >= delimiter.size() + 2 &&
            line->Text.compare(delimiter.size(), 2, "--") == 0) {
            out.Closed = true;
            break;
        }
        const auto part = HeaderAt(text, line->Next, bad);
        if (!part) {
            if (bad)
                return std::nullopt;
            break;
        }
        ++out.Count;
        const std::size_t next = text.find("\n" + delimiter, part->Body);
        if (FindNoCase(part->Fields, "\ncontent-transfer-encoding: base64") != std::string::npos) {
            const std::size_t end = next == std::string_view::npos ? text.size() : next;
            if (!Base64Lines(text, part->Body, end))
                return std::nullopt;
            f.Payload(part->Body, end);
        }
        if (next == std::string_view::npos)
            break;
        at = next + 1;
    }
    return out;
}

// The closing delimiter ends the message: in the head, or its end.
void Closing(const View& v, const std::string& delimiter, Findings& f) {
    const std::string_view end = Text(End(v), 0, End(v).size());
    if (v.Whole() || !v.Tail.empty()) {
        if (end.find(delimiter + "--") == std::string_view::npos)
            f.Cut("no closing delimiter");
    } else {
        f.Short();
    }
}

} // namespace

// A MIME message of several parts: header fields up to a blank line, one
// of them a multipart Content-Type with its boundary, and parts that the
// boundary's delimiter lines open, each with its own header. A base64
// part's lines are of its alphabet; the data they encode is unconstrained.
// Its magic is a field name and a colon, so a header or a part that breaks
// says only that this is not one.
bool Mail(const View& v, Findings& f) {
    const std::string_view text = Text(v.Head, 0, v.Head.size());
    // Most readings fail on their first bytes: a field's name, then a colon.
    std::size_t name = 0;
    while (name < text.size() && text[name] > ' ' && text[name] <= '~' && text[name] != ':')
        ++name;
    if (name == 0 || name == text.size() || text[name] != ':')
        return false;
    f.Fixes(16); // a field name and a colon
    bool bad = false;
    const auto header = HeaderAt(text, 0, bad);
    if (!header)
        return false;
    const std::string boundary = Boundary(header->Fields);
    if (boundary.empty() || FindNoCase(header->Fields, "\nmime-version:") == std::string::npos)
        return false;
    const std::string delimiter = "--" + boundary;
    const auto parts = WalkParts(text, header->Body, delimiter, f);
    if (!parts)
        return false;
    if (parts->Count == 0) {
        f.Short();
        return true;
    }
    if (!parts->Closed)
        Closing(v, delimiter, f);
    f.Agree(Count(parts->Count, "part", "parts") + " between its boundary's delimiters",
            parts->Bits);
    return true;
}

} // namespace varnholt::recover::kinds
