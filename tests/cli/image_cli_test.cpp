// velmopdf image: several files to one document, its errors, and a destination
// that is replaced only by a complete document.
#include "tests/engine/image_file_fixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using imagefile::Kind;
using imagefile::pattern;
using testsupport::quote;

namespace {

// Runs the built velmopdf as a separate process on images made in a scratch directory, and judges
// it by its exit code, its output and the files it leaves. The tests are skipped where the outside
// tools are missing.
class VelmopdfImage : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testsupport::haveTool("convert") || !testsupport::haveTool("pdfinfo"))
            GTEST_SKIP() << "ImageMagick and poppler's tools are needed";
    }
    // `before` is shell text placed ahead of the command, so limits and traps set there hold for
    // velmopdf as well.
    testsupport::ToolResult velmopdf(const std::string& args, const std::string& before = "") {
        return testsupport::run(before + quote(testsupport::buildDir() + "/cli/velmopdf") + " image " + args);
    }
    std::string image(const std::string& name, int width, int height, const std::string& options = "") {
        return imagefile::writeImage(dir, pattern(width, height, Kind::Colour), dir.file(name), options);
    }
    testsupport::ScratchDir dir;
};

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(VelmopdfImage, OnePagePerFileInTheOrderGiven) {
    // 300 by 150 pixels at 150 per inch are 2 by 1 inches, hence the 144 by 72 points expected
    // below.
    const std::string a = image("first.png", 300, 150, "-units PixelsPerInch -density 150");
    // No density is given, and the expected page of 72 by 144 points corresponds to 96 pixels per
    // inch.
    const std::string b = image("second.jpg", 96, 192);
    const std::string out = dir.file("album.pdf");
    // The destination already exists, so success also shows that it is replaced.
    testsupport::writeFile(out, "old");
    const auto r = velmopdf(quote(a) + " " + quote(b) + " -o " + quote(out));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // With a page range pdfinfo prints a size line for each page, which the fields below rely on.
    const auto info = testsupport::run("pdfinfo -f 1 -l 2 " + quote(out));
    EXPECT_EQ(imagefile::infoField(info.output, "Pages"), "2");
    EXPECT_EQ(imagefile::infoField(info.output, "Page    1 size"), "144 x 72 pts");
    EXPECT_EQ(imagefile::infoField(info.output, "Page    2 size"), "72 x 144 pts");
    EXPECT_EQ(imagefile::infoField(info.output, "Title"), "first");
}

// --pdfa: the file claims the level (PDF 1.4 for level 1); a level not known is a usage error.
TEST_F(VelmopdfImage, PdfaLevelAsAsked) {
    const std::string photo = image("photo.png", 120, 90);
    const std::string out = dir.file("archive.pdf");
    const std::pair<const char*, const char*> cases[] = {{"1b", "%PDF-1.4"}, {"2b", "%PDF-1.5"}, {"3b", "%PDF-1.5"}};
    for (const auto& [level, header] : cases) {
        SCOPED_TRACE(level);
        ASSERT_EQ(velmopdf(std::string("--pdfa ") + level + " " + quote(photo) + " -o " + quote(out)).exitCode, 0);
        const std::string pdf = testsupport::readFile(out);
        EXPECT_EQ(pdf.substr(0, 8), header);
        EXPECT_TRUE(has(pdf, std::string("<pdfaid:part>") + level[0] + "</pdfaid:part>"));
        EXPECT_TRUE(has(pdf, "/OutputIntents"));
    }
    for (const char* wrong : {"--pdfa 4b", "--pdfa 1a", "--pdfa"})
        EXPECT_EQ(velmopdf(std::string(wrong) + " " + quote(photo) + " -o " + quote(out)).exitCode, 2) << wrong;
    // A picture whose own profile is of ICC version 4 cannot be in a PDF/A-1
    // file: the command fails and says why; PDF/A-2 takes it.
    const std::string v4 = image("prophoto.png", 80, 60, "-profile /usr/share/color/icc/colord/ProPhotoRGB.icc");
    testsupport::writeFile(out, "the user's document");
    const auto refused = velmopdf("--pdfa 1b " + quote(v4) + " -o " + quote(out));
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(has(refused.output, "as PDF/A-1b: PDF/A-1 takes colour profiles of ICC version 2")) << refused.output;
    EXPECT_EQ(testsupport::readFile(out), "the user's document");
    EXPECT_EQ(velmopdf("--pdfa 2b " + quote(v4) + " -o " + quote(out)).exitCode, 0);
}

// Each error names the file and the cause; the destination stays as it was.
TEST_F(VelmopdfImage, ErrorsNameTheFileAndLeaveTheDestinationAlone) {
    const std::string good = image("good.png", 40, 40);
    testsupport::writeFile(dir.file("cut.png"), testsupport::readFile(good).substr(0, 100));
    testsupport::writeFile(dir.file("wide.bmp"), imagefile::greyBmp(70000, 1));
    testsupport::writeFile(dir.file("large.bmp"), imagefile::greyBmp(20000, 10));  // 208 inches at 96 dpi
    testsupport::writeFile(dir.file("notes.txt"), "hello");
    // A fax page whose codes are damaged in the middle: libtiff fills the
    // rest of the row and says so only to its error handler.
    std::string fax = testsupport::readFile(imagefile::writeImage(
        dir, imagefile::pattern(200, 100, Kind::Photo), dir.file("fax.tif"), "-seed 1 +noise Random -monochrome -compress Group4"));
    ASSERT_GT(fax.size(), 2000u);
    fax.replace(fax.size() / 3, 12, std::string(12, '\0'));
    testsupport::writeFile(dir.file("fax.tif"), fax);
    const struct {
        const char* name;
        std::string input;
        const char* message;
    } cases[] = {
        {"missing", dir.file("missing.png"), "cannot read '"},
        {"damaged", dir.file("cut.png"), "cannot read '"},
        {"damaged codes", dir.file("fax.tif"), "damaged TIFF file: Bad code word"},
        {"too wide", dir.file("wide.bmp"), "at most 65500 pixels each way"},
        {"page too large", dir.file("large.bmp"), "larger than a PDF page can be (200 inches)"},
        {"text", dir.file("notes.txt"), "not an image file"},
    };
    const std::string out = dir.file("out.pdf");
    testsupport::writeFile(out, "the user's document");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = velmopdf(quote(good) + " " + quote(c.input) + " -o " + quote(out));
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(has(r.output, c.message)) << r.output;
        EXPECT_TRUE(has(r.output, c.input.substr(c.input.rfind('/') + 1))) << r.output;
        EXPECT_EQ(testsupport::readFile(out), "the user's document");
    }
    EXPECT_EQ(velmopdf(quote(good)).exitCode, 2);
    EXPECT_EQ(velmopdf("-o " + quote(out)).exitCode, 2);
    EXPECT_EQ(velmopdf("--bogus " + quote(good) + " -o " + quote(out)).exitCode, 2);
    for (const char* quality : {"0", "101", "high"})
        EXPECT_EQ(velmopdf("--jpeg-quality " + std::string(quality) + " " + quote(good) + " -o " + quote(out)).exitCode, 2);
    EXPECT_FALSE(has(testsupport::run("ls -a " + quote(dir.path())).output, ".tmp"));
}

// '--' ends the options: a file whose name begins with '-' follows it, and
// the output is named before it.
TEST_F(VelmopdfImage, FilesNamedLikeOptionsFollowTheEndOfOptions) {
    testsupport::writeFile(dir.file("-x.png"), testsupport::readFile(image("x.png", 40, 40)));
    const std::string out = dir.file("out.pdf");
    const std::string inFolder = "cd " + quote(dir.path()) + " && ";
    const auto r = velmopdf("-o " + quote(out) + " -- -x.png", inFolder);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(testsupport::run("pdfinfo " + quote(out) + " | grep -c '^Title: *-x$'").output, "1\n");
    const auto late = velmopdf("-- -x.png -o late.pdf", inFolder);
    EXPECT_EQ(late.exitCode, 2);
    EXPECT_TRUE(has(late.output, "give -o OUT.pdf before '--'")) << late.output;
}

// Damage the decoder mends is converted and said in a warning that names
// the file: here a marker in the middle of a JPEG's coded data (the data
// ends early), decoded to be coded again.
TEST_F(VelmopdfImage, MendedDamageIsAWarning) {
    const std::string jpeg = testsupport::readFile(image("photo.jpg", 120, 90, "-quality 90"));
    const std::size_t scan = jpeg.rfind("\xFF\xDA") + 60;
    const std::string damaged = dir.file("damaged.jpg");
    testsupport::writeFile(damaged, jpeg.substr(0, scan) + "\xFF\xD0" + jpeg.substr(scan));
    const auto r = velmopdf("--jpeg-quality 80 " + quote(damaged) + " -o " + quote(dir.file("out.pdf")) + " 2>&1");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(has(r.output, "velmopdf: warning: '" + damaged + "': Corrupt JPEG data")) << r.output;
}

// A file that cannot be written whole (here: 3 KiB, the size limit of the
// process, which the image's own data stays under) fails the command and
// leaves neither a partial file nor a temporary.
TEST_F(VelmopdfImage, AFailedWriteIsAFailure) {
    const std::string small = image("small.png", 50, 50);
    const std::string out = dir.file("out.pdf");
    testsupport::writeFile(out, "the user's document");
    // Ignoring XFSZ makes a write past the limit return an error instead of killing the process,
    // so the command can report it. The image and the old document are written before the limit
    // applies.
    const auto r = velmopdf(quote(small) + " -o " + quote(out), "trap '' XFSZ; ulimit -f 3; ");
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_TRUE(has(r.output, "cannot write")) << r.output;
    EXPECT_EQ(testsupport::readFile(out), "the user's document");
    EXPECT_FALSE(has(testsupport::run("ls -a " + quote(dir.path())).output, ".tmp"));
}

}  // namespace
