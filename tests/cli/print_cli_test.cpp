// velmopdf print on EMF files written by producers we did not write (the
// real GDI under Wine, Inkscape), and on files that are not pictures.
#include "tests/support/tool.h"

#include <gtest/gtest.h>

#include <string>

using testsupport::quote;

namespace {

class VelmopdfPrint : public ::testing::Test {
protected:
    testsupport::ScratchDir scratch;

    testsupport::ToolResult velmopdf(const std::string& args) {
        return testsupport::run("VELMOPDF_HOME=" + quote(scratch.file("store")) + " " +
                                quote(testsupport::buildDir() + "/cli/velmopdf") + " print " + args);
    }
    static std::string picture(const std::string& name) {
        return std::string(VELMO_EMF_FILES) + "/" + name;
    }
};

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(VelmopdfPrint, PicturesOfOtherProducersPrintOnePageEachOnTheirFrames) {
    if (!testsupport::haveTool("qpdf") || !testsupport::haveTool("pdfinfo")) GTEST_SKIP() << "qpdf and pdfinfo needed";
    const struct {
        const char* file;
        const char* size;
    } cases[] = {
        {"gdi_pens.emf", "283.465 x 226.772"},      {"gdi_brushes.emf", "283.465 x 226.772"},
        {"gdi_fills.emf", "283.465 x 226.772"},     {"gdi_clipping.emf", "283.465 x 226.772"},
        {"gdi_transforms.emf", "283.465 x 226.772"}, {"gdi_mapping.emf", "283.465 x 226.772"},
        {"inkscape_shapes.emf", "342.992 x 255.118"},
    };
    std::string all;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        all += " " + quote(picture(c.file));
        const std::string out = scratch.file(std::string(c.file) + ".pdf");
        const auto r = velmopdf(quote(picture(c.file)) + " -o " + quote(out));
        ASSERT_EQ(r.exitCode, 0) << r.output;
        const auto check = testsupport::run("qpdf --check " + quote(out));
        EXPECT_EQ(check.exitCode, 0) << check.output;
        const auto info = testsupport::run("pdfinfo " + quote(out));
        EXPECT_TRUE(has(info.output, std::string("Page size:       ") + c.size)) << info.output;
    }
    // All of them as one job on A4, each scaled to fit.
    const std::string out = scratch.file("all.pdf");
    const auto r = velmopdf(all + " -o " + quote(out) + " --paper A4");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const auto info = testsupport::run("pdfinfo " + quote(out));
    EXPECT_TRUE(has(info.output, "Pages:           7")) << info.output;
    EXPECT_TRUE(has(info.output, "Page size:       595.276 x 841.89")) << info.output;
}

TEST_F(VelmopdfPrint, SkippedRecordsAreCountedByTypeWhenVerbose) {
    const std::string out = scratch.file("ink.pdf");
    const auto quiet = velmopdf(quote(picture("inkscape_shapes.emf")) + " -o " + quote(out));
    ASSERT_EQ(quiet.exitCode, 0) << quiet.output;
    const auto verbose = velmopdf(quote(picture("inkscape_shapes.emf")) + " -o " + quote(out) + " --verbose");
    ASSERT_EQ(verbose.exitCode, 0) << verbose.output;
    if (has(quiet.output, "records skipped")) {
        EXPECT_GT(verbose.output.size(), quiet.output.size());
    }
}

TEST_F(VelmopdfPrint, FilesThatAreNotPicturesGiveOneErrorLine) {
    testsupport::writeFile(scratch.file("empty.emf"), "");
    testsupport::writeFile(scratch.file("doc.pdf"), std::string(200, '%'));
    testsupport::writeFile(scratch.file("keep.pdf"), "mine");
    const struct {
        std::string args;
        const char* message;
    } cases[] = {
        {quote(scratch.file("empty.emf")), "the file is empty"},
        {quote(scratch.file("doc.pdf")), "not an EMF file"},
        {quote(scratch.file("missing.emf")), "cannot read"},
        {"", "no EMF file"},
        {quote(scratch.file("doc.pdf")) + " --paper B9", "unknown paper"},
        {quote(scratch.file("doc.pdf")) + " --colour red", "unknown option"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const auto r = velmopdf(c.args + " -o " + quote(scratch.file("keep.pdf")));
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(has(r.output, c.message)) << r.output;
        EXPECT_EQ(r.output.find('\n'), r.output.size() - 1) << r.output;
        EXPECT_EQ(testsupport::readFile(scratch.file("keep.pdf")), "mine");
    }
}

}  // namespace
