// Names as messages and pasted commands show them: the shell must read each
// back as the same bytes, and nothing in a name may reach the terminal raw.
#include "cli/Quote.h"
#include "format/Utf8.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using varnholt::DecodeUtf8At;
using varnholt::cli::ShellQuote;

// What bash makes of the quoted text as one word. (popen's /bin/sh only hands
// bash the script, in plain single quotes.)
std::string ReadBackByBash(const std::string& quoted) {
    std::string script = "printf %s " + quoted;
    for (std::size_t at = 0; (at = script.find('\'', at)) != std::string::npos; at += 4)
        script.replace(at, 1, "'\\''");
    const std::string command = "bash -c '" + script + "'";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return "<popen failed>";
    std::string out;
    char buffer[256];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

// Printable: valid UTF-8 without C0 or C1 controls or DEL.
bool Printable(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        const std::size_t length = DecodeUtf8At(text, i, cp);
        if (length == 0 || cp < 0x20 || (cp >= 0x7F && cp <= 0x9F))
            return false;
        i += length;
    }
    return true;
}

TEST(ShellQuote, TheShellReadsEveryNameBackAndTheTerminalSeesNoControls) {
    const std::string names[] = {
        "report.pdf",
        "a b",
        "it's; touch PWNED; '.v",
        "caf\xC3\xA9.txt", // valid UTF-8
        "caf\xE9.txt",     // a Latin-1 byte
        "\xC0\xAF",        // an overlong '/', not a character
        "\xED\xA0\x80",    // a surrogate
        "x\xC2\x9B"
        "1m", // C1 control (CSI)
        "line\nbreak\ttab\r",
        "\x1B[31mred",
        "-rf",
    };
    for (const std::string& name : names) {
        const std::string quoted = ShellQuote(name);
        EXPECT_EQ(ReadBackByBash(quoted), name) << quoted;
        EXPECT_TRUE(Printable(quoted)) << quoted;
    }
    EXPECT_EQ(ShellQuote("report.pdf"), "report.pdf");
    EXPECT_EQ(ShellQuote("a b"), "'a b'");
}

} // namespace
