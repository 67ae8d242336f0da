// The job through the driver: engine at the first page, pages, the end of the
// document, and the failures that must fail the job.
#include "linked_driver.h"

#include "platform/file_replacement.h"
#include "platform/files.h"

#include "common/driver_escapes.h"

#include <filesystem>
#include <sys/stat.h>

#include <regex>

using velmocommon::DriverDevmode;

using namespace korvipdf;  // the driver's internals under test

namespace {

using gfxtest::LinkedDriver;
using testsupport::readFile;

// The media boxes of the file's pages, in the order they were written.
std::vector<std::string> mediaBoxes(const std::string& pdf) {
    static const std::regex box(R"(/MediaBox\s*\[\s*0\s+0\s+([0-9.]+)\s+([0-9.]+)\s*\])");
    std::vector<std::string> out;
    for (auto it = std::sregex_iterator(pdf.begin(), pdf.end(), box); it != std::sregex_iterator(); ++it)
        out.push_back((*it)[1].str() + " " + (*it)[2].str());
    return out;
}

class Lifecycle : public LinkedDriver {
protected:
    // A job of `pages` pages on a device context with `dm`.
    std::string printPages(const DriverDevmode& dm, int pages, const std::string& name = "out.pdf") {
        auto dc = createDC(dm);
        if (!dc) return {};
        const std::string path = handOver(*dc, name);
        EXPECT_GT(dc->startDoc(u"doc"), 0);
        for (int i = 0; i < pages; ++i) {
            EXPECT_GT(dc->startPage(), 0);
            EXPECT_GT(dc->endPage(), 0);
        }
        EXPECT_GT(dc->endDoc(), 0);
        return path;
    }
};

TEST_F(Lifecycle, MediaBoxIsTheWholeSheet) {
    const struct {
        const char* name;
        DriverDevmode dm;
        const char* box;
    } cases[] = {
        {"A4 portrait", gfxtest::paperDevmode(9), "595.27559 841.88976"},
        {"A4 landscape", gfxtest::paperDevmode(9, DMORIENT_LANDSCAPE), "841.88976 595.27559"},
        {"custom 1000 by 2000", gfxtest::customDevmode(0, 1000, 2000, 63), "283.46456 566.92913"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = printPages(c.dm, 1);
        EXPECT_EQ(mediaBoxes(readFile(path)), std::vector<std::string>{c.box});
    }
}

TEST_F(Lifecycle, VersionFollowsTheCompressionSettings) {
    const struct {
        std::int32_t ultra;
        std::uint8_t color, gray;
        const char* header;
    } cases[] = {
        {0, 2, 2, "%PDF-1.4"},
        {0, 2, 3, "%PDF-1.5"},
        {0, 3, 1, "%PDF-1.5"},
        {1, 2, 2, "%PDF-1.5"},
    };
    int n = 0;
    for (const auto& c : cases) {
        DriverDevmode dm = gfxtest::defaultDevmode();
        dm.settings.ultraCompression = c.ultra;
        dm.settings.colorCompression = c.color;
        dm.settings.grayCompression = c.gray;
        const std::string path = printPages(dm, 1, "v" + std::to_string(++n) + ".pdf");
        EXPECT_EQ(readFile(path).substr(0, 8), c.header) << int(c.ultra) << int(c.color) << int(c.gray);
    }
}

TEST_F(Lifecycle, SecondStartPageBeginsNoSecondPage) {
    auto dc = createDC(gfxtest::defaultDevmode());
    ASSERT_TRUE(dc);
    const std::string path = handOver(*dc, "once.pdf");
    ASSERT_GT(dc->startDoc(u"doc"), 0);
    EXPECT_TRUE(DrvStartPage(dc->surface()));
    EXPECT_TRUE(DrvStartPage(dc->surface()));
    EXPECT_TRUE(DrvSendPage(dc->surface()));
    EXPECT_GT(dc->endDoc(), 0);
    EXPECT_EQ(mediaBoxes(readFile(path)).size(), 1u);
}

TEST_F(Lifecycle, JobWithoutPagesWritesNoFile) {
    auto dc = createDC(gfxtest::defaultDevmode());
    ASSERT_TRUE(dc);
    const std::string path = handOver(*dc, "empty.pdf");
    ASSERT_GT(dc->startDoc(u"doc"), 0);
    EXPECT_GT(dc->endDoc(), 0);
    EXPECT_FALSE(platform::fileExists(platform::fromUtf8(path)));
}

TEST_F(Lifecycle, ResetBetweenPagesStillWritesOneFile) {
    auto dc = createDC(gfxtest::paperDevmode(9));
    ASSERT_TRUE(dc);
    const std::string path = handOver(*dc, "reset.pdf");
    ASSERT_GT(dc->startDoc(u"doc"), 0);
    ASSERT_GT(dc->startPage(), 0);
    ASSERT_GT(dc->endPage(), 0);
    std::string error;
    const DriverDevmode landscape = gfxtest::paperDevmode(9, DMORIENT_LANDSCAPE);
    ASSERT_TRUE(dc->reset(&landscape.dm, error)) << error;
    ASSERT_GT(dc->startPage(), 0);
    ASSERT_GT(dc->endPage(), 0);
    ASSERT_GT(dc->endDoc(), 0);
    EXPECT_EQ(mediaBoxes(readFile(path)),
              (std::vector<std::string>{"595.27559 841.88976", "841.88976 595.27559"}));
}

// The files the engine could not attach are kept with the device, across a
// reset, for the end of the document to ask; the next job starts without them.
TEST_F(Lifecycle, AttachmentsLeftOutAreKeptForTheEndOfTheDocument) {
    testsupport::ScratchDir dir;
    testsupport::writeFile(dir.file("kept.txt"), "kept");
    const WString missing = platform::fromUtf8(dir.file("missing.txt"));
    DriverDevmode dm = gfxtest::paperDevmode(9);
    ASSERT_TRUE(velmocommon::setPoolList(dm.settings, velmocommon::PoolEntry::Attachments,
                                         {platform::fromUtf8(dir.file("kept.txt")), missing}));
    auto dc = createDC(dm);
    ASSERT_TRUE(dc);
    handOver(*dc, "attached.pdf");
    // The entries, each with its NUL, up to the empty one that ends the list.
    const auto leftOut = [&] {
        std::vector<char16_t> out(512, u'x');
        EXPECT_EQ(dc->extEscape(velmocommon::ESC_GET_LEFT_OUT_ATTACHMENTS, 0, nullptr, 1024, out.data()), 1);
        std::u16string list;
        for (std::size_t k = 0; k < out.size() && out[k] != 0; k = list.size()) list += out.data() + k, list += u'\0';
        return list;
    };
    ASSERT_GT(dc->startDoc(u"doc"), 0);
    ASSERT_GT(dc->startPage(), 0);
    ASSERT_GT(dc->endPage(), 0);
    std::string error;
    ASSERT_TRUE(dc->reset(&dm.dm, error)) << error;
    ASSERT_GT(dc->startPage(), 0);
    ASSERT_GT(dc->endPage(), 0);
    ASSERT_GT(dc->endDoc(), 0);
    EXPECT_EQ(leftOut(), u'1' + std::u16string(missing.begin(), missing.end()) + u'\0');
    ASSERT_GT(dc->startDoc(u"next"), 0);
    EXPECT_EQ(leftOut(), u"");
}

// A PDF/A level without attachments leaves every file out, each told as
// left out for that reason; PDF/A-3b attaches them.
TEST_F(Lifecycle, AttachmentsOfALevelWithoutThemAreToldAsLeftOut) {
    testsupport::ScratchDir dir;
    testsupport::writeFile(dir.file("kept.txt"), "kept");
    const WString kept = platform::fromUtf8(dir.file("kept.txt"));
    const struct {
        std::uint8_t level;
        bool leftOut;
    } cases[] = {{1, true}, {2, true}, {3, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.level));
        DriverDevmode dm = gfxtest::paperDevmode(9);
        dm.settings.pdfaConformance = c.level;
        ASSERT_TRUE(velmocommon::setPoolList(dm.settings, velmocommon::PoolEntry::Attachments, {kept}));
        auto dc = createDC(dm);
        ASSERT_TRUE(dc);
        handOver(*dc, "level.pdf");
        ASSERT_GT(dc->startDoc(u"doc"), 0);
        ASSERT_GT(dc->startPage(), 0);
        ASSERT_GT(dc->endPage(), 0);
        ASSERT_GT(dc->endDoc(), 0);
        std::vector<char16_t> out(512, u'x');
        EXPECT_EQ(dc->extEscape(velmocommon::ESC_GET_LEFT_OUT_ATTACHMENTS, 0, nullptr, 1024, out.data()), 1);
        EXPECT_EQ(std::u16string(out.data()), c.leftOut ? u'5' + std::u16string(kept.begin(), kept.end()) : u"");
    }
}

TEST_F(Lifecycle, StartDocKeepsTheJobIdentifier) {
    auto dc = createDC(gfxtest::defaultDevmode());
    ASSERT_TRUE(dc);
    const int job = dc->startDoc(u"doc");
    ASSERT_GT(job, 0);
    EXPECT_EQ(deviceOf(*dc).jobId, static_cast<std::uint32_t>(job));
    EXPECT_FALSE(DrvStartDoc(nullptr, nullptr, 5));
    EXPECT_FALSE(DrvStartPage(nullptr));
    EXPECT_FALSE(DrvSendPage(nullptr));
    EXPECT_FALSE(DrvEndDoc(nullptr, 0));
}

// A file that cannot be created fails every page and the end of the job.
TEST_F(Lifecycle, UncreatableFileFailsTheJob) {
    auto dc = createDC(gfxtest::defaultDevmode());
    ASSERT_TRUE(dc);
    const std::string path = handOver(*dc, "missing-folder/out.pdf");
    ASSERT_GT(dc->startDoc(u"doc"), 0);
    EXPECT_FALSE(DrvStartPage(dc->surface()));
    EXPECT_FALSE(DrvStartPage(dc->surface()));
    EXPECT_FALSE(DrvEndDoc(dc->surface(), 0));
    // The cause, as the file replacement names it.
    EXPECT_EQ(deviceOf(*dc).failureReason, "no file can be created in its folder (No such file or directory)");
    EXPECT_FALSE(platform::fileExists(platform::fromUtf8(path)));
    dc->abortDoc();
}

// The engine reports that the file was not written completely.
TEST_F(Lifecycle, IncompleteFileFailsTheEndOfTheJob) {
    if (!platform::fileExists(u"/dev/full")) GTEST_SKIP() << "no /dev/full";
    auto dc = createDC(gfxtest::defaultDevmode());
    ASSERT_TRUE(dc);
    korvipdu::JobDocument doc;
    doc.destination = u"/dev/full";
    std::string error;
    ASSERT_TRUE(korvipdu::handOverJob(*dc, doc, error)) << error;
    ASSERT_GT(dc->startDoc(u"doc"), 0);
    if (dc->startPage() > 0) {
        EXPECT_GT(dc->endPage(), 0);
    }
    EXPECT_EQ(dc->endDoc(), hostgdi::SP_ERROR);
    EXPECT_FALSE(deviceOf(*dc).failureReason.empty());
}

// The temporaries of the job's file beside `path`: "<name>.~velmo<pid>-<hex>.tmp".
std::vector<std::string> temporariesOf(const std::string& path) {
    std::vector<std::string> out;
    const WString name = platform::fileNameOf(platform::fromUtf8(path));
    for (const auto& e : std::filesystem::directory_iterator(platform::toUtf8(platform::folderOf(platform::fromUtf8(path)))))
        if (platform::temporaryOwner(platform::fromUtf8(e.path().filename().string()), name) != 0)
            out.push_back(e.path().string());
    return out;
}

// The destination keeps what it held until the job's file is complete; the
// file is written beside it, readable by the owner alone, and leaves nothing
// else behind; the result keeps the destination's mode.
TEST_F(Lifecycle, ExistingFileIsReplacedOnlyByACompleteFile) {
    auto dc = createDC(gfxtest::defaultDevmode());
    ASSERT_TRUE(dc);
    const std::string path = handOver(*dc, "kept.pdf");
    testsupport::writeFile(path, "the user's old file");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ASSERT_GT(dc->startDoc(u"doc"), 0);
    ASSERT_GT(dc->startPage(), 0);
    ASSERT_GT(dc->endPage(), 0);
    EXPECT_EQ(readFile(path), "the user's old file");
    const std::vector<std::string> partial = temporariesOf(path);
    ASSERT_EQ(partial.size(), 1u);
    struct stat st {};
    ASSERT_EQ(::stat(partial[0].c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_GT(dc->endDoc(), 0);
    EXPECT_EQ(mediaBoxes(readFile(path)).size(), 1u);
    EXPECT_TRUE(temporariesOf(path).empty());
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// Two jobs to one destination at once write two files: each ends complete,
// the last one to finish is the result, and neither truncated the other.
TEST_F(Lifecycle, TwoJobsToOneDestinationDoNotShareAFile) {
    auto first = createDC(gfxtest::defaultDevmode());
    auto second = createDC(gfxtest::defaultDevmode());
    ASSERT_TRUE(first && second);
    const std::string path = handOver(*first, "shared.pdf");
    ASSERT_EQ(handOver(*second, "shared.pdf"), path);
    ASSERT_GT(first->startDoc(u"one"), 0);
    ASSERT_GT(second->startDoc(u"two"), 0);
    ASSERT_GT(first->startPage(), 0);
    ASSERT_GT(second->startPage(), 0);
    ASSERT_GT(second->endPage(), 0);
    ASSERT_GT(second->startPage(), 0);
    ASSERT_GT(second->endPage(), 0);
    ASSERT_GT(first->endPage(), 0);
    EXPECT_EQ(temporariesOf(path).size(), 2u);
    ASSERT_GT(first->endDoc(), 0);
    EXPECT_EQ(mediaBoxes(readFile(path)).size(), 1u);
    ASSERT_GT(second->endDoc(), 0);
    EXPECT_EQ(mediaBoxes(readFile(path)).size(), 2u);
    EXPECT_TRUE(temporariesOf(path).empty());
}

// A job that fails leaves the file that was at its destination as it was.
TEST_F(Lifecycle, FailedJobLeavesTheExistingFile) {
    auto dc = createDC(gfxtest::defaultDevmode());
    ASSERT_TRUE(dc);
    const std::string path = handOver(*dc, "precious.pdf");
    testsupport::writeFile(path, "the user's old file");
    ASSERT_GT(dc->startDoc(u"doc"), 0);
    // A folder in the way of the lock beside the destination makes the job's
    // file impossible to create.
    ASSERT_EQ(testsupport::run("mkdir " + testsupport::quote(path + ".~velmo.lock")).exitCode, 0);
    EXPECT_FALSE(DrvStartPage(dc->surface()));
    EXPECT_FALSE(DrvEndDoc(dc->surface(), 0));
    EXPECT_EQ(readFile(path), "the user's old file");
    EXPECT_TRUE(temporariesOf(path).empty());
    dc->abortDoc();
}

// An aborted document is finished like any other, its open page included.
TEST_F(Lifecycle, AbortFinishesTheFile) {
    auto dc = createDC(gfxtest::defaultDevmode());
    ASSERT_TRUE(dc);
    const std::string path = handOver(*dc, "aborted.pdf");
    ASSERT_GT(dc->startDoc(u"doc"), 0);
    ASSERT_GT(dc->startPage(), 0);
    EXPECT_GT(dc->abortDoc(), 0);
    EXPECT_EQ(mediaBoxes(readFile(path)).size(), 1u);
    EXPECT_EQ(deviceOf(*dc).engine, nullptr);
}

// The end of the document learns where the pages are and why, and the next
// job starts with neither.
TEST_F(Lifecycle, PagesKeptBesideTheDestinationAreToldToTheEndOfTheDocument) {
    auto dc = createDC(gfxtest::defaultDevmode());
    ASSERT_TRUE(dc);
    const std::string path = handOver(*dc, "report.pdf");
    ASSERT_GT(dc->startDoc(u"doc"), 0);
    ASSERT_GT(dc->startPage(), 0);
    ASSERT_GT(dc->endPage(), 0);
    ASSERT_TRUE(std::filesystem::create_directory(path));
    EXPECT_EQ(dc->endDoc(), hostgdi::SP_ERROR);

    const std::string kept = scratch().file("report (new pages).pdf");
    EXPECT_EQ(mediaBoxes(readFile(kept)).size(), 1u);
    std::u16string where(velmocommon::kOutputPathUnits, u'x');
    const auto keptPages = [&] {
        const int bytes = static_cast<int>(where.size() * 2);
        EXPECT_EQ(dc->extEscape(velmocommon::ESC_GET_KEPT_PAGES, 0, nullptr, bytes, where.data()), 1);
        return platform::toUtf8(WString(where.c_str()));
    };
    EXPECT_EQ(keptPages(), kept);
    std::string reason(256, '\0');
    ASSERT_EQ(dc->extEscape(velmocommon::ESC_GET_FAILURE_REASON, 0, nullptr, 256, reason.data()), 1);
    EXPECT_EQ(std::string(reason.c_str()), "it is not a regular file; the new pages are kept in " + kept);
    // Too small a buffer gets nothing rather than a path cut short.
    EXPECT_EQ(dc->extEscape(velmocommon::ESC_GET_KEPT_PAGES, 0, nullptr, static_cast<int>(kept.size() * 2), where.data()), 0);

    ASSERT_GT(dc->startDoc(u"next"), 0);
    EXPECT_EQ(keptPages(), "");
    dc->abortDoc();
}

}  // namespace
