#include "recover/kinds/Read.h"

namespace varnholt::recover::kinds {

namespace {

// The BEGIN line's start is the entry's magic; its label ends in these.
constexpr std::string_view Begin = "-----BEGIN ", Dashes = "-----";

// A label of upper-case words ("CERTIFICATE", "RSA PRIVATE KEY").
bool Label(std::string_view s) {
    if (s.empty() || s.size() > 64 || s.front() == ' ' || s.back() == ' ')
        return false;
    for (const char c : s)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '-'))
            return false;
    return true;
}

} // namespace

// Text armour (PEM certificates and keys, OpenPGP's armour): a line
// "-----BEGIN LABEL-----", perhaps header fields and a blank line, lines of
// base64, then "-----END LABEL-----" with the same label. Eleven fixed bytes
// and the alphabet of every line hold the shift; the END line where the
// sample shows it verifies the block.
bool Armor(const View& v, Findings& f) {
    const std::string_view text = Text(v.Head, 0, v.Head.size());
    const std::size_t eol = text.find('\n');
    if (eol == std::string_view::npos) {
        f.Short();
        return true;
    }
    std::string_view first = text.substr(0, eol);
    if (first.ends_with('\r'))
        first.remove_suffix(1);
    if (!first.ends_with(Dashes) || first.size() < Begin.size() + Dashes.size())
        return false;
    const std::string_view label =
        first.substr(Begin.size(), first.size() - Begin.size() - Dashes.size());
    if (!Label(label))
        return false;
    const std::string end = "-----END " + std::string(label) + "-----";
    std::size_t at = eol + 1, lines = 0;
    bool headers = true;
    while (at < text.size()) {
        const std::size_t next = text.find('\n', at);
        if (next == std::string_view::npos)
            break; // the sample ends inside a line
        std::string_view line = text.substr(at, next - at);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        at = next + 1;
        if (line.starts_with(end)) {
            if (lines == 0)
                return false;
            f.Agree(Count(lines, "line", "lines") + " of base64 up to the END line of " +
                        std::string(label),
                    8 * static_cast<int>(label.size()));
            return true;
        }
        // Header fields ("Proc-Type: 4,ENCRYPTED") come before a blank line.
        if (headers && line.find(": ") != std::string_view::npos)
            continue;
        if (line.empty() && headers) {
            headers = false;
            continue;
        }
        headers = false;
        if (line.size() > 80 || !std::all_of(line.begin(), line.end(), Base64Byte))
            return false;
        ++lines;
    }
    // The END line lies past the sample: where the file's end is at hand, it
    // must be there.
    const Bytes last = End(v);
    const std::string_view tail = Text(last, 0, last.size());
    if (!v.Whole() && tail.find(end) != std::string_view::npos) {
        f.Agree(Count(lines, "line", "lines") + " of base64, and its END line at the file's end",
                8 * static_cast<int>(label.size()));
        return true;
    }
    if (v.Whole())
        return false; // a whole file with no END line is no armour
    f.Short();
    return true;
}

} // namespace varnholt::recover::kinds
