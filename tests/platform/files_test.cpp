#include "platform/files.h"
#include "platform/unique_file.h"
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

// A new name is taken only where nothing is: a file already there stays as
// it was, and so does the one that was to move.
TEST(File, MoveToNewNameNeverReplaces) {
    ScratchDir dir;
    testsupport::writeFile(dir.file("new.pdf"), "new pages");
    testsupport::writeFile(dir.file("taken.pdf"), "the user's file");
    EXPECT_FALSE(platform::moveToNewName(path(dir, "new.pdf"), path(dir, "taken.pdf")));
    EXPECT_EQ(testsupport::readFile(dir.file("taken.pdf")), "the user's file");
    EXPECT_EQ(testsupport::readFile(dir.file("new.pdf")), "new pages");
    ASSERT_TRUE(platform::moveToNewName(path(dir, "new.pdf"), path(dir, "kept.pdf")));
    EXPECT_EQ(testsupport::readFile(dir.file("kept.pdf")), "new pages");
    EXPECT_FALSE(platform::fileExists(path(dir, "new.pdf")));
    EXPECT_FALSE(platform::moveToNewName(path(dir, "new.pdf"), path(dir, "again.pdf"))) << "nothing to move";
}

// The names tried for pages kept beside a destination, in turn, and where
// the first that is not refused ends the search.
TEST(File, NewPagesAreKeptUnderTheFirstNameThatIsFree) {
    const struct {
        const char* what;
        const char* destination;
        int refused;          // names refused before one is taken
        std::size_t longest;  // units of a path
        const char* kept;     // "" when none is taken
    } cases[] = {
        {"the first name", "/out/report.pdf", 0, 259, "/out/report (new pages).pdf"},
        {"any case of the extension", "/out/REPORT.PDF", 0, 259, "/out/REPORT (new pages).pdf"},
        {"no extension", "/out/report", 0, 259, "/out/report (new pages).pdf"},
        {"the second", "/out/report.pdf", 1, 259, "/out/report (new pages 2).pdf"},
        {"two digits", "/out/report.pdf", 11, 259, "/out/report (new pages 12).pdf"},
        {"the last", "/out/report.pdf", 98, 259, "/out/report (new pages 99).pdf"},
        {"all refused", "/out/report.pdf", 99, 259, ""},
        {"the first fits the path exactly", "/out/report.pdf", 0, 27, "/out/report (new pages).pdf"},
        {"only the first fits", "/out/report.pdf", 1, 27, ""},
        {"none fits", "/out/report.pdf", 0, 26, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int tried = 0;
        const WString kept = platform::keepNewPages(platform::fromUtf8(c.destination), c.longest,
                                                    [&](const WString& name) {
                                                        EXPECT_LE(name.size(), c.longest);
                                                        return tried++ >= c.refused;
                                                    });
        EXPECT_EQ(platform::toUtf8(kept), c.kept);
    }
}

}  // namespace

namespace {

// Files of a process carry its id; a later process removes those of processes
// that have ended, never its own, a running one's or anyone else's files.
TEST(ProcessFiles, ThoseOfEndedProcessesAreRemoved) {
    ScratchDir dir;
    const WString folder = platform::fromUtf8(dir.file(""));
    const WString stem = platform::fromUtf8("job-");
    const WString mine = platform::createProcessFile(folder, stem);
    ASSERT_FALSE(mine.empty());
    const WString name = platform::fileNameOf(mine);
    EXPECT_EQ(platform::processFileOwner(name, stem), platform::detail::currentProcessId());
    // A process id no system hands out: the process has ended.
    const char* ended = "job-2147483600-0123456789abcdef.tmp";
    const char* others[] = {"job-2147483600-0123.tmp", "job-x-0123456789abcdef.tmp", "other-2147483600-0123456789abcdef.tmp",
                            "job-2147483600-0123456789abcdef.pdf"};
    testsupport::writeFile(dir.file(ended), "");
    for (const char* other : others) testsupport::writeFile(dir.file(other), "");
    platform::removeEndedProcessFiles(folder, stem);
    EXPECT_FALSE(platform::fileExists(path(dir, ended)));
    EXPECT_TRUE(platform::fileExists(mine));
    for (const char* other : others) EXPECT_TRUE(platform::fileExists(path(dir, other))) << other;
}

// So that a folder left full by a killed job slows no later one down: so
// many at a time, and whether more may be left.
TEST(ProcessFiles, SoManyAreRemovedAtATime) {
    ScratchDir dir;
    const WString folder = platform::fromUtf8(dir.file(""));
    const WString stem = platform::fromUtf8("job-");
    for (int k = 0; k < 5; ++k) testsupport::writeFile(dir.file("job-2147483600-012345678900000" + std::to_string(k) + ".tmp"), "");
    const auto left = [&] {
        std::size_t n = 0;
        for (const WString& name : platform::detail::folderEntries(folder)) n += platform::processFileOwner(name, stem) != 0;
        return n;
    };
    EXPECT_FALSE(platform::removeEndedProcessFiles(folder, stem, 3));
    EXPECT_EQ(left(), 2u);
    EXPECT_TRUE(platform::removeEndedProcessFiles(folder, stem, 3));
    EXPECT_EQ(left(), 0u);
}

}  // namespace
