// Files enciphered with one password, decided together: what no file says
// alone the pool says, and no file is deciphered against its own reading.
#include "recover/Pool.h"
#include "recover/Recover.h"
#include "recover/Report.h"
#include "recover/Verdict.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

using namespace varnholt::recover;

namespace {

std::vector<std::uint8_t> Encipher(const std::string& text, bool level1, int shift) {
    std::vector<std::uint8_t> data(text.begin(), text.end());
    for (std::size_t k = 0; level1 && k + 1 < data.size(); k += 2)
        std::swap(data[k], data[k + 1]);
    for (auto& b : data)
        b = static_cast<std::uint8_t>(b + shift);
    return data;
}

PoolFile Pooled(const std::string& text, bool level1, int shift) {
    const std::vector<std::uint8_t> sample = Encipher(text, level1, shift);
    return PoolEvidence(sample, RankSettings(FileSample::Whole(sample), ReportedCandidates));
}

// Notes of a few words, and one-line tables: too short for any setting
// alone. Each note tells its pairs from their swapped reading by its own
// bytes.
const std::vector<std::string> Notes = {"ok, done\n",  "see you\n", "call me\n", "yes, go\n",
                                        "on my way\n", "Thanks!\n", "at home\n", "lunch?\n\n"};

std::vector<std::string> TableRows() {
    std::mt19937 random(11);
    std::vector<std::string> rows;
    for (int i = 0; i < 12; ++i) {
        char row[48];
        std::snprintf(row, sizeof row, "%u\t%u\t%u\n", unsigned(random() % 100),
                      unsigned(random() % 1000), unsigned(random() % 10));
        rows.push_back(row);
    }
    return rows;
}

const std::string Prose =
    "It was the best of times, it was the worst of times, it was the age of wisdom, it was "
    "the age of foolishness, it was the epoch of belief, it was the epoch of incredulity, it "
    "was the season of Light, it was the season of Darkness, it was the spring of hope.\n";

bool Names(const Candidate& c, bool level1, int shift) {
    return c.Level1 == level1 && c.Shift == shift;
}

TEST(RankTogether, DecidesWhatNoShortFileCanAlone) {
    const std::vector<std::pair<const char*, std::vector<std::string>>> sets = {
        {"notes", Notes}, {"table rows", TableRows()}};
    for (const auto& [name, texts] : sets) {
        for (const auto& [level1, shift] : {std::pair{false, 3}, {true, 150}, {true, 0}}) {
            SCOPED_TRACE(std::string(name) + (level1 ? ", Level 1" : "") + ", shift " +
                         std::to_string(shift));
            std::vector<PoolFile> files;
            for (const std::string& text : texts) {
                files.push_back(Pooled(text, level1, shift));
                EXPECT_NE(Unsure(files.back().Own), "") << text;
            }
            const PooledRanking pooled = RankTogether(files);
            EXPECT_EQ(pooled.Unsure, "");
            ASSERT_FALSE(pooled.Candidates.empty());
            EXPECT_TRUE(Names(pooled.Candidates[0], level1, shift));
            EXPECT_GE(pooled.Margin, AutoMarginBits);
            // A row of digits may read as digits with its pairs swapped:
            // such a row is not written, the others are.
            std::size_t written = 0;
            for (const std::string& refusal : pooled.Refused) {
                if (refusal.empty())
                    ++written;
                else
                    EXPECT_NE(refusal.find("pairs swapped"), std::string::npos) << refusal;
            }
            EXPECT_GE(written, name == std::string("notes") ? texts.size() : texts.size() / 2);
        }
    }
}

TEST(RankTogether, RefusesAFileWhoseOwnReadingContradicts) {
    struct Case {
        const char* Name;
        PoolFile Odd;
        const char* Said;
    };
    const Case cases[] = {
        // Enciphered with another password: sure of its own settings alone.
        {"sure of another shift", Pooled(Prose + Prose, false, 41), "shift 41"},
        // The same shift with Level 1 the other way: unsure alone, but its
        // byte statistics and its compression both side against the pool.
        {"Level 1 the other way", Pooled("nameserver 10.255.255.53\n", true, 40), "Level 1 on"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<PoolFile> files;
        for (const std::string& text : Notes)
            files.push_back(Pooled(text, false, 40));
        files.insert(files.begin() + 3, c.Odd);
        const PooledRanking pooled = RankTogether(files);
        EXPECT_EQ(pooled.Unsure, "");
        ASSERT_FALSE(pooled.Candidates.empty());
        EXPECT_TRUE(Names(pooled.Candidates[0], false, 40));
        for (std::size_t i = 0; i < files.size(); ++i)
            EXPECT_EQ(pooled.Refused[i].empty(), i != 3) << i << ": " << pooled.Refused[i];
        EXPECT_NE(pooled.Refused[3].find(c.Said), std::string::npos) << pooled.Refused[3];
    }
}

TEST(RankTogether, WritesNoFileOnTheClaimOfOnePasswordAlone) {
    std::vector<PoolFile> files;
    for (const std::string& text : Notes)
        files.push_back(Pooled(text, true, 40));
    // Random bytes, as a piece of a compressed file reads: nothing in them
    // says which password they had, so the pool's word is all there is.
    std::mt19937 noise(3);
    std::string bytes(2000, '\0');
    for (char& c : bytes)
        c = static_cast<char>(noise());
    files.push_back(Pooled(bytes, true, 40));
    const PooledRanking pooled = RankTogether(files);
    EXPECT_EQ(pooled.Unsure, "");
    ASSERT_FALSE(pooled.Candidates.empty());
    EXPECT_TRUE(Names(pooled.Candidates[0], true, 40));
    for (std::size_t i = 0; i + 1 < files.size(); ++i)
        EXPECT_EQ(pooled.Refused[i], "") << i;
    EXPECT_NE(pooled.Refused.back().find("say nothing"), std::string::npos)
        << pooled.Refused.back();
}

TEST(RankTogether, IsUnsureWhereTheFilesDisagree) {
    // Half the files under one password, half under another.
    std::vector<PoolFile> halves;
    for (int i = 0; i < 4; ++i)
        halves.push_back(Pooled(Prose.substr(std::size_t(i) * 10), false, i % 2 ? 90 : 200));
    // Numeric tables, which the byte statistics read with Level 1 the wrong
    // way round: the pair order, which needs no model, says otherwise.
    std::mt19937 random(5);
    std::vector<PoolFile> tables;
    for (int f = 0; f < 8; ++f) {
        std::string table;
        for (int line = 0; line < 20; ++line) {
            char row[64];
            std::snprintf(row, sizeof row, "%u,%u,0.%06u\n", unsigned(random() % 1000000),
                          unsigned(random() % 10000), unsigned(random() % 1000000));
            table += row;
        }
        tables.push_back(Pooled(table, true, 77));
    }
    // Hex dumps, which the byte statistics and the pair repeats both read
    // with Level 1 the wrong way round: compression, which knows no kind,
    // says otherwise.
    std::vector<PoolFile> dumps;
    for (int f = 0; f < 6; ++f) {
        std::string dump;
        for (int line = 0; line < 12; ++line) {
            char row[96];
            int at = std::snprintf(row, sizeof row, "%08x ", line * 16);
            for (int b = 0; b < 16; ++b)
                at += std::snprintf(row + at, sizeof row - std::size_t(at), " %02x",
                                    unsigned(random() % 256));
            dump += std::string(row) + "\n";
        }
        dumps.push_back(Pooled(dump, true, 90));
    }
    {
        // Sure of their true settings or of none.
        const PooledRanking pooled = RankTogether(dumps);
        if (pooled.Unsure.empty()) {
            EXPECT_TRUE(Names(pooled.Candidates[0], true, 90))
                << LevelsText(pooled.Candidates[0]) << " " << pooled.Margin;
        }
    }
    // One file's margin is what it was alone, however many files add
    // nothing (random bytes, as compressed files read).
    std::mt19937 noise(9);
    std::vector<PoolFile> alone = {Pooled(Notes[4], true, 60)};
    EXPECT_NE(Unsure(alone[0].Own), "");
    for (int f = 0; f < 6; ++f) {
        std::string bytes(300, '\0');
        for (char& c : bytes)
            c = static_cast<char>(noise());
        alone.push_back(Pooled(bytes, true, 60));
    }
    // Two files sure alone of different settings: not one password, however
    // many files say nothing.
    const std::vector<PoolFile> split = {Pooled(Prose + Prose, false, 40), alone[1],
                                         Pooled(Prose + Prose, true, 90), alone[2]};
    for (const auto& [name, files] : {std::pair{"two passwords", halves},
                                      {"two sure files that disagree", split},
                                      {"numeric tables", tables},
                                      {"one short file among noise", alone},
                                      {"no files", {}}}) {
        SCOPED_TRACE(name);
        const PooledRanking pooled = RankTogether(files);
        EXPECT_NE(pooled.Unsure, "");
        EXPECT_EQ(pooled.OnlySureAlone, "");
        EXPECT_EQ(pooled.Refused.size(), files.size());
    }
}

TEST(RankTogether, WhereUnsureDeciphersOnlyTheFilesSureAloneThatAgree) {
    std::mt19937 noise(9);
    const auto random = [&] {
        std::string bytes(300, '\0');
        for (char& c : bytes)
            c = static_cast<char>(noise());
        return Pooled(bytes, true, 60);
    };
    // The pool cannot vouch for the files that say nothing, but the files
    // sure on their own stay as sure as they are alone.
    const std::vector<std::pair<const char*, std::vector<PoolFile>>> sets = {
        {"one sure file among noise",
         {Pooled(Prose + Prose, false, 40), random(), random(), random()}},
        {"two sure files that agree among noise",
         {random(), Pooled(Prose + Prose, false, 40), random(), random(), random(),
          Pooled(Prose.substr(20) + Prose, false, 40), random()}},
    };
    for (const auto& [name, files] : sets) {
        SCOPED_TRACE(name);
        const PooledRanking pooled = RankTogether(files);
        EXPECT_EQ(pooled.Unsure, "");
        EXPECT_NE(pooled.OnlySureAlone, "");
        ASSERT_FALSE(pooled.Candidates.empty());
        EXPECT_TRUE(Names(pooled.Candidates[0], false, 40));
        for (std::size_t i = 0; i < files.size(); ++i)
            EXPECT_EQ(pooled.Refused[i].empty(), Unsure(files[i].Own).empty())
                << i << ": " << pooled.Refused[i];
    }
}

} // namespace

namespace {

TEST(RankTogether, CountsEachFileOnce) {
    // A lone note's own best reading is no sure one; counted six times it
    // would lead by six times its margin.
    PoolFile note = Pooled("at home\n", false, 70);
    PoolFile linked = Pooled("see you\n", false, 70);
    linked.Identity = note.Identity = "8:1234";
    PoolFile collided = Pooled("see you\n", false, 70);
    collided.Content = note.Content;
    struct Case {
        const char* Name;
        std::vector<PoolFile> Files;
        std::vector<std::size_t> VoteOf;
    };
    const std::vector<Case> cases = {
        {"five copies", {note, note, note, note, note, note}, {0, 0, 0, 0, 0, 0}},
        // The same identity is the same file, read again after a change.
        {"the same file", {note, linked}, {0, 0}},
        // One hash is no proof: another file's evidence is another vote.
        {"a hash that collides", {note, collided}, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const PooledRanking pooled = RankTogether(c.Files);
        EXPECT_EQ(pooled.VoteOf, c.VoteOf);
        // One note's evidence alone, however often it is given: nothing is
        // decided, nothing written.
        if (c.Files.size() > 2) {
            EXPECT_NE(pooled.Unsure, "");
            EXPECT_EQ(pooled.OnlySureAlone, "");
        }
    }
    // Copies among other files: the others decide, and a copy is written
    // as its original is.
    std::vector<PoolFile> files;
    for (const std::string& text : Notes)
        files.push_back(Pooled(text, false, 70));
    files.push_back(files[2]);
    files.push_back(Pooled("got it.\n", false, 70));
    files.push_back(files.back());
    const PooledRanking pooled = RankTogether(files);
    EXPECT_EQ(pooled.Unsure, "");
    ASSERT_FALSE(pooled.Candidates.empty());
    EXPECT_TRUE(Names(pooled.Candidates[0], false, 70));
    EXPECT_EQ(pooled.VoteOf[Notes.size()], 2u);
    EXPECT_EQ(pooled.Refused[Notes.size()], "");
    EXPECT_EQ(pooled.Refused[Notes.size() + 2], pooled.Refused[Notes.size() + 1]);
    EXPECT_NE(pooled.Refused.back(), "");
    EXPECT_NE(pooled.Candidates[0].Why.find(std::to_string(Notes.size() + 1) + " files"),
              std::string::npos)
        << pooled.Candidates[0].Why;
}

TEST(RankTogether, WritesOnlyFilesThatTellTheirOwnTwins) {
    struct Case {
        const char* Name;
        PoolFile Odd;
        const char* Refusal; // "" where it is written
    };
    const Case cases[] = {
        // Short notes enciphered with the other Level 1 at the pool's shift
        // read as text either way: their bytes must tell.
        {"the other Level 1, a short note", Pooled("see you soon\n", true, 90), "pairs swapped"},
        {"the other Level 1, a question", Pooled("where are you?\n", true, 90), "pairs swapped"},
        // Enciphered like the others, but its pairs swapped read as well.
        {"pairs that tell nothing", Pooled("got it.\n", false, 90), "pairs swapped"},
        // Capitals without a space under another password 32 higher read
        // as lower case at the pool's shift: nothing tells the two apart.
        {"capitals 32 higher", Pooled("ATTACKATDAWN", false, 122), "case turned"},
        // One line break tells little: capitals read 32 higher as lower
        // case end in a '*' instead.
        {"capitals and a line break", Pooled("DINNER\n", false, 90), "case turned"},
        // Capitals with a space and a line break: they tell, and without the
        // lower-case letters' say, they tell too little for a wrong reading.
        {"capitals 32 higher, spaced", Pooled("HELLO WORLD\n", false, 122), "case turned"},
        // Its '!' reads as 'A' at the pool's shift: not every letter stays a
        // letter, but every letter of the twin was one.
        {"capitals 32 higher, exclaimed", Pooled("GRANTED FILES!\n", false, 122), "case turned"},
        // Long words in lower case outweigh a few spaces read as '@' by the
        // model's taste for lower case, which is no witness.
        {"capitals 32 higher, long words", Pooled("CHOOSING THEIR LICENSE\n", false, 122),
         "case turned"},
        // Its spaces and line break tell the case.
        {"capitals with spaces", Pooled("ATTACK AT DAWN\n", false, 90), ""},
        // UTF-8's lead bytes read 32 apart as letters of a code page too,
        // but the encoding breaks there.
        {"Cyrillic in UTF-8", Pooled("Добрый день!\n", false, 90), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<PoolFile> files;
        for (const std::string& text : Notes)
            files.push_back(Pooled(text, false, 90));
        files.push_back(c.Odd);
        const PooledRanking pooled = RankTogether(files);
        EXPECT_EQ(pooled.Unsure, "");
        ASSERT_FALSE(pooled.Candidates.empty());
        EXPECT_TRUE(Names(pooled.Candidates[0], false, 90));
        for (std::size_t i = 0; i + 1 < files.size(); ++i)
            EXPECT_EQ(pooled.Refused[i], "") << i;
        if (*c.Refusal == '\0')
            EXPECT_EQ(pooled.Refused.back(), "");
        else
            EXPECT_NE(pooled.Refused.back().find(c.Refusal), std::string::npos)
                << pooled.Refused.back();
    }
    // Only capitals without spaces, under one password: whichever case the
    // pool names, no file is written in it.
    std::vector<PoolFile> capitals;
    for (const char* text :
         {"HELLOWORLD", "ATTACKATDAWN", "MEETMEATNOON", "SENDMONEY", "NOTHINGTODECLARE"})
        capitals.push_back(Pooled(text, false, 90));
    const PooledRanking pooled = RankTogether(capitals);
    for (const std::string& refusal : pooled.Refused)
        EXPECT_TRUE(!pooled.Unsure.empty() || !refusal.empty());
}

// Texts each behind an 18-byte Targa header that another shift reads (an
// 8-bit grey image one pixel wide whose pixels fill the file): every file of
// the folder has both readings, and its structure stands for the one, its
// text for the other; summing the files' byte statistics tells nothing a
// witness would.
TEST(RankTogether, WritesNoFileARivalReadingStandsFor) {
    const std::vector<std::string> texts = {
        Prose + Prose,
        "Permission is hereby granted, free of charge, to any person obtaining a copy of this "
        "software and associated documentation files, to deal in the Software without "
        "restriction, including without limitation the rights to use, copy and modify it.\n",
        "The quick brown fox jumps over the lazy dog. Pack my box with five dozen liquor jugs. "
        "How vexingly quick daft zebras jump! Sphinx of black quartz, judge my vow, and the "
        "five boxing wizards jump quickly over the fence by the old mill.\n"};
    std::vector<PoolFile> files;
    for (const std::string& text : texts) {
        const std::uint16_t pixels = static_cast<std::uint16_t>(text.size());
        std::vector<std::uint8_t> file = {0,
                                          0,
                                          3,
                                          0,
                                          0,
                                          0,
                                          0,
                                          0,
                                          0,
                                          0,
                                          0,
                                          0,
                                          1,
                                          0,
                                          static_cast<std::uint8_t>(pixels & 0xFF),
                                          static_cast<std::uint8_t>(pixels >> 8),
                                          8,
                                          0};
        for (auto& b : file)
            b = static_cast<std::uint8_t>(b + 10);
        const std::vector<std::uint8_t> body = Encipher(text, false, 60);
        file.insert(file.end(), body.begin(), body.end());
        files.push_back(
            PoolEvidence(file, RankSettings(FileSample::Whole(file), ReportedCandidates)));
    }
    const PooledRanking pooled = RankTogether(files);
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(!pooled.Unsure.empty() || !pooled.Refused[i].empty());
    }
}

} // namespace
