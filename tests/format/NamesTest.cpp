// A batch's result paths, their order and the names too long to write:
// the command line and the browser page both take them from here.
#include "format/Names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using varnholt::Direction;

TEST(ResultPath, KeepsTheFoldersAndNamesTheFileAsTheBatchDoes) {
    struct Case {
        std::string relative;
        Direction direction;
        std::string path;
    } cases[] = {
        {"d/e/a.txt", Direction::Encrypt, "d/e/a.txt.enc"},
        {"d/a.txt.enc", Direction::Decrypt, "d/a.txt"},
        {"d/a.txt.ENC", Direction::Decrypt, "d/a.txt.ENC"}, // the suffix's case as given
        {"d/.enc", Direction::Decrypt, "d/.enc"},
        {"a.txt", Direction::Encrypt, "a.txt.enc"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(varnholt::ResultPath(c.relative, ".enc", c.direction), c.path) << c.relative;
}

TEST(PathOrder, ByTheBytesOfThePaths) {
    // Space, dot and slash in byte order; bytes past ASCII after them all,
    // as unsigned; equal paths keep their order.
    const std::vector<std::string> paths = {"a/b", "a.txt", "\xc3\xa9", "a b", "B", "a.txt"};
    EXPECT_EQ(varnholt::PathOrder(paths), (std::vector<std::size_t>{4, 3, 1, 5, 0, 2}));
}

TEST(NameTooLong, AnyPartOverNameMaxBytes) {
    const std::string longest(varnholt::NameMax, 'x');
    EXPECT_FALSE(varnholt::NameTooLong(longest));
    EXPECT_FALSE(varnholt::NameTooLong("d/" + longest + "/" + longest));
    EXPECT_TRUE(varnholt::NameTooLong(longest + "x"));
    EXPECT_TRUE(varnholt::NameTooLong("d/" + longest + "x/a"));
    // Bytes, not characters: 128 two-byte characters are 256 bytes.
    std::string wide;
    for (int i = 0; i < 128; ++i)
        wide += "\xc3\xa9";
    EXPECT_TRUE(varnholt::NameTooLong(wide));
}

} // namespace
