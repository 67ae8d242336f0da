// Where a job's file goes at the end: its destination's place, or beside it
// when it cannot take that place, or nowhere when it is incomplete. It needs
// none of the graphics engine's services, so it runs on every build (under
// Wine on the Windows ones, where a reader's handle also stands in the way).
#include "gfxdriver/job_file.h"
#include "platform/files.h"
#include "tests/support/tool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace korvipdf;

namespace {

using testsupport::readFile;

#ifdef _WIN32
constexpr bool kReadersHoldTheName = true;  // a file open without delete sharing cannot be replaced
#else
constexpr bool kReadersHoldTheName = false;
#endif

// The temporaries of a job's file beside `path`.
std::size_t temporariesOf(const std::string& path) {
    const WString name = platform::fileNameOf(platform::fromUtf8(path));
    std::size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator(platform::toUtf8(platform::folderOf(platform::fromUtf8(path)))))
        n += platform::temporaryOwner(platform::fromUtf8(e.path().filename().string()), name) != 0;
    return n;
}

// What stands in the way when the job's file is settled.
enum class InTheWay { Nothing, Folder, FolderAndFirstKeptName, FolderAndEveryKeptName, Reader };

// A complete file that cannot take its destination's place is kept beside
// it under a name that replaces nothing (a long name cut short to make
// one), or where it was written when none can be made; an incomplete one is
// removed. The destination, or what
// took its place, is never touched.
TEST(JobFile, ACompleteFileThatCannotTakeItsPlaceIsKeptAndAnIncompleteOneRemoved) {
    const std::string old = "the user's old file", added = "%PDF- the new pages", earlier = "an earlier job's pages";
    const std::string notRegular = "it is not a regular file", notReplaced = "the complete file could not take its place";
    const struct {
        const char* what;
        bool longName;  // "NAME (new pages).pdf" would pass the path's 259 units
        bool complete;
        InTheWay inTheWay;
        bool settled;
        const char* kept;  // beside the destination; "" none; "*" the file as it was written; "cut" the long name cut
        const std::string& why;
    } cases[] = {
        {"complete, nothing in the way", false, true, InTheWay::Nothing, true, "", old},
        {"complete, a folder in the destination's place", false, true, InTheWay::Folder, false, "out (new pages).pdf",
         notRegular},
        {"complete, the first kept name taken", false, true, InTheWay::FolderAndFirstKeptName, false,
         "out (new pages 2).pdf", notRegular},
        {"complete, a name too long for the kept names", true, true, InTheWay::Folder, false, "cut", notRegular},
        {"complete, every kept name taken", false, true, InTheWay::FolderAndEveryKeptName, false, "*", notRegular},
        {"complete, the destination open in a reader", false, true, InTheWay::Reader, false, "out (new pages).pdf",
         notReplaced},
        {"incomplete, nothing in the way", false, false, InTheWay::Nothing, false, "", old},
        {"incomplete, a folder in the destination's place", false, false, InTheWay::Folder, false, "", old},
    };
    for (const auto& c : cases) {
        if (c.inTheWay == InTheWay::Reader && !kReadersHoldTheName) continue;
        SCOPED_TRACE(c.what);
        testsupport::ScratchDir dir;
        ASSERT_LT(dir.path().size(), 240u);
        const std::string longStem = std::string(249 - dir.path().size(), 'n');
        const std::string dest = dir.file(c.longName ? longStem + ".pdf" : "out.pdf");
        const std::string firstKept = dir.file("out (new pages).pdf");
        testsupport::writeFile(dest, old);
        JobFile file;
        std::string why;
        ASSERT_TRUE(planJobFile(file, platform::fromUtf8(dest), why)) << why;
        const std::string written = platform::toUtf8(file.path());
        testsupport::writeFile(written, added);
        const bool folder = c.inTheWay == InTheWay::Folder || c.inTheWay == InTheWay::FolderAndFirstKeptName ||
                            c.inTheWay == InTheWay::FolderAndEveryKeptName;
        if (folder) {
            std::filesystem::remove(dest);
            std::filesystem::create_directory(dest);
        }
        if (c.inTheWay != InTheWay::Nothing && c.inTheWay != InTheWay::Folder && c.inTheWay != InTheWay::Reader)
            testsupport::writeFile(firstKept, earlier);
        if (c.inTheWay == InTheWay::FolderAndEveryKeptName)
            for (int n = 2; n <= 99; ++n) testsupport::writeFile(dir.file("out (new pages " + std::to_string(n) + ").pdf"), earlier);
        platform::File reader;
        if (c.inTheWay == InTheWay::Reader) reader = platform::File::openRead(platform::fromUtf8(dest));

        EXPECT_EQ(settleJobFile(file, c.complete, why), c.settled);
        reader.close();
        if (folder) {
            EXPECT_TRUE(std::filesystem::is_directory(dest));
        } else {
            EXPECT_EQ(readFile(dest), c.settled ? added : old);
        }
        if (c.inTheWay == InTheWay::FolderAndFirstKeptName || c.inTheWay == InTheWay::FolderAndEveryKeptName) {
            EXPECT_EQ(readFile(firstKept), earlier);
        }
        // The long name cut so that the longest kept name, "... (new pages 99).pdf", fits 259 units.
        const std::string cut = dir.file(longStem.substr(0, longStem.size() - 10) + " (new pages).pdf");
        const std::string kept = *c.kept == '*'                ? written
                                 : std::string(c.kept) == "cut" ? cut
                                 : *c.kept                      ? dir.file(c.kept)
                                                                : "";
        EXPECT_EQ(platform::toUtf8(file.keptPages), kept);
        if (!kept.empty()) {
            EXPECT_EQ(readFile(kept), added);
            EXPECT_EQ(why.substr(0, c.why.size()), c.why);
            const std::string where = "; the new pages are kept in " + kept;
            EXPECT_EQ(why.substr(why.size() - std::min(why.size(), where.size())), where);
        }
        EXPECT_EQ(temporariesOf(dest), *c.kept == '*' ? 1u : 0u);
    }
}

}  // namespace
