#include "recover/kinds/Read.h"

namespace varnholt::recover::kinds {

namespace {

bool ChunkId(Bytes d, std::uint64_t at) {
    for (std::uint64_t i = 0; i < 4; ++i)
        if (U8(d, at + i) < 0x20 || U8(d, at + i) > 0x7E)
            return false;
    return Has(d, at, 4);
}

// A WAV's format chunk: a known format, a sane channel count and rate, and
// for PCM the block size and byte rate its fields imply.
void Format(Bytes c, std::uint64_t size, Findings& f) {
    const std::uint32_t tag = Le16(c, 0), channels = Le16(c, 2), rate = Le32(c, 4);
    const std::uint64_t byteRate = Le32(c, 8), align = Le16(c, 12), depth = Le16(c, 14);
    if (size < 14 || tag == 0 || channels == 0 || channels > 64 || rate < 1000 || rate > 768000 ||
        align == 0) {
        f.Contradict("a format chunk of tag " + std::to_string(tag) + ", " +
                     Count(channels, "channel", "channels") + " at " + std::to_string(rate) +
                     " Hz");
        return;
    }
    if (tag == 1 &&
        (size < 16 || align != channels * ((depth + 7) / 8) || byteRate != rate * align)) {
        f.Contradict("PCM fields that do not agree");
        return;
    }
    // PCM's block size and byte rate follow from the other fields: counted
    // as 16 bits; another format's sane ranges are not counted.
    f.Agree(Count(channels, "channel", "channels") + " at " + std::to_string(rate) + " Hz",
            tag == 1 ? 16 : 0);
}

} // namespace

// RIFF: a size that covers the file, then chunks whose ids are text and
// whose sizes chain inside it; the first chunk of each form checked.
std::optional<Match> Riff(const View& v) {
    const Bytes d = v.Head;
    if (!At(d, 0, "RIFF"))
        return std::nullopt;
    const char* kind = At(d, 8, "WAVE")   ? "WAV audio"
                       : At(d, 8, "AVI ") ? "AVI video"
                       : At(d, 8, "WEBP") ? "WebP image"
                       : At(d, 8, "RMID") ? "MIDI music (RIFF)"
                                          : nullptr;
    if (!kind)
        return std::nullopt;
    Findings f;
    const std::uint64_t end = Le32(d, 4) + 8ull;
    // A 32-bit size that is the file's to the byte: counted as 16 bits.
    if (end == v.FileSize || (end + 1 == v.FileSize && end % 2 == 1))
        f.Agree("its size matches the file", 16);
    else if (end > v.FileSize)
        f.Cut("its size says " + std::to_string(end) + " bytes");
    else if (end < 20)
        f.Contradict("a size of " + std::to_string(end) + " bytes");

    std::uint64_t at = 12;
    for (int i = 0; i < 64 && Has(d, at, 8) && !f.Contradicted(); ++i) {
        const std::uint64_t size = Le32(d, at + 4);
        if (!ChunkId(d, at)) {
            f.Contradict("no chunk id at " + std::to_string(at));
            break;
        }
        if (i == 0) {
            const Bytes body = d.subspan(static_cast<std::size_t>(at + 8));
            if (At(d, 8, "WAVE") && At(d, at, "fmt "))
                Format(body, size, f);
            else if (At(d, 8, "AVI ") && !(At(d, at, "LIST") && At(body, 0, "hdrl") &&
                                           (Has(body, 0, 8) ? At(body, 4, "avih") : true)))
                f.Contradict("no header list first");
            else if (At(d, 8, "RMID") && At(d, at, "data") && Has(body, 0, 4) &&
                     !At(body, 0, "MThd"))
                f.Contradict("no MIDI header in its data chunk");
            else if (At(d, 8, "WEBP") && !At(d, at, "VP8"))
                f.Contradict("no VP8 chunk first");
            else if (At(d, 8, "AVI ") || At(d, 8, "RMID"))
                // "LIST", "hdrl" and "avih", or a MIDI header in the data
                // chunk: 64 bits counted of the 96 or 32 fixed.
                f.Agree("", At(d, 8, "AVI ") && Has(body, 0, 8)        ? 64
                            : At(d, at, "data") && At(body, 0, "MThd") ? 32
                                                                       : 0);
            else
                f.Agree("");
        }
        // A WAV's samples and an AVI's frames.
        if (At(d, 8, "WAVE") && At(d, at, "data"))
            f.Payload(at + 8, at + 8 + size);
        else if (At(d, 8, "AVI ") && At(d, at, "LIST") && At(d, at + 8, "movi"))
            f.Payload(at + 12, at + 8 + size);
        at += 8 + size + size % 2;
        if (at > v.FileSize) {
            f.Cut("a chunk runs past the end");
            break;
        }
        if (at > end)
            f.Contradict("a chunk runs past the RIFF size");
    }
    if (at == 12)
        f.Short();
    return f.Make(kind, 64);
}

} // namespace varnholt::recover::kinds
