// velmopdf printjob, run as a user would, on a printer store in a scratch folder.
#include "tests/support/tool.h"

#include <gtest/gtest.h>

#include <string>

using testsupport::quote;
using testsupport::readFile;

namespace {

class VelmopdfPrintjob : public ::testing::Test {
protected:
    testsupport::ScratchDir scratch;

    testsupport::ToolResult velmopdf(const std::string& args) {
        return testsupport::run("VELMOPDF_HOME=" + quote(scratch.file("store")) + " " +
                                quote(testsupport::buildDir() + "/cli/velmopdf") + " printjob " + args);
    }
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
    };
    for (const auto& c : cases) {
        const auto r = velmopdf(c.args);
        EXPECT_EQ(r.exitCode, 1) << c.args;
        EXPECT_TRUE(has(r.output, "velmopdf: " + std::string(c.message))) << c.args << ": " << r.output;
    }
}

// A job that fails leaves an existing file as it was and no temporary file.
TEST_F(VelmopdfPrintjob, FailedJobKeepsTheExistingFile) {
    const std::string out = scratch.file("precious.pdf");
    testsupport::writeFile(out, "precious");
    // A folder in the way of the file the driver writes beside the destination
    // (the first job of the process) makes the job fail.
    const std::string partial = out + ".~job1.part";
    ASSERT_EQ(testsupport::run("mkdir " + quote(partial)).exitCode, 0);
    const auto r = velmopdf("-o " + quote(out));
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_TRUE(has(r.output, "velmopdf: cannot write " + out)) << r.output;
    EXPECT_EQ(readFile(out), "precious");
    // Nothing else is left behind (the store is the test's printer store).
    EXPECT_EQ(testsupport::run("ls -A " + quote(scratch.path())).output,
              "precious.pdf\nprecious.pdf.~job1.part\nstore\n");
}

}  // namespace
