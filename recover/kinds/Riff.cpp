#include "recover/kinds/Read.h"

namespace varnholt::recover::kinds {

namespace {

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

// What a form's first chunk must be, and the data its chunks frame.
struct Form {
    std::string_view Id; // at offset 8, e.g. "WAVE"
    // The first chunk at offset 12, its id at d[at] and its body after it.
    void (*First)(Bytes d, std::uint64_t at, Bytes body, std::uint64_t size, Findings& f);
    // The bytes a chunk frames (samples, frames), or an empty range.
    Range (*Framed)(Bytes d, std::uint64_t at, std::uint64_t size);
};

void WavFirst(Bytes d, std::uint64_t at, Bytes body, std::uint64_t size, Findings& f) {
    if (At(d, at, "fmt "))
        Format(body, size, f);
    else
        f.Agree("");
}

// "LIST", "hdrl" and "avih": 64 bits counted of the 96 fixed.
void AviFirst(Bytes d, std::uint64_t at, Bytes body, std::uint64_t, Findings& f) {
    if (!(At(d, at, "LIST") && At(body, 0, "hdrl") &&
          (Has(body, 0, 8) ? At(body, 4, "avih") : true)))
        f.Contradict("no header list first");
    else
        f.Agree("", Has(body, 0, 8) ? 64 : 0);
}

// A MIDI header in the data chunk: 32 bits.
void RmidFirst(Bytes d, std::uint64_t at, Bytes body, std::uint64_t, Findings& f) {
    if (At(d, at, "data") && Has(body, 0, 4) && !At(body, 0, "MThd"))
        f.Contradict("no MIDI header in its data chunk");
    else
        f.Agree("", At(d, at, "data") && At(body, 0, "MThd") ? 32 : 0);
}

void WebpFirst(Bytes d, std::uint64_t at, Bytes, std::uint64_t, Findings& f) {
    if (!At(d, at, "VP8"))
        f.Contradict("no VP8 chunk first");
    else
        f.Agree("");
}

// A WAV's samples.
Range WavFramed(Bytes d, std::uint64_t at, std::uint64_t size) {
    return At(d, at, "data") ? Range{at + 8, at + 8 + size} : Range{};
}

// An AVI's frames.
Range AviFramed(Bytes d, std::uint64_t at, std::uint64_t size) {
    return At(d, at, "LIST") && At(d, at + 8, "movi") ? Range{at + 12, at + 8 + size} : Range{};
}

Range NothingFramed(Bytes, std::uint64_t, std::uint64_t) {
    return {};
}

// The RIFF size: it covers the file.
void RiffSize(std::uint64_t end, const View& v, Findings& f) {
    // A 32-bit size that is the file's to the byte: counted as 16 bits.
    if (end == v.FileSize || (end + 1 == v.FileSize && end % 2 == 1))
        f.Agree("its size matches the file", 16);
    else if (end > v.FileSize)
        f.Cut("its size says " + std::to_string(end) + " bytes");
    else if (end < 20)
        f.Contradict("a size of " + std::to_string(end) + " bytes");
}

// RIFF: a size that covers the file, then chunks whose ids are text and
// whose sizes chain inside it; the first chunk of each form checked.
bool Riff(const View& v, Findings& f, const Form& form) {
    const Bytes d = v.Head;
    if (!At(d, 8, form.Id))
        return false;
    f.Fixes(32); // the form's id
    const std::uint64_t end = Le32(d, 4) + 8ull;
    RiffSize(end, v, f);
    std::uint64_t at = 12;
    for (int i = 0; i < 64 && Has(d, at, 8) && !f.Contradicted(); ++i) {
        const std::uint64_t size = Le32(d, at + 4);
        if (!FourCC(d, at)) {
            f.Contradict("no chunk id at " + std::to_string(at));
            break;
        }
        if (i == 0)
            form.First(d, at, d.subspan(static_cast<std::size_t>(at + 8)), size, f);
        const Range framed = form.Framed(d, at, size);
        f.Payload(framed.From, framed.To);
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
    return true;
}

} // namespace

bool Wav(const View& v, Findings& f) {
    return Riff(v, f, {"WAVE", WavFirst, WavFramed});
}

bool Avi(const View& v, Findings& f) {
    return Riff(v, f, {"AVI ", AviFirst, AviFramed});
}

bool Webp(const View& v, Findings& f) {
    return Riff(v, f, {"WEBP", WebpFirst, NothingFramed});
}

bool Rmid(const View& v, Findings& f) {
    return Riff(v, f, {"RMID", RmidFirst, NothingFramed});
}

} // namespace varnholt::recover::kinds
