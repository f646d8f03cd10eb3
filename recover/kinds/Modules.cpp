#include "recover/kinds/Read.h"

namespace varnholt::recover::kinds {

namespace {

// Channels a ProTracker-style tag at offset 1080 names, or 0.
int ModChannels(Bytes tag) {
    const std::string_view t = Text(tag, 0, 4);
    if (t == "M.K." || t == "M!K!" || t == "M&K!" || t == "FLT4" || t == "4CHN")
        return 4;
    if (t == "6CHN")
        return 6;
    if (t == "8CHN" || t == "FLT8" || t == "CD81" || t == "OKTA")
        return 8;
    if (t.size() == 4 && t[0] >= '1' && t[0] <= '3' && t[1] >= '0' && t[1] <= '9' &&
        t.substr(2) == "CH")
        return (t[0] - '0') * 10 + (t[1] - '0');
    return 0;
}

} // namespace

// A tracker module of the Amiga's kind: 31 samples with sane fine-tune and
// volume, a song of 1 to 128 positions, and patterns and samples that add up
// to the file's size.
bool Mod(const View& v, Findings& f) {
    const Bytes d = v.Head;
    const int channels = Has(d, 1080, 4) ? ModChannels(d.subspan(1080, 4)) : 0;
    if (channels == 0)
        return false;
    f.Fixes(32); // the tag
    std::uint64_t samples = 0;
    for (std::uint64_t i = 0; i < 31; ++i) {
        const std::uint64_t at = 20 + 30 * i;
        if (d[Index(at + 24)] > 15 || d[Index(at + 25)] > 64) {
            f.Contradict("sample " + std::to_string(i + 1) + " has fine-tune " +
                         std::to_string(d[Index(at + 24)]) + ", volume " +
                         std::to_string(d[Index(at + 25)]));
            return true;
        }
        samples += 2ull * Be16(d, at + 22);
    }
    std::uint64_t patterns = 0;
    for (std::uint64_t i = 0; i < 128; ++i)
        patterns = std::max<std::uint64_t>(patterns, d[Index(952 + i)] + 1u);
    if (d[950] == 0 || d[950] > 128 || patterns > 128) {
        f.Contradict("a song of " + std::to_string(d[950]) + " positions");
        return true;
    }
    const std::uint64_t size =
        1084 + patterns * 256 * static_cast<std::uint64_t>(channels) + samples;
    if (size == v.FileSize)
        f.Agree(Count(patterns, "pattern", "patterns") + " and its samples fill the file");
    else if (size > v.FileSize)
        f.Cut("its patterns and samples run past the end");
    else
        f.Contradict("its patterns and samples end before the file");
    return true;
}

// Scream Tracker 3: its end-of-file byte and type, and the orders and
// pointers that follow its header inside the file.
bool S3m(const View& v, Findings& f) {
    const Bytes d = v.Head;
    const std::uint64_t orders = Le16(d, 32), instruments = Le16(d, 34), patterns = Le16(d, 36);
    if (d[28] != 0x1A || d[29] != 16 || orders > 256 || instruments > 256 || patterns > 256 ||
        (Le16(d, 42) != 1 && Le16(d, 42) != 2)) {
        f.Contradict("header fields that are not a Scream Tracker 3 module's");
        return true;
    }
    const std::uint64_t pointers = 0x60 + orders;
    if (pointers + 2 * (instruments + patterns) > v.FileSize) {
        f.Cut("its pointers run past the end");
        return true;
    }
    std::uint64_t checked = 0;
    for (std::uint64_t i = 0; i < instruments + patterns && Has(d, pointers + 2 * i, 2); ++i) {
        const std::uint64_t at = 16ull * Le16(d, pointers + 2 * i);
        if (at != 0 && at < pointers) {
            f.Contradict("a pointer into its header");
            return true;
        }
        if (at > v.FileSize) {
            f.Cut("a pointer past the end");
            return true;
        }
        ++checked;
    }
    if (checked > 0 || instruments + patterns == 0)
        f.Agree(Count(checked, "pointer", "pointers") + " inside the file");
    else
        f.Short();
    return true;
}

// FastTracker 2: its version, a header whose size leads to the first
// pattern, and sane counts.
bool Xm(const View& v, Findings& f) {
    const Bytes d = v.Head;
    if (!Has(d, 0, 80)) {
        f.Short();
        return true;
    }
    const std::uint64_t header = Le32(d, 60), channels = Le16(d, 68), patterns = Le16(d, 70);
    if (d[37] != 0x1A || Le16(d, 58) < 0x0102 || Le16(d, 58) > 0x0104 || header < 20 ||
        Le16(d, 64) > 256 || channels == 0 || channels > 32 || patterns > 256 ||
        Le16(d, 72) > 128) {
        f.Contradict("header fields that are not a FastTracker 2 module's");
        return true;
    }
    if (patterns == 0) {
        f.Agree("its header");
    } else if (60 + header + 9 > v.FileSize) {
        f.Cut("its first pattern lies past the end");
    } else if (const auto p = Slice(v, 60 + header, 9); !p) {
        f.Short();
    } else if (Le32(*p, 0) < 9 || (*p)[4] != 0 || Le16(*p, 5) == 0 || Le16(*p, 5) > 256) {
        f.Contradict("no pattern header where its header ends");
    } else {
        f.Agree("its header leads to its first pattern");
    }
    return true;
}

// Impulse Tracker: counts, then tables of offsets, each inside the file and
// pointing at an instrument or a sample where the sample holds it.
bool It(const View& v, Findings& f) {
    const Bytes d = v.Head;
    const std::uint64_t orders = Le16(d, 0x20), instruments = Le16(d, 0x22);
    const std::uint64_t samples = Le16(d, 0x24), patterns = Le16(d, 0x26);
    if (!Has(d, 0, 0xC0)) {
        f.Short();
        return true;
    }
    if (orders > 256 || instruments > 99 || samples > 99 || patterns > 256) {
        f.Contradict("counts that are not an Impulse Tracker module's");
        return true;
    }
    const std::uint64_t table = 0xC0 + orders, end = table + 4 * (instruments + samples + patterns);
    if (end > v.FileSize) {
        f.Cut("its offset tables run past the end");
        return true;
    }
    std::uint64_t checked = 0;
    for (std::uint64_t i = 0; i < instruments + samples + patterns && Has(d, table + 4 * i, 4);
         ++i) {
        const std::uint64_t at = Le32(d, table + 4 * i);
        const bool pattern = i >= instruments + samples;
        if ((at != 0 || !pattern) && (at < end || at >= v.FileSize)) {
            f.Contradict("offset " + std::to_string(i) + " outside the file");
            return true;
        }
        if (const auto target = Slice(v, at, 4);
            target && !pattern && !At(*target, 0, i < instruments ? "IMPI" : "IMPS")) {
            f.Contradict("no " + std::string(i < instruments ? "instrument" : "sample") + " at " +
                         std::to_string(at));
            return true;
        }
        ++checked;
    }
    if (checked > 0)
        f.Agree(Count(checked, "offset", "offsets") + " inside the file");
    else
        f.Short();
    return true;
}

} // namespace varnholt::recover::kinds
