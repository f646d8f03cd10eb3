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

// The end of central directory record: in the file's last 22 bytes, or
// earlier by the length of the comment it ends with. Its central directory
// must lie inside the file, before it, and begin with a file header.
void EndRecord(const View& v, Findings& f) {
    const Bytes end = End(v);
    const std::uint64_t endStart = v.FileSize - std::min<std::uint64_t>(v.FileSize, end.size());
    if (end.size() < 22) {
        f.Short();
        return;
    }
    for (std::uint64_t at = end.size() - 22 + 1; at-- > 0;) {
        if (!At(end, at, "PK\x05\x06") || at + 22 + Le16(end, at + 20) != end.size())
            continue;
        const std::uint64_t record = endStart + at;
        const std::uint64_t entries = Le16(end, at + 10), size = Le32(end, at + 12);
        const std::uint64_t offset = Le32(end, at + 16);
        if (offset == 0xFFFFFFFF || size == 0xFFFFFFFF || entries == 0xFFFF) {
            f.Agree("a ZIP64 end record");
            return;
        }
        if (Le16(end, at + 8) > entries || offset + size > record || size < 46 * entries) {
            f.Contradict("its end record's central directory (" + std::to_string(size) +
                         " bytes at " + std::to_string(offset) + ") does not fit");
            return;
        }
        const auto header = Slice(v, offset, 4);
        if (header && !At(*header, 0, "PK\x01\x02")) {
            f.Contradict("no central directory at " + std::to_string(offset));
            return;
        }
        // The end record's magic where its comment length puts it: 48 bits,
        // less the places searched, counted as 16; the central directory's
        // magic where the record says, 32 bits, counted as 16.
        f.Agree("its end record lists " + Count(entries, "entry", "entries") + " inside the file",
                16 + (header ? 16 : 0));
        return;
    }
    // A comment may be up to 65535 bytes long.
    if (end.size() >= 22 + 0xFFFF || v.Whole())
        f.Cut("no end record at the file's end");
    else
        f.Short();
}

} // namespace

bool Zip(const View& v, Findings& f) {
    const Bytes d = v.Head;
    // A version below 0x40 from DOS or Unix, and a method of stored,
    // deflate, bzip2 or LZMA.
    if (d.size() < 10 || d[4] >= 0x40 || d[5] >= 4 || d[9] != 0 ||
        !(d[8] == 0 || d[8] == 8 || d[8] == 12 || d[8] == 14))
        return false;
    f.Fixes(16);
    EndRecord(v, f);
    // The entries' data after their local headers, stored or compressed.
    constexpr int MaxEntries = 64;
    std::uint64_t at = 0;
    for (int i = 0; i < MaxEntries && At(d, at, "PK\x03\x04") && Has(d, at, 30); ++i) {
        const std::uint64_t data = at + 30 + Le16(d, at + 26) + Le16(d, at + 28);
        const std::uint64_t size = Le32(d, at + 18);
        if ((Le16(d, at + 6) & 8) != 0 || data + size > v.FileSize)
            break; // sizes after the data, or past the end
        f.Payload(data, data + size);
        at = data + size;
    }
    // The named parts inside the container fix some 24 bits more.
    if (const std::string kind = ZipKind(d); kind != "ZIP archive") {
        f.Name(kind);
        f.Fixes(24);
    }
    return true;
}

bool EmptyZip(const View& v, Findings& f) {
    if (v.FileSize == 22 + Le16(v.Head, 20) && Le16(v.Head, 10) == 0)
        f.Agree("an empty archive's end record");
    else if (v.Head.size() < 22)
        f.Short();
    else
        f.Contradict("an end record that is not the whole file");
    return true;
}

} // namespace varnholt::recover::kinds
