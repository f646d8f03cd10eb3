#include "recover/kinds/Read.h"

namespace varnholt::recover::kinds {

namespace {

using namespace std::string_view_literals;

// The kinds inside a ZIP container, named by their first entry: libmagic
// calls most of them "Zip archive data" or names them by version only.
std::string ZipKind(Bytes d) {
    if (d.size() < 30)
        return "ZIP archive";
    const std::uint32_t length = Le16(d, 26);
    const std::string_view name = Text(d, 30, 30 + length);
    for (const std::string_view office :
         {"[Content_Types].xml"sv, "_rels/"sv, "word/"sv, "xl/"sv, "ppt/"sv, "docProps/"sv}) {
        if (name.starts_with(office))
            return "Office document (OOXML)";
    }
    if (name == "mimetype") {
        const std::string_view rest = Text(d, 30 + length, 30 + length + 64);
        if (rest.find("application/epub+zip") != std::string_view::npos)
            return "EPUB book";
        if (rest.find("application/vnd.oasis.opendocument") != std::string_view::npos)
            return "OpenDocument file";
    }
    if (name.starts_with("META-INF/"))
        return "Java archive";
    return "ZIP archive";
}

} // namespace

std::optional<Match> Zip(const View& v) {
    const Bytes d = v.Head;
    // A version below 0x40 from DOS or Unix, and a method of stored,
    // deflate, bzip2 or LZMA.
    if (!At(d, 0, "PK\x03\x04") || d.size() < 10 || d[4] >= 0x40 || d[5] >= 4 || d[9] != 0 ||
        !(d[8] == 0 || d[8] == 8 || d[8] == 12 || d[8] == 14))
        return std::nullopt;
    Findings f;
    const std::string kind = ZipKind(d);
    // The named parts inside the container fix some 24 bits more.
    return f.Make(kind, 32 + 16 + (kind == "ZIP archive" ? 0 : 24));
}

std::optional<Match> EmptyZip(const View& v) {
    if (!At(v.Head, 0, "PK\x05\x06"))
        return std::nullopt;
    Findings f;
    return f.Make("ZIP archive", 32);
}

} // namespace varnholt::recover::kinds
