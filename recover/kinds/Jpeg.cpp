#include "recover/kinds/Read.h"

namespace varnholt::recover::kinds {

namespace {

// The segments before the scan: each a marker and a length that leads to the
// next marker, until the start of scan. A frame header's and the scan
// header's lengths follow from their component counts.
//
// What the chain fixes: every marker a length led to is a 0xFF where the
// length says (8 bits; the marker code's range is not counted), and a frame
// or scan header whose length its component count implies another 8. Not
// more than 8 markers count: a long chain is certain long before.
constexpr int MarkerBits = 8, HeaderBits = 8, MaxCountedMarkers = 8;

void Segments(const View& v, Findings& f) {
    const Bytes d = v.Head;
    std::uint64_t at = 2;
    int segments = 0, bits = 0;
    const auto led = [&](int markers) {
        return std::min(markers, MaxCountedMarkers) * MarkerBits + bits;
    };
    for (int i = 0; i < 64; ++i) {
        while (U8(d, at) == 0xFF && U8(d, at + 1) == 0xFF) // fill bytes
            ++at;
        if (!Has(d, at, 4))
            break;
        const std::uint8_t marker = d[Index(at + 1)];
        if (d[Index(at)] != 0xFF || marker == 0x00 || marker == 0xD8 || marker == 0xD9 ||
            (marker >= 0xD0 && marker <= 0xD7) || marker < 0xC0) {
            f.Contradict("no marker at " + std::to_string(at));
            return;
        }
        const std::uint64_t length = Be16(d, at + 2);
        if (length < 2) {
            f.Contradict("a segment length of " + std::to_string(length));
            return;
        }
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame && Has(d, at + 9, 1) && length != 8 + 3ull * d[Index(at + 9)]) {
            f.Contradict("a frame header of " + std::to_string(length) + " bytes");
            return;
        }
        if (frame && Has(d, at + 9, 1))
            bits += HeaderBits;
        if (marker == 0xDA) {
            if (Has(d, at + 4, 1) && length != 6 + 2ull * d[Index(at + 4)]) {
                f.Contradict("a scan header of " + std::to_string(length) + " bytes");
                return;
            }
            if (Has(d, at + 4, 1))
                bits += HeaderBits;
            f.Agree(Count(segments, "segment", "segments") + " lead to the scan", led(segments));
            return;
        }
        at += 2 + length;
        if (at > v.FileSize) {
            f.Cut("a segment runs past the end");
            return;
        }
        ++segments;
    }
    if (segments > 0)
        f.Agree(Count(segments, "segment", "segments") + " chain in the sample",
                led(segments - 1)); // the last length led out of the sample
    else
        f.Short();
}

} // namespace

bool Jpeg(const View& v, Findings& f) {
    const Bytes d = v.Head;
    if (d.size() < 4 || !(d[3] >= 0xE0 || d[3] == 0xDB || d[3] == 0xC0))
        return false;
    f.Fixes(3); // the first segment's marker: 34 values of 256
    Segments(v, f);
    return true;
}

} // namespace varnholt::recover::kinds
