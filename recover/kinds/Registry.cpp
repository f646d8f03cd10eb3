#include "recover/kinds/Read.h"

#include <string>

namespace varnholt::recover::kinds {

namespace {

constexpr std::string_view Four = "REGEDIT4", Five = "Windows Registry Editor Version 5.00";

// The sample as text, one character a code unit; nullopt when a unit is a
// control character other than white space, or a surrogate is unpaired.
std::optional<std::string> Units(Bytes d, bool wide) {
    std::string out;
    const std::uint64_t step = wide ? 2 : 1;
    out.reserve(d.size() / step);
    bool high = false;
    for (std::uint64_t i = wide ? 2 : 0; i + step <= d.size(); i += step) {
        const std::uint32_t u = wide ? Le16(d, i) : d[Index(i)];
        const bool lowSurrogate = u >= 0xDC00 && u <= 0xDFFF;
        if ((u < 0x20 && u != '\t' && u != '\r' && u != '\n') || high != lowSurrogate ||
            (!wide && u == 0x7F))
            return std::nullopt;
        high = u >= 0xD800 && u <= 0xDBFF;
        out += u < 0x80 ? static_cast<char>(u) : '?';
    }
    return out;
}

} // namespace

// A .reg file: its header line, in ANSI or in UTF-16LE with a BOM, then
// clean text whose first entry is a [key].
bool Registry(const View& v, Findings& f) {
    const Bytes d = v.Head;
    // Its magic is the header line, in UTF-16LE after the BOM.
    const bool wide = d[0] == 0xFF;
    std::string_view header;
    if (wide) {
        const auto units =
            Units(d.first(std::min<std::size_t>(d.size(), 2 + 2 * Five.size() + 2)), true);
        if (!units)
            return false;
        header = units->starts_with(Four) ? Four : Five;
    } else {
        header = At(d, 0, Five) ? Five : Four;
    }
    // The head may end inside a character: only whole units count.
    const auto text = Units(d.first(d.size() - (wide ? d.size() % 2 : 0)), wide);
    if (!text) {
        f.Contradict("control characters in its text");
        return true;
    }
    const std::string_view rest = std::string_view(*text).substr(header.size());
    const std::size_t entry = rest.find_first_not_of("\r\n\t ");
    if (!rest.starts_with("\r\n") && !rest.starts_with("\n") && !rest.empty())
        f.Contradict("no line break after its header");
    else if (entry == std::string_view::npos)
        f.Short();
    else if (rest[entry] != '[')
        f.Contradict("no key first");
    else
        f.Agree("its text opens a key");
    return true;
}

} // namespace varnholt::recover::kinds
