#include "recover/kinds/Read.h"

namespace varnholt::recover::kinds {

// A standard MIDI file: a header of 6 bytes with a format of 0, 1 or 2 and
// its tracks, then the first track right after it. The header's length (a
// 32-bit 6) and the track's magic fix 64 bits beyond MThd; the format and
// counts are not counted.
bool Midi(const View& v, Findings& f) {
    const Bytes d = v.Head;
    if (!Has(d, 0, 22)) {
        f.Short();
        return true;
    }
    const std::uint32_t length = Be32(d, 4), format = Be16(d, 8), tracks = Be16(d, 10);
    if (length != 6 || format > 2 || tracks == 0 || (format == 0 && tracks != 1) ||
        Be16(d, 12) == 0)
        f.Contradict("a header of " + std::to_string(length) + " bytes, format " +
                     std::to_string(format) + ", " + Count(tracks, "track", "tracks"));
    else if (!At(d, 14, "MTrk"))
        f.Contradict("no track after the header");
    else if (22ull + Be32(d, 18) > v.FileSize)
        f.Cut("its first track runs past the end");
    else
        f.Agree("format " + std::to_string(format) + ", " + std::to_string(tracks) +
                    " tracks, the first right after the header",
                64);
    return true;
}

} // namespace varnholt::recover::kinds
