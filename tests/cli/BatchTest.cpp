// The names a batch writes under --output-dir, the folders it makes for a
// tree, and that it never writes one name twice.
#include "cli/Batch.h"
#include "cli/Errors.h"
#include "cli/Walk.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using namespace varnholt::cli;
using varnholt::Direction;

TEST(OutputName, BaseNameWithTheSuffixAddedOrTakenOff) {
    struct Case {
        std::string source, suffix;
        Direction direction;
        std::string name;
    } cases[] = {
        {"a/b/letter.txt", "", Direction::Encrypt, "letter.txt"},
        {"letter.txt", ".v", Direction::Encrypt, "letter.txt.v"},
        {"dir/letter.txt.v", ".v", Direction::Decrypt, "letter.txt"},
        {"dir/letter.txt", ".v", Direction::Decrypt, "letter.txt"}, // no suffix to take off
        {"dir/.v", ".v", Direction::Decrypt, ".v"},                 // nothing would be left
        {"folder/", "", Direction::Encrypt, "folder"},
        {"a//b//", ".v", Direction::Encrypt, "b.v"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OutputName(c.source, c.suffix, c.direction), c.name) << c.source;
    EXPECT_EQ(BaseName("name"), "name");
}

class Scratch : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/varnholt-batch-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        Dir = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(Dir); }
    void Write(const std::string& name, const std::string& text) {
        std::ofstream(Dir + "/" + name, std::ios::binary) << text;
    }
    std::string Read(const std::string& name) {
        std::ifstream in(Dir + "/" + name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    std::string Dir;
};

TEST_F(Scratch, MakeFoldersMakesWhatIsMissingAndRefusesAFileInTheWay) {
    MakeFolders(Dir, "a/b/c");
    EXPECT_TRUE(std::filesystem::is_directory(Dir + "/a/b/c"));
    MakeFolders(Dir, "a/b"); // there already
    Write("a/file", "x");
    try {
        MakeFolders(Dir, "a/file/d");
        ADD_FAILURE() << "a file in the way was taken for a folder";
    } catch (const FileError& e) {
        EXPECT_EQ(std::string(e.what()), "Not a directory");
        EXPECT_EQ(e.File(), Dir + "/a/file");
    }
}

TEST_F(Scratch, ABatchWritesEachNameOnceAndMirrorsATree) {
    Write("one.v", "ab");
    std::filesystem::create_directories(Dir + "/other");
    Write("other/one.v", "cd");
    std::filesystem::create_directories(Dir + "/tree/deep");
    Write("tree/deep/two.v", "ef");
    std::filesystem::create_directories(Dir + "/out");

    CipherRequest r;
    r.Settings.Mode = Direction::Decrypt;
    r.Settings.Active.Level1 = true;
    r.OutputDir = Dir + "/out";
    r.Suffix = ".v";
    r.Recursive = true;
    r.Paths = {Dir + "/one.v", Dir + "/other/one.v", Dir + "/tree"};
    // The second one.v would replace the first: it fails alone.
    EXPECT_EQ(RunBatch(r), ExitFailed);
    EXPECT_EQ(Read("out/one"), "ba");
    EXPECT_EQ(Read("out/deep/two"), "fe");
}

TEST_F(Scratch, ATreeIsListedInTheByteOrderOfItsPathsWithTheOutputFolderLeftOut) {
    // Sorted by whole paths, not folder by folder: "a-c" comes before
    // "a/b", as '-' is below '/'; a byte above 0x7f after every ASCII one.
    for (const char* folder : {"t/a", "t/out/deep"})
        std::filesystem::create_directories(Dir + "/" + folder);
    for (const char* file : {"t/a/b", "t/a-c", "t/B", "t/\xe9", "t/out/x", "t/out/deep/y"})
        Write(file, "x");
    struct stat out {};
    ASSERT_EQ(::stat((Dir + "/t/out").c_str(), &out), 0);
    std::vector<std::string> listed;
    for (const Entry& e : Expand({Dir + "/t"}, true, Excluded{out.st_dev, out.st_ino})) {
        EXPECT_EQ(e.Error, 0) << e.Path;
        EXPECT_TRUE(e.Walked);
        listed.push_back(e.Path.substr(Dir.size() + 3));
    }
    EXPECT_EQ(listed, (std::vector<std::string>{"B", "a-c", "a/b", "\xe9"}));
}

} // namespace
