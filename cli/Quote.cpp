#include "cli/Quote.h"

#include "format/Utf8.h"

namespace varnholt::cli {

namespace {

bool Plain(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("_-./+,:@%=").find(static_cast<char>(c)) != std::string_view::npos;
}

// The length of the valid, printable UTF-8 sequence at text[i] (2..4
// bytes), or 0 when the bytes there are not one. C1 controls count as
// controls.
std::size_t Utf8Length(std::string_view text, std::size_t i) {
    char32_t cp = 0;
    const std::size_t length = DecodeUtf8At(text, i, cp);
    if (length < 2 || (cp >= 0x80 && cp <= 0x9F))
        return 0;
    return length;
}

std::string Escaped(unsigned char c) {
    switch (c) {
    case '\n':
        return "\\n";
    case '\t':
        return "\\t";
    case '\r':
        return "\\r";
    default: {
        const char digits[] = {'\\', static_cast<char>('0' + (c >> 6)),
                               static_cast<char>('0' + ((c >> 3) & 7)),
                               static_cast<char>('0' + (c & 7))};
        return std::string(digits, sizeof digits);
    }
    }
}

} // namespace

std::string ShellQuote(std::string_view name) {
    bool plain = !name.empty() && name.front() != '~';
    for (std::size_t i = 0; plain && i < name.size();) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (Plain(c)) {
            ++i;
        } else if (const std::size_t n = Utf8Length(name, i); n > 0) {
            i += n;
        } else {
            plain = false;
        }
    }
    if (plain)
        return std::string(name);

    // Runs of printable text in '...', everything else as $'...' between them.
    std::string out;
    bool quoted = false;
    const auto open = [&] {
        if (!quoted)
            out += '\'';
        quoted = true;
    };
    const auto close = [&] {
        if (quoted)
            out += '\'';
        quoted = false;
    };
    for (std::size_t i = 0; i < name.size();) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c == '\'') {
            close();
            out += "\\'";
            ++i;
        } else if (c >= 0x20 && c < 0x7F) {
            open();
            out += static_cast<char>(c);
            ++i;
        } else if (const std::size_t n = Utf8Length(name, i); n > 0) {
            open();
            out += name.substr(i, n);
            i += n;
        } else {
            close();
            out += "$'";
            while (i < name.size()) {
                const auto d = static_cast<unsigned char>(name[i]);
                if ((d >= 0x20 && d < 0x7F) || Utf8Length(name, i) > 0)
                    break;
                out += Escaped(d);
                ++i;
            }
            out += '\'';
        }
    }
    close();
    if (out.empty())
        out = "''";
    return out;
}

} // namespace varnholt::cli
