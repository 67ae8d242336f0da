// velmopdf testpage: the printer's test page drawn through the engine.
#include "tests/support/tool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <sys/stat.h>

namespace {

using testsupport::quote;
using testsupport::readFile;
using testsupport::run;
using testsupport::ScratchDir;

std::string velmopdf() { return quote(testsupport::buildDir() + "/cli/velmopdf"); }

TEST(TestPage, WritesAValidA4Page) {
    // Without the tools that check it, the page is not checked: say so.
    for (const char* tool : {"qpdf", "pdfinfo", "pdftoppm"})
        if (!testsupport::haveTool(tool)) GTEST_SKIP() << tool << " is not installed; the test page cannot be checked";
    ScratchDir dir;
    const std::string path = dir.file("page.pdf");
    const auto r = run(velmopdf() + " testpage -o " + quote(path));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output, "");
    const std::string bytes = readFile(path);
    EXPECT_NE(bytes.find("/MediaBox[ 0 0 595.27559 841.88976 ]"), std::string::npos);
    const auto check = run("qpdf --check " + quote(path));
    EXPECT_EQ(check.exitCode, 0) << check.output;
    const auto info = run("pdfinfo " + quote(path));
    EXPECT_NE(info.output.find("Title:           VelmoPDF Pro test page"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("Creator:         VelmoPDF Pro"), std::string::npos);
    EXPECT_NE(info.output.find("Producer:        VelmoPDF Pro"), std::string::npos);
    EXPECT_NE(info.output.find("Pages:           1"), std::string::npos);
    ASSERT_EQ(run("pdftoppm -r 20 -gray " + quote(path) + " " + quote(dir.file("page"))).exitCode, 0);
    const std::string pixels = readFile(dir.file("page-1.pgm"));
    std::size_t dark = 0;
    for (std::size_t k = pixels.size() / 10; k < pixels.size(); ++k) dark += static_cast<unsigned char>(pixels[k]) < 128;
    EXPECT_GT(dark, 500u);  // drawn, not blank
    // Nothing but the page is left in the folder.
    std::size_t entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) entries += e.path().extension() == ".pdf";
    EXPECT_EQ(entries, 1u);
}

TEST(TestPage, ImageBandShowsEveryImagePath) {
    if (!testsupport::haveTool("pdfimages")) GTEST_SKIP() << "poppler missing";
    ScratchDir dir;
    const std::string path = dir.file("page.pdf");
    ASSERT_EQ(run(velmopdf() + " testpage -o " + quote(path)).exitCode, 0);
    const std::string list = run("pdfimages -list " + quote(path)).output;
    // type, colour, bits per component, encoding
    for (const char* kind : {"rgb     3   8  jpeg", "gray    1   8  image", "index   1   1  ccitt",
                             "index   1   4  image"})
        EXPECT_NE(list.find(kind), std::string::npos) << kind << "\n" << list;
    // The gradient is drawn three times and stored once; the fifth image is
    // the tile of the colour strip's plain brush pattern.
    const std::string bytes = readFile(path);
    std::size_t images = 0;
    for (auto at = bytes.find("/Subtype/Image"); at != std::string::npos; at = bytes.find("/Subtype/Image", at + 1)) ++images;
    EXPECT_EQ(images, 5u);
}

TEST(TestPage, DefaultFileNameInTheCurrentFolder) {
    ScratchDir dir;
    const auto r = run("cd " + quote(dir.path()) + " && " + velmopdf() + " testpage");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(readFile(dir.file("testpage.pdf")).substr(0, 8), "%PDF-1.4");
}

// A name of the file system's 255 bytes is replaced too: the temporary
// beside it has a name cut short to fit.
TEST(TestPage, ANameOf255BytesIsReplaced) {
    ScratchDir dir;
    const std::string path = dir.file(std::string(251, 'k') + ".pdf");
    testsupport::writeFile(path, "old");
    const auto r = run(velmopdf() + " testpage -o " + quote(path));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(readFile(path).substr(0, 8), "%PDF-1.4");
    EXPECT_EQ(run("ls -A " + quote(dir.path()) + " | wc -l").output, "1\n");
}

TEST(TestPage, FailuresGiveOneLineAndKeepTheOldFile) {
    ScratchDir dir;
    const std::string kept = dir.file("kept.pdf");
    testsupport::writeFile(kept, "precious");
    // A folder in the way of the lock beside the file.
    ASSERT_EQ(run("mkdir " + quote(kept + ".~velmo.lock")).exitCode, 0);
    struct Case {
        std::string path;
        std::string reason;
    } cases[] = {
        {dir.file("no/such/folder/x.pdf"), "no file can be created in its folder (No such file or directory)"},
        {kept, "no file can be created in its folder (Is a directory)"},
        // Written to, a pipe would wait for a reader forever.
        {dir.file("pipe"), "it is not a regular file"},
        {"/dev/null", "it is not a regular file"},
    };
    ASSERT_EQ(run("mkfifo " + quote(dir.file("pipe"))).exitCode, 0);
    for (const Case& c : cases) {
        const auto r = run(velmopdf() + " testpage -o " + quote(c.path));
        EXPECT_EQ(r.exitCode, 1) << c.path;
        const std::string head = "velmopdf: cannot write " + c.path + ": " + c.reason;
        EXPECT_EQ(r.output.substr(0, head.size()), head) << r.output;
        EXPECT_EQ(r.output.find('\n'), r.output.size() - 1) << r.output;
    }
    EXPECT_EQ(readFile(kept), "precious");
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
    EXPECT_EQ(entries, 3u);  // the pipe, the kept file and the folder: no half-written file left behind
}

// The page replaces an existing file only when complete, through a link to
// the file the link names, and keeps the file's mode.
TEST(TestPage, ReplacesTheFileALinkNamesKeepingItsMode) {
    ScratchDir dir;
    const std::string file = dir.file("page.pdf"), link = dir.file("link.pdf");
    testsupport::writeFile(file, "old");
    ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
    std::filesystem::create_symlink("page.pdf", link);
    const auto r = run(velmopdf() + " testpage -o " + quote(link));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(readFile(file).substr(0, 8), "%PDF-1.4");
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST(TestPage, HelpAndBadOptions) {
    const auto help = run(velmopdf() + " testpage --help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.output.find("Usage: velmopdf testpage [-o FILE]"), std::string::npos) << help.output;
    EXPECT_NE(help.output.find("test page"), std::string::npos);
    // A bad command line is a usage error.
    for (const char* args : {"-o", "--frobnicate", "-- extra", "--colour 4", "--colour"}) {
        const auto r = run(velmopdf() + " testpage " + args);
        EXPECT_EQ(r.exitCode, 2) << args;
        EXPECT_EQ(r.output.substr(0, 10), "velmopdf: ") << r.output;
    }
}

// The colour strip and the patterned area, in every colour mode.
TEST(TestPage, EachColourModeWritesItsStripAndPatterns) {
    ScratchDir dir;
    const std::string path = dir.file("colour.pdf");
    const struct {
        const char* mode;
        const char* fill;     // the red swatch as written
        const char* space;    // what the page names /Cs1, if anything
    } cases[] = {
        {"0", "1.00000 0 0 rg", nullptr},
        {"1", "/Cs1 cs 1.00000 0 0 scn", "/Cs1 "},
        {"2", "/Cs1 cs ", "/Cs1 "},
        {"3", "/Cs1 cs ", "/Cs1 "},
    };
    for (const auto& c : cases) {
        const auto r = run("VELMOPDF_HOME=" + quote(dir.path()) + " " + velmopdf() + " testpage --colour " + c.mode +
                           " -o " + quote(path));
        ASSERT_EQ(r.exitCode, 0) << r.output;
        const auto check = run("qpdf --check " + quote(path));
        EXPECT_NE(check.output.find("No syntax or stream encoding errors"), std::string::npos) << check.output;
        const auto qdf = run("qpdf --qdf --object-streams=disable " + quote(path) + " -");
        EXPECT_NE(qdf.output.find(c.fill), std::string::npos) << c.mode;
        EXPECT_EQ(qdf.output.find("/Cs1 ") != std::string::npos, c.space != nullptr) << c.mode;
        EXPECT_NE(qdf.output.find("/PaintType 1"), std::string::npos) << c.mode;
        EXPECT_NE(qdf.output.find("/PaintType 2"), std::string::npos) << c.mode;
        EXPECT_NE(qdf.output.find("/Cs2 cs"), std::string::npos) << c.mode;
    }
}

}  // namespace

TEST(TestPage, TextReadsBackInEveryScript) {
    if (!testsupport::haveTool("pdftotext") || !testsupport::haveTool("pdffonts")) GTEST_SKIP();
    ScratchDir dir;
    const std::string path = dir.file("page.pdf");
    ASSERT_EQ(run(velmopdf() + " testpage -o " + quote(path)).exitCode, 0);
    const auto text = run("pdftotext -layout " + quote(path) + " -");
    for (const char* expected : {"VelmoPDF Pro test page", "Bold", "Italic", "Dash patterns", "Clipping",
                                 "Line widths from 0.1 to 8 points", "Ελληνικά: αβγδ", "Русский: абвг",
                                 "日本語の文章", "the application put it,", "縦書きの行"}) {
        EXPECT_NE(text.output.find(expected), std::string::npos) << expected << "\n" << text.output;
    }
    // Every font embedded as a subset, the glyph-coded ones with a Unicode map.
    const auto fonts = run("pdffonts " + quote(path));
    EXPECT_NE(fonts.output.find("Identity-V"), std::string::npos) << fonts.output;
    std::istringstream lines(fonts.output);
    int row = 0;
    for (std::string line; std::getline(lines, line);)
        if (++row > 2) {
            EXPECT_NE(line.find(" yes yes "), std::string::npos) << line;
        }
    EXPECT_EQ(row, 7) << fonts.output;
}
