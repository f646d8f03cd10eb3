// The checks of an encrypt or decrypt command line, before any file is
// touched: what each refusal says, and what a request that stands holds.
#include "cli/Request.h"
#include "cli/Errors.h"
#include "cli/Options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace varnholt::cli;

CipherRequest Parse(std::vector<std::string> words, Terminals terminals = {}) {
    words.insert(words.begin(), "varnholt-cli");
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    return ParseCipherRequest(ParseArguments(static_cast<int>(words.size()), argv.data()),
                              terminals);
}

// The refusal's text, or "" when the request stands.
std::string Refusal(const std::vector<std::string>& words, Terminals terminals = {}) {
    try {
        Parse(words, terminals);
        return "";
    } catch (const UsageError& e) {
        return e.what();
    }
}

TEST(ParseCipherRequest, RefusesWhatCannotRunOrWouldChangeNothing) {
    const Terminals screen{true, true};
    const std::string nothing = "nothing to do: Level 2's shift is 0 and Level 1 is off";
    struct Case {
        const char* name;
        std::vector<std::string> words;
        Terminals terminals;
        std::string refusal;
    } cases[] = {
        {"no level",
         {"encrypt", "a", "b"},
         {},
         "nothing to do: neither Level 1 nor Level 2 is on"
         ": give -1, -2 or both"},
        {"shift 0 alone",
         {"encrypt", "-2", "--shift", "0", "a", "b"},
         {},
         nothing + ": give -1, or another shift"},
        {"shift 0 alone, deciphering",
         {"decrypt", "-2", "--shift", "0", "a", "b"},
         {},
         nothing + ": give -1, or another shift"},
        {"shift 0 beside Level 1", {"encrypt", "-1", "-2", "--shift", "0", "a", "b"}, {}, ""},
        {"a password comes later", {"encrypt", "-2", "--password-file", "pw", "a", "b"}, {}, ""},
        {"shift out of range",
         {"encrypt", "-2", "--shift", "255", "a", "b"},
         {},
         "--shift takes a number from 0 to 254"},
        {"-r without a folder to write",
         {"decrypt", "-r", "--auto", "a", "b"},
         {},
         "-r deciphers folders into --output-dir DIR"},
        {"--auto with levels",
         {"decrypt", "--auto", "-1", "a", "b"},
         {},
         "--auto finds the levels and the shift itself; give no levels or password"},
        {"binary data to a terminal",
         {"encrypt", "-1", "a", "-"},
         screen,
         "standard output is a terminal; give --force to write binary data to it"},
        {"deciphered data to a terminal",
         {"decrypt", "--auto", "a", "-"},
         screen,
         "standard output is a terminal; give --force to write binary data to it"},
        {"to a terminal with --force", {"encrypt", "-1", "-f", "a", "-"}, screen, ""},
        {"to a pipe", {"encrypt", "-1", "a", "-"}, {}, ""},
        {"a file while on a terminal", {"encrypt", "-1", "a", "b"}, screen, ""},
        {"a batch while on a terminal", {"encrypt", "-1", "a", "--output-dir", "d"}, screen, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Refusal(c.words, c.terminals), c.refusal) << c.name;
}

TEST(ParseCipherRequest, HoldsTheSettingsAndTheFilesGiven) {
    const CipherRequest r = Parse({"decrypt", "-1", "-2", "--shift", "81", "--suffix", ".v", "-r",
                                   "in", "more", "--output-dir", "out"},
                                  {false, true});
    EXPECT_EQ(r.Settings.Mode, varnholt::Direction::Decrypt);
    EXPECT_TRUE(r.Settings.Active.Level1 && r.Settings.Active.Level2);
    EXPECT_EQ(r.Password.Shift, 81);
    EXPECT_EQ(r.Paths, (std::vector<std::string>{"in", "more"}));
    EXPECT_EQ(r.OutputDir, "out");
    EXPECT_EQ(r.Suffix, ".v");
    EXPECT_TRUE(r.Recursive);
    EXPECT_TRUE(r.Output.ShowProgress);
    EXPECT_FALSE(Parse({"encrypt", "-1", "-q", "a", "b"}, {true, true}).Output.ShowProgress);
    EXPECT_FALSE(Parse({"encrypt", "-1", "a", "b"}, {true, false}).Output.ShowProgress);
}

} // namespace
