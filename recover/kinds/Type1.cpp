#include "recover/kinds/Read.h"

namespace varnholt::recover::kinds {

// A Type 1 font in segments (PFB): each a mark 0x80, a type (1 text, 2
// binary) and a little-endian length, the first one text that starts the
// font program, the last the mark and type 3 at the file's very end. The
// chain from the first to that end is the structure; the segments' bytes
// are the font's own, text and encrypted charstrings, not framed data of
// no shift.
std::optional<Match> Type1Font(const View& v) {
    const Bytes d = v.Head;
    if (!At(d, 0, "\x80\x01") || !Has(d, 0, 8) ||
        !(At(d, 6, "%!PS-AdobeFont") || At(d, 6, "%!FontType1")))
        return std::nullopt;
    Findings f;
    std::uint64_t at = 0;
    int segments = 0;
    for (; segments < 64; ++segments) {
        const auto header = Slice(v, at, 2);
        if (!header) {
            // A segment's header between the head and the tail: the chain
            // cannot be followed to the end.
            if (at + 2 > v.FileSize)
                f.Cut("its segments run past the end");
            else
                f.Short();
            break;
        }
        if ((*header)[0] != 0x80 || (*header)[1] < 1 || (*header)[1] > 3) {
            f.Contradict("no segment header at byte " + std::to_string(at));
            break;
        }
        if ((*header)[1] == 3) {
            if (at + 2 == v.FileSize)
                f.Agree(Count(segments, "segment", "segments") + " chained to its end", 16);
            else
                f.Contradict("an end mark before the file's end");
            break;
        }
        const auto length = Slice(v, at + 2, 4);
        if (!length) {
            f.Cut("a segment header runs past the end");
            break;
        }
        at += 6 + Le32(*length, 0);
    }
    return f.Make("PostScript Type 1 font (PFB)", 32 + 16);
}

} // namespace varnholt::recover::kinds
