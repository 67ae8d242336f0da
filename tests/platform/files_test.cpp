#include "platform/files.h"
#include "tests/support/tool.h"

#include <gtest/gtest.h>

namespace {

using testsupport::ScratchDir;

WString path(const ScratchDir& dir, const char* name) { return platform::fromUtf8(dir.file(name)); }

TEST(File, CreateTruncatesAndIsNotShared) {
    ScratchDir dir;
    testsupport::writeFile(dir.file("out.pdf"), "old content that is longer");
    platform::File f = platform::File::createAlways(path(dir, "out.pdf"));
    ASSERT_TRUE(f.isOpen());
    EXPECT_EQ(f.size(), 0);
    // A second writer of the same file is refused while the first has it.
    EXPECT_FALSE(platform::File::createAlways(path(dir, "out.pdf")).isOpen());
    ASSERT_TRUE(f.write("abc", 3));
    EXPECT_EQ(f.position(), 3);
    EXPECT_TRUE(f.close());
    EXPECT_EQ(testsupport::readFile(dir.file("out.pdf")), "abc");
}

TEST(File, ReadSeekAndMissingFile) {
    ScratchDir dir;
    testsupport::writeFile(dir.file("in.bin"), "0123456789");
    platform::File f = platform::File::openRead(path(dir, "in.bin"));
    ASSERT_TRUE(f.isOpen());
    // Readers share the file.
    EXPECT_TRUE(platform::File::openRead(path(dir, "in.bin")).isOpen());
    char buf[16] = {};
    ASSERT_TRUE(f.seek(4));
    EXPECT_EQ(f.read(buf, 16), 6);
    EXPECT_EQ(std::string(buf, 6), "456789");
    platform::LocalTime t;
    EXPECT_TRUE(f.lastWriteTime(t));
    EXPECT_GE(t.year, 2020);
    EXPECT_FALSE(platform::File::openRead(path(dir, "missing")).isOpen());
    EXPECT_FALSE(platform::File::openRead(platform::fromUtf8(dir.path())).isOpen()) << "a folder is not a file";
}

}  // namespace
