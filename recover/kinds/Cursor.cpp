#include "recover/kinds/Read.h"

namespace varnholt::recover::kinds {

namespace {

constexpr std::uint32_t CommentType = 0xFFFE0001, ImageType = 0xFFFD0002;

// Images and comments a cursor may hold, and the largest side of an image.
constexpr std::uint64_t MaxEntries = 1024, MaxSide = 0x7FFF;

} // namespace

// An X cursor: its magic, a header of 16 bytes, version 1.0 and a table of
// contents whose entries point at chunks that repeat their type and subtype
// and whose sizes, image by image, reach the file's end.
std::optional<Match> XCursor(const View& v) {
    const Bytes d = v.Head;
    if (!At(d, 0, "Xcur") || !Has(d, 0, 16) || Le32(d, 4) != 16 || Le32(d, 8) != 0x10000)
        return std::nullopt;
    Findings f;
    const std::uint64_t entries = Le32(d, 12);
    const std::uint64_t table = 16 + 12 * entries;
    if (entries == 0 || entries > MaxEntries) {
        f.Contradict(Count(entries, "entry", "entries") + " in its table");
        return f.Make("X cursor", 96);
    }
    if (table > v.FileSize) {
        f.Cut("its table runs past the end");
        return f.Make("X cursor", 96);
    }
    // The chunk placed last, and where its bytes end (0 while unread).
    std::uint64_t last = 0, lastSubtype = 0, end = 0;
    bool lastImage = false;
    for (std::uint64_t i = 0; i < entries && !f.Contradicted(); ++i) {
        const auto entry = Slice(v, 16 + 12 * i, 12);
        if (!entry) {
            f.Short();
            break;
        }
        const std::uint32_t type = Le32(*entry, 0), subtype = Le32(*entry, 4);
        const std::uint64_t at = Le32(*entry, 8);
        if ((type != ImageType && type != CommentType) || at < table) {
            f.Contradict("a table entry of no chunk");
            break;
        }
        if (at >= last) {
            last = at;
            lastSubtype = subtype;
            lastImage = type == ImageType;
            end = 0;
        }
        const auto chunk = Slice(v, at, 36);
        // A chunk between the head and the tail is checked by its place
        // alone.
        if (!chunk) {
            if (at + 16 > v.FileSize)
                f.Cut("a chunk runs past the end");
            continue;
        }
        const std::uint64_t header = Le32(*chunk, 0);
        if (Le32(*chunk, 4) != type || Le32(*chunk, 8) != subtype ||
            header != (type == ImageType ? 36u : 20u)) {
            f.Contradict("a chunk that is not the one its entry names");
            break;
        }
        const std::uint64_t width = Le32(*chunk, 16), height = Le32(*chunk, 20);
        if (type == ImageType &&
            (width == 0 || height == 0 || width > MaxSide || height > MaxSide)) {
            f.Contradict("an image of no size");
            break;
        }
        if (at == last)
            end = type == ImageType ? at + 36 + 4 * width * height : at + 20 + Le32(*chunk, 16);
    }
    // A last chunk between the head and the tail: a square image of its
    // nominal size fills the rest of the file.
    if (!f.Contradicted() && end == 0 && lastImage &&
        v.FileSize - last == 36 + 4 * lastSubtype * lastSubtype)
        end = v.FileSize;
    if (!f.Contradicted() && end > 0) {
        if (end == v.FileSize)
            f.Agree(Count(entries, "chunk", "chunks") + " in its table, the last ending the file",
                    16);
        else if (end > v.FileSize)
            f.Cut("its last chunk runs past the end");
        else
            f.Contradict("its chunks end before the file does");
    }
    return f.Make("X cursor", 96);
}

} // namespace varnholt::recover::kinds
