// velmopdf printjob, run as a user would, on a printer store in a scratch folder.
#include "tests/cli/overwriting_store.h"
#include "tests/support/tool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using testsupport::quote;
using testsupport::readFile;

namespace {

class VelmopdfPrintjob : public ::testing::Test {
protected:
    testsupport::ScratchDir scratch;

    // `shell`: commands run before, in the same shell (limits, traps).
    testsupport::ToolResult velmopdf(const std::string& args, const std::string& shell = "") {
        return testsupport::run(shell + "VELMOPDF_HOME=" + quote(scratch.file("store")) + " " +
                                quote(testsupport::buildDir() + "/cli/velmopdf") + " printjob " + args);
    }
    void SetUp() override { overwriteWithoutAsking(scratch.file("store")); }
};

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(VelmopdfPrintjob, PagesAndDocumentInformationReachThePdf) {
    if (!testsupport::haveTool("pdfinfo")) GTEST_SKIP() << "pdfinfo needed";
    const std::string out = scratch.file("job.pdf");
    const auto r = velmopdf("-o " + quote(out) +
                            " --page A4 --page letter:landscape --page 1000x2000 --title 'Quarterly report' --author Ann");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const auto info = testsupport::run("pdfinfo -box -f 1 -l 3 " + quote(out));
    EXPECT_TRUE(has(info.output, "Pages:           3")) << info.output;
    EXPECT_TRUE(has(info.output, "Title:           Quarterly report")) << info.output;
    EXPECT_TRUE(has(info.output, "Page    2 MediaBox:      0.00     0.00   792.00   612.00")) << info.output;
    EXPECT_TRUE(has(info.output, "Page    3 MediaBox:      0.00     0.00   283.46   566.93")) << info.output;
}

TEST_F(VelmopdfPrintjob, BadArgumentsGiveOneErrorLine) {
    const struct {
        const char* args;
        const char* message;
    } cases[] = {
        {"--page B9", "unknown paper 'B9'"},
        {"--page 0x2000", "unknown paper '0x2000'"},
        {"--page A4:sideways", "unknown paper 'A4:sideways'"},
        {"--colour red", "unknown option '--colour'"},
        {"--title", "option --title needs a value"},
        // An unknown option is unknown, whether or not a value follows.
        {"--colour", "unknown option '--colour'"},
        {"-- -o x.pdf", "printjob takes no arguments after '--'"},
    };
    // A bad command line is a usage error (2), not a failure (1).
    for (const auto& c : cases) {
        const auto r = velmopdf(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.args;
        EXPECT_TRUE(has(r.output, "velmopdf: " + std::string(c.message))) << c.args << ": " << r.output;
    }
}

// A job that fails leaves an existing file as it was and no temporary file,
// and says what stood in the way of which file.
TEST_F(VelmopdfPrintjob, FailedJobKeepsTheExistingFileAndNamesTheCause) {
    const std::string out = scratch.file("precious.pdf");
    testsupport::writeFile(out, "precious");
    // A folder in the way of the lock beside the destination.
    ASSERT_EQ(testsupport::run("mkdir " + quote(out + ".~velmo.lock")).exitCode, 0);
    ASSERT_EQ(testsupport::run("mkfifo " + quote(scratch.file("pipe.pdf"))).exitCode, 0);
    // A folder so deep that not even a temporary of a name cut to one
    // character fits the engine's 259 beside a path that does.
    std::string longFolder = scratch.path();
    while (longFolder.size() < 190) longFolder += "/" + std::string(40, 'd');
    longFolder += "/" + std::string(240 - longFolder.size() - 1, 'd');
    ASSERT_EQ(testsupport::run("mkdir -p " + quote(longFolder)).exitCode, 0);
    const std::string longName = longFolder + "/n.pdf";
    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {out, "cannot write " + out + ": no file can be created in its folder (Is a directory)"},
        {scratch.file("missing/x.pdf"),
         "cannot write " + scratch.file("missing/x.pdf") + ": no file can be created in its folder (No such file or directory)"},
        {scratch.file("pipe.pdf"), "cannot write " + scratch.file("pipe.pdf") + ": it is not a regular file"},
        // A path that fits the record, whose file beside it does not (its
        // length, named in the message, depends on the process id).
        {longName, "cannot write " + longName + ": the path is too long: the job's file is written beside it, at a path of "},
    };
    for (const auto& c : cases) {
        const auto r = velmopdf("-o " + quote(c.path));
        EXPECT_EQ(r.exitCode, 1) << r.output;
        EXPECT_EQ(r.output.substr(0, 10 + c.message.size()), "velmopdf: " + c.message);
        EXPECT_EQ(r.output.find('\n'), r.output.size() - 1) << r.output;
    }
    EXPECT_EQ(readFile(out), "precious");
    // Nothing else is left behind (the store is the test's printer store).
    EXPECT_EQ(testsupport::run("ls -A " + quote(scratch.path())).output,
              "dddddddddddddddddddddddddddddddddddddddd\npipe.pdf\nprecious.pdf\nprecious.pdf.~velmo.lock\nstore\n");
    EXPECT_EQ(testsupport::run("ls -A " + quote(longFolder)).output, "");
    const auto tooLong = velmopdf("-o " + quote(longName));
    EXPECT_NE(tooLong.output.find(" characters, and the PDF engine takes at most 259\n"), std::string::npos) << tooLong.output;
}

// A file that cannot be written whole (past the file size the process may
// write, with the signal ignored so that the write itself fails) fails the job
// with the engine's reason in its error line, the existing file as it was.
TEST_F(VelmopdfPrintjob, AFailedWriteGivesTheEnginesReason) {
    ASSERT_EQ(velmopdf("-o " + quote(scratch.file("first.pdf"))).exitCode, 0);  // the store, made before the limit
    const std::string out = scratch.file("keep.pdf");
    testsupport::writeFile(out, "mine");
    const auto r = velmopdf("--page A4 --page A3 -o " + quote(out), "trap '' XFSZ; ulimit -f 1; ");
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_EQ(r.output.rfind("velmopdf: cannot write " + out + ": the printer driver could not ", 0), 0u) << r.output;
    EXPECT_TRUE(has(r.output, ": a write to the file failed\n")) << r.output;
    EXPECT_EQ(readFile(out), "mine");
}

// A destination travels to the driver in the settings' field of 259
// characters: every path that fits prints, the job's file beside it with a
// name cut short to fit too; a longer one is refused in one line, nothing
// written.
TEST_F(VelmopdfPrintjob, LongNamesAndPathsPrintWhileTheyFitTheDestinationField) {
    std::string folder = scratch.path();
    while (folder.size() < 200) folder += "/" + std::string(40, 'f');
    ASSERT_EQ(testsupport::run("mkdir -p " + quote(folder)).exitCode, 0);
    const std::string fitting = scratch.path() + "/" + std::string(259 - scratch.path().size() - 5, 'n') + ".pdf";
    const struct {
        std::string out;
        bool prints;
    } cases[] = {
        {fitting, true},
        {folder + "/short.pdf", true},
        {scratch.file(std::string(251, 'n') + ".pdf"), false},
        {folder + "/" + std::string(251, 'm') + ".pdf", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out.size());
        const auto r = velmopdf("-o " + quote(c.out));
        if (!c.prints) {
            EXPECT_EQ(r.exitCode, 1) << r.output;
            EXPECT_TRUE(has(r.output, " is longer than 259 characters")) << r.output;
            EXPECT_FALSE(std::filesystem::exists(testsupport::utf8Path(c.out)));
            continue;
        }
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(readFile(c.out).substr(0, 5), "%PDF-");
        if (testsupport::haveTool("qpdf")) {
            EXPECT_EQ(testsupport::run("qpdf --check " + quote(c.out)).exitCode, 0);
        }
    }
    // Nothing but the output is left beside it.
    EXPECT_EQ(testsupport::run("ls -A " + quote(folder) + " | wc -l").output, "1\n");
}

// The job prints with the printer's stored settings, as an application's
// device context does: object streams when they are switched on, the stored
// paper when no page is given.
TEST_F(VelmopdfPrintjob, StoredSettingsApply) {
    const std::string settings = "VELMOPDF_HOME=" + quote(scratch.file("store")) + " " +
                                 quote(testsupport::buildDir() + "/cli/velmopdf") + " settings set ";
    const std::string out = scratch.file("job.pdf");
    ASSERT_EQ(velmopdf("-o " + quote(out)).exitCode, 0);
    EXPECT_FALSE(has(readFile(out), "/ObjStm"));
    ASSERT_EQ(testsupport::run(settings + "ultraCompression=1 dmPaperSize=Letter").exitCode, 0);
    ASSERT_EQ(velmopdf("-o " + quote(out)).exitCode, 0);
    const std::string pdf = readFile(out);
    EXPECT_EQ(pdf.substr(0, 8), "%PDF-1.5");
    EXPECT_TRUE(has(pdf, "/Type /ObjStm")) << pdf.substr(0, 400);
    if (testsupport::haveTool("qpdf")) {
        const auto check = testsupport::run("qpdf --check " + quote(out));
        EXPECT_EQ(check.exitCode, 0) << check.output;
        EXPECT_TRUE(has(testsupport::run("qpdf --show-xref " + quote(out)).output, "compressed")) << "no object in a stream";
    }
    if (testsupport::haveTool("pdfinfo")) {
        const auto info = testsupport::run("pdfinfo " + quote(out));
        EXPECT_TRUE(has(info.output, "Page size:       612 x 792 pts (letter)")) << info.output;
    }
}

// A text too long for the document information is cut, and the user is told.
TEST_F(VelmopdfPrintjob, SaysWhenATextIsCut) {
    const std::string out = scratch.file("cut.pdf");
    const auto r = velmopdf("-o " + quote(out) + " --title " + std::string(200, 't') + " --author Ann");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output, "velmopdf: the title is cut to its first 127 characters to fit the document information\n");
    if (!testsupport::haveTool("pdfinfo")) GTEST_SKIP() << "pdfinfo is not installed; the title cannot be checked";
    const auto info = testsupport::run("pdfinfo " + quote(out));
    EXPECT_TRUE(has(info.output, "Title:           " + std::string(127, 't') + "\n")) << info.output;
}

// Without arguments the command shows its use and exits as for a usage
// error; --help names the exit codes.
TEST_F(VelmopdfPrintjob, ExitCodesAreDocumented) {
    const std::string self = quote(testsupport::buildDir() + "/cli/velmopdf");
    EXPECT_EQ(testsupport::run(self).exitCode, 2);
    const auto help = testsupport::run(self + " --help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(has(help.output, "Exit status: 0 on success, 1 when the command failed, 2 for a usage error")) << help.output;
    EXPECT_EQ(testsupport::run(self + " frobnicate").exitCode, 2);
}

}  // namespace
