// Files built to fool recover: a reading is sure only where every rival
// reading is ruled out by something besides the byte model's preference.
// Each fixture is the smallest case of the fault its rule answers.
#include "recover/Recover.h"
#include "recover/Report.h"
#include "recover/Verdict.h"
#include "recover/Witnesses.h"
#include "recover/kinds/Read.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace varnholt::recover;

namespace {

using Data = std::vector<std::uint8_t>;

const std::string Prose =
    "It was the best of times, it was the worst of times, it was the age of wisdom, it was "
    "the age of foolishness, it was the epoch of belief, it was the epoch of incredulity, it "
    "was the season of Light, it was the season of Darkness, it was the spring of hope.\n";

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

Data Of(const std::string& s) {
    return {s.begin(), s.end()};
}

Data Swapped(Data d) {
    for (std::size_t k = 0; k + 1 < d.size(); k += 2)
        std::swap(d[k], d[k + 1]);
    return d;
}

Data Shifted(Data d, int shift) {
    for (auto& b : d)
        b = static_cast<std::uint8_t>(b + shift);
    return d;
}

Data Encipher(const Data& d, bool level1, int shift) {
    return Shifted(level1 ? Swapped(d) : d, shift);
}

void Put16(Data& d, std::uint32_t v) {
    d.push_back(static_cast<std::uint8_t>(v));
    d.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Put32(Data& d, std::uint32_t v, bool big) {
    for (int i = 0; i < 4; ++i)
        d.push_back(static_cast<std::uint8_t>(v >> (8 * (big ? 3 - i : i))));
}

// Whether a byte read 32 higher is still clean 8-bit text.
bool CleanAt32(std::uint8_t b) {
    const auto c = static_cast<std::uint8_t>(b + 32);
    return (c >= 0x20 && c < 0x7F) || c >= 0x80 || c == '\n' || c == '\r' || c == '\t';
}

// A PNG image whose every byte, 32 higher, is clean text, and whose image
// data is prose 32 lower: read 32 higher it is the prose with a line of
// odd letters in front, and read as it is, a PNG whose chunks and CRCs all
// check out. The width and the data's last letter are chosen so that the
// CRCs are clean too.
Data PngUnderText(const std::string& text) {
    const auto chunk = [](Data& out, const std::string& type, const Data& body) {
        Put32(out, static_cast<std::uint32_t>(body.size()), true);
        Data typed = Of(type);
        typed.insert(typed.end(), body.begin(), body.end());
        out.insert(out.end(), typed.begin(), typed.end());
        Put32(out, varnholt::recover::kinds::Crc32(typed), true);
    };
    const auto clean = [](const Data& d) { return std::all_of(d.begin(), d.end(), CleanAt32); };
    for (std::uint32_t width = 16; width < 4096; ++width) {
        Data out = Of("\x89PNG\r\n\x1A\n");
        Data header;
        Put32(header, width, true);
        Put32(header, 16, true);
        header.insert(header.end(), {8, 0, 0, 0, 0});
        chunk(out, "IHDR", header);
        for (char last = 'a'; last <= 'z'; ++last) {
            Data image = out;
            chunk(image, "IDAT", Shifted(Of(text + last + "\n"), -32));
            chunk(image, "IEND", {});
            if (clean(image))
                return image;
        }
    }
    ADD_FAILURE() << "no clean PNG";
    return {};
}

// An 18-byte Targa header of an 8-bit grey image one pixel wide whose
// pixels fill the file.
Data TargaHeader(std::size_t pixels) {
    Data h = {0, 0, 3};
    Put16(h, 0);
    Put16(h, 0);
    h.push_back(0);
    Put16(h, 0);
    Put16(h, 0);
    Put16(h, 1);
    Put16(h, static_cast<std::uint32_t>(pixels));
    h.insert(h.end(), {8, 0});
    return h;
}

// A PCM WAV of 8-bit mono samples.
Data Wave8(const Data& samples) {
    Data out = Of("RIFF");
    Put32(out, static_cast<std::uint32_t>(36 + samples.size()), false);
    const Data format = Of("WAVEfmt ");
    out.insert(out.end(), format.begin(), format.end());
    Put32(out, 16, false);
    Put16(out, 1);
    Put16(out, 1);
    Put32(out, 8000, false);
    Put32(out, 8000, false);
    Put16(out, 1);
    Put16(out, 8);
    const Data data = Of("data");
    out.insert(out.end(), data.begin(), data.end());
    Put32(out, static_cast<std::uint32_t>(samples.size()), false);
    out.insert(out.end(), samples.begin(), samples.end());
    return out;
}

Data Fixture(const std::string& name) {
    std::ifstream in(std::string(VARNHOLT_RECOVER_FIXTURES) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return {std::istreambuf_iterator<char>(in), {}};
}

Ranking Rank(const Data& enciphered) {
    return RankSettings(FileSample::Whole(enciphered), ReportedCandidates);
}

// The file as a pipe gives it: a stream longer than the sample, whose size
// is not known.
Ranking RankStream(const Data& enciphered) {
    return RankSettings({enciphered, {}, enciphered.size(), false}, ReportedCandidates);
}

const Witness* Named(const Ranking& r, WitnessId id) {
    for (const Witness& w : r.Witnesses)
        if (w.Id == id)
            return &w;
    return nullptr;
}

struct Case {
    const char* Name;
    Data Enciphered;
    bool Stream;
    WitnessId Objects; // the witness that must object
    const char* Words; // what its reason must say
};

} // namespace

// Each rival reading leaves the best unsure, named in its refusal, however
// the model ranks them.
TEST(Rivals, AReadingNothingButTheModelRulesOutMakesTheBestUnsure) {
    const std::string text = Repeat(Prose, 8);
    const Data png = PngUnderText(Repeat(Prose, 6));
    const Data longPng = PngUnderText(Repeat(Prose, 70));
    ASSERT_GT(longPng.size(), RecoverSampleSize);
    // The header at shift 10, the text after it at shift 60.
    Data framed = Shifted(TargaHeader(text.size()), 10);
    const Data body = Shifted(Of(text), 60);
    framed.insert(framed.end(), body.begin(), body.end());
    const std::vector<Case> cases = {
        // The text 32 away reads as a PNG whose CRCs check out.
        {"a PNG read as text", Encipher(Shifted(png, 32), false, 90), false, WitnessId::Rivals,
         "PNG image (its structure checks out)"},
        // From a pipe the size is not known, and the PNG cannot be checked
        // to its end: its magic is enough to stand.
        {"a PNG read as text, from a pipe", Encipher(Shifted(longPng, 32), true, 90), true,
         WitnessId::Rivals, "PNG image (its magic is there)"},
        // What the Targa header frames is the text itself at another shift.
        {"text under a Targa header at another shift", framed, false, WitnessId::Rivals,
         "Targa image frames read as clean text"},
        // Only the model's taste for lower case tells the note from its
        // capitals 32 away.
        {"a note of capitals alone", Encipher(Of("THEKEYISUNDERTHEMATBYTHEBACKDOOR\n"), false, 100),
         false, WitnessId::Rivals, "the same letters in the other case"},
        // Quiet headerless 8-bit sound that one shift reads as lines of
        // digits: its steps are the same at every shift.
        {"a quiet tone", Encipher(Fixture("quiet-tone.u8"), true, 8), false, WitnessId::Rivals,
         "as a sound's samples do"},
        // Ten bytes that another shift reads as a netpbm header whose raster
        // ends with the file, before lines of asterisks: the raster, read at
        // the text's shift, is the whole file's runner-up, and only those ten
        // bytes tell the two, by the model alone.
        {"text under a netpbm header", Encipher(Fixture("netpbm-head-over-art.bin"), false, 39),
         false, WitnessId::Rivals, "the whole file with it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Ranking r = c.Stream ? RankStream(c.Enciphered) : Rank(c.Enciphered);
        ASSERT_EQ(r.CannotTell, "");
        const Witness* w = Named(r, c.Objects);
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->Applies && !w->Agrees) << w->Why;
        EXPECT_NE(w->Why.find(c.Words), std::string::npos) << w->Why;
        EXPECT_NE(Unsure(r), "");
    }
}

// An 8-bit BMP of a few grey levels.
Data Bitmap(const Data& pixels, std::uint32_t width) {
    const auto height = static_cast<std::uint32_t>(pixels.size() / width);
    constexpr std::uint32_t Offset = 14 + 40 + 1024;
    Data out = Of("BM");
    Put32(out, Offset + width * height, false);
    Put32(out, 0, false);
    Put32(out, Offset, false);
    for (const std::uint32_t v : {40u, width, height})
        Put32(out, v, false);
    Put16(out, 1);
    Put16(out, 8);
    for (const std::uint32_t v : {0u, width * height, 2835u, 2835u, 256u, 0u})
        Put32(out, v, false);
    for (std::uint32_t i = 0; i < 256; ++i)
        Put32(out, i * 0x010101u, false);
    out.insert(out.end(), pixels.begin(), pixels.begin() + width * height);
    return out;
}

// Where nothing but the model's preference is left to a rival, a file of
// the same kind stays sure: a space, a digit or a stop tells the case of a
// note, a line break read 32 away is no letter, and a picture of three
// grey levels that some shift reads as letters, spaces and line breaks is
// no text: text has a wider alphabet.
TEST(Rivals, WhatTellsTheRivalApartKeepsTheBestSure) {
    Data levels;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 64; ++x)
            levels.push_back(x == 63 ? 0x35 : (x + y) % 9 == 0 ? 0x4B : 0x8C);
    struct File {
        const char* Name;
        Data Plain;
        bool Sure; // a note this short leaves Level 1 to chance all the same
    };
    const std::vector<File> files = {
        {"a note with spaces and stops",
         Of("Meet me at the station at noon tomorrow, by the clock. Bring the key and the map.\n"),
         false},
        {"lines of letters", Of(Repeat("helloworld\n", 20)), true},
        {"a bitmap of three grey levels", Bitmap(levels, 64), true},
    };
    for (const File& f : files) {
        SCOPED_TRACE(f.Name);
        const Ranking r = Rank(Encipher(f.Plain, false, 100));
        const Witness* w = Named(r, WitnessId::Rivals);
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->Agrees) << w->Why;
        if (f.Sure) {
            EXPECT_EQ(Unsure(r), "");
        }
    }
}

// A structure's framed data read at a rival's shift is that rival's
// evidence too: the margin over the text the data reads as counts the
// header's fixed bits and the bytes outside the data alone, and it is
// named, since it is not the row listed next.
TEST(Rivals, FramedDataLendsNoBitsOverTheRivalWhoseShiftReadsIt) {
    const std::string text = Repeat(Prose, 40);
    Data file = Shifted(TargaHeader(text.size()), 10);
    const Data body = Shifted(Of(text), 60);
    file.insert(file.end(), body.begin(), body.end());
    const Ranking r = Rank(file);
    ASSERT_EQ(r.CannotTell, "");
    ASSERT_EQ(r.Candidates[0].Kind, "Targa image");
    ASSERT_EQ(r.Candidates[0].Shift, 10);
    EXPECT_NE(r.MarginAgainst.find("shift 60"), std::string::npos) << r.MarginAgainst;
    const Candidate& text60 = *std::find_if(r.Candidates.begin(), r.Candidates.end(),
                                            [](const Candidate& c) { return c.Shift == 60; });
    // The header's 18 bytes earn a few dozen bits, the text thousands.
    EXPECT_LT(r.Margin, 200);
    EXPECT_LT(r.Margin, r.Candidates[0].Score - text60.Score);
    EXPECT_NE(FileLine("f", r).find("ahead of Level 1 off, shift 60"), std::string::npos)
        << FileLine("f", r);
}

// The list reads in the order recover decides: a verified structure goes
// above a reading the model likes better that a witness rejects (text with
// controls, binary data nothing checks), and the margin printed is against
// the row below, negative here.
TEST(Rivals, AVerifiedStructureIsListedAboveTheReadingsAWitnessRejects) {
    // A WAV whose samples are text with its pairs swapped: read with Level
    // 1 on it is that text, behind the header's controls.
    const Data wave = Wave8(Swapped(Of(Repeat(Prose, 14))));
    const Ranking r = Rank(Encipher(wave, false, 77));
    ASSERT_EQ(r.CannotTell, "");
    EXPECT_EQ(r.Candidates[0].Kind, "WAV audio");
    EXPECT_FALSE(r.Candidates[0].Level1);
    EXPECT_EQ(r.Candidates[0].Shift, 77);
    EXPECT_LT(r.Margin, 0);
    EXPECT_NE(Confidence(r, 0).find("behind the next"), std::string::npos) << Confidence(r, 0);
    EXPECT_NE(Unsure(r), "");
}

// The shift of ASCII text needs its byte values' own evidence: pairs speak
// of Level 1 and of neighbours, not of which shift made the letters.
TEST(Rivals, TheShiftOfTextNeedsItsByteValuesOwnEvidence) {
    const Data enciphered = Encipher(Of(Repeat(Prose, 6)), false, 40);
    Ranking ranking;
    ranking.Margin = 1000;
    struct Row {
        double Own, Other;
        bool Agrees;
    };
    for (const Row& row : {Row{-841.5, -2000, false}, Row{300, 500, false}, Row{510, 500, false},
                           Row{800, 500, true}}) {
        SCOPED_TRACE(row.Own);
        BestReading best{
            {false, 40}, "ASCII text", ByteClass::Text, std::nullopt,       false, 0, false,
            {},          row.Own,      row.Other,       TextEncoding::Ascii};
        const auto witnesses = AskWitnesses(FileSample::Whole(enciphered), best, ranking);
        const auto shift = std::find_if(witnesses.begin(), witnesses.end(),
                                        [](const Witness& w) { return w.Id == WitnessId::Shift; });
        ASSERT_NE(shift, witnesses.end());
        EXPECT_TRUE(shift->Applies);
        EXPECT_EQ(shift->Agrees, row.Agrees) << shift->Why;
    }
}

// Binary data nothing checks is told from its pairs swapped by the repeats
// of its pairs alone, however far below the next row lies: the margin says
// which reading it is measured against.
TEST(Rivals, TheMarginOfBinaryDataNamesTheTwinItIsMeasuredAgainst) {
    // Records of a random number and a small one: their pairs repeat
    // little either way round.
    Data records;
    std::uint32_t state = 7;
    for (std::uint32_t i = 0; i < 2000; ++i) {
        state = state * 1103515245u + 12345u;
        Put16(records, state >> 16);
        records.insert(records.end(), {0, 0, static_cast<std::uint8_t>(state >> 8 & 7), 0, 0, 0});
    }
    const Ranking r = Rank(Encipher(records, true, 50));
    ASSERT_EQ(r.CannotTell, "");
    ASSERT_EQ(r.Candidates[0].Kind, "binary data");
    EXPECT_LT(r.Margin, r.Candidates[0].Score - r.Candidates[1].Score);
    const std::string twin = std::string("Level 1 ") + (r.Candidates[0].Level1 ? "off" : "on") +
                             ", shift 50, the same bytes";
    EXPECT_NE(r.MarginAgainst.find(twin), std::string::npos) << r.MarginAgainst;
    EXPECT_NE(Unsure(r), "");
}
