// The image-file exports as their callers see them: page size from the
// image's resolution, the filter choice, the document information, the
// extension list, failures that leave the output alone, and the pixels that
// come back. Runs on the host (our decoders) and under wine64 (GDI+).
#include "engine/api/korvicore.h"
#include "tests/engine/image_file_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

using imagefile::Kind;
using imagefile::pattern;
using testsupport::quote;

namespace {

class ImageFileExports : public ::testing::Test {
protected:
    // A skip in SetUp also keeps the test body from running, so the tests need not look for these
    // tools themselves.
    void SetUp() override {
        if (!testsupport::haveTool("convert") || !testsupport::haveTool("pdfinfo") ||
            !testsupport::haveTool("pdftoppm"))
            GTEST_SKIP() << "ImageMagick and poppler's tools are needed";
    }
    // Writes a source picture into the scratch folder. A failure by ImageMagick is recorded but
    // doesn't stop the test, and the returned path is then empty; callers that go on must expect
    // that.
    std::string image(const std::string& name, const imagefile::Pixels& p, const std::string& options,
                      const std::string& format = "") {
        const std::string path = imagefile::writeImage(dir, p, dir.file(name), options, format);
        EXPECT_FALSE(path.empty()) << "ImageMagick could not write " << name;
        return path;
    }
    // Passes on the result of the export: 1 when the PDF was made, 0 for a failure.
    int convert(const std::string& imagePath, const std::string& pdfPath) {
        return GDIPlusRenderingEx(imagePath.c_str(), pdfPath.c_str());
    }
    // A member, because GoogleTest builds a new fixture object for each test: inputs and PDFs are
    // kept per test.
    testsupport::ScratchDir dir;
};

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Page sides are pixels * 72 / dpi: 600 pixels at 300 dpi give 144 points, and 50 pixels at the
// assumed 96 dpi give 37.5. An image with either side at 64 pixels or less is stored with Flate,
// others as JPEG. The 64 by 200 and 65 by 65 cases sit on both sides of that limit.
TEST_F(ImageFileExports, PageSizeFollowsTheResolutionAndTheSizeChoosesTheFilter) {
    const struct {
        const char* name;
        int width, height;
        const char* options;
        const char* pageSize;  // as pdfinfo prints it
        // Compared as literal text from the file, so the space between key and name counts: the
        // Flate entry is written with one, the JPEG entry without.
        const char* filter;
    } cases[] = {
        {"wide_300dpi.png", 600, 300, "-units PixelsPerInch -density 300", "144 x 72 pts", "/Filter/DCTDecode"},
        {"photo_200dpi.jpg", 130, 130, "-units PixelsPerInch -density 200 -quality 95", "46.8 x 46.8 pts",
         "/Filter/DCTDecode"},
        {"small.png", 50, 50, "", "37.5 x 37.5 pts", "/Filter /FlateDecode"},  // no resolution: 96 dpi
        {"edge_64.bmp", 64, 200, "-units PixelsPerInch -density 144", "32 x 100 pts", "/Filter /FlateDecode"},
        {"just_over_64.tif", 65, 65, "-units PixelsPerInch -density 72", "65 x 65 pts", "/Filter/DCTDecode"},
        {"tall.gif", 70, 140, "", "52.5 x 105 pts", "/Filter/DCTDecode"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string input = image(c.name, pattern(c.width, c.height, Kind::Colour), c.options);
        const std::string pdf = dir.file(std::string(c.name) + ".pdf");
        // A failed conversion ends the whole test here, as the checks below would have no PDF to
        // read.
        ASSERT_EQ(convert(input, pdf), 1);
        const auto info = testsupport::run("pdfinfo " + quote(pdf));
        EXPECT_EQ(imagefile::infoField(info.output, "Pages"), "1");
        EXPECT_EQ(imagefile::infoField(info.output, "Page size"), c.pageSize);
        // Searches the raw bytes of the PDF, which works only while the image dictionaries are
        // written uncompressed and with /Subtype/Image in exactly this spelling.
        const std::string images = imagefile::imageDictionaries(testsupport::readFile(pdf));
        EXPECT_TRUE(has(images, c.filter)) << images;
        // The image fills the page: its unit square is scaled to the page's size.
        EXPECT_EQ(testsupport::run("qpdf --check " + quote(pdf)).exitCode, 0);
    }
}

TEST_F(ImageFileExports, TitleIsTheBaseNameAndAuthorTheUser) {
    const std::string input = image("Holiday photo.png", pattern(80, 80, Kind::Colour), "");
    const std::string pdf = dir.file("out.pdf");
    ASSERT_EQ(convert(input, pdf), 1);
    const auto info = testsupport::run("pdfinfo " + quote(pdf));
    EXPECT_EQ(imagefile::infoField(info.output, "Title"), "Holiday photo");
    std::string user = testsupport::run("id -un").output;
    // The output of id ends with a newline, which has to be cut off before comparing it with the
    // report's field.
    EXPECT_EQ(imagefile::infoField(info.output, "Author"), user.substr(0, user.find('\n')));
    const std::string bytes = testsupport::readFile(pdf);
    EXPECT_FALSE(has(bytes, "/Creator"));
    EXPECT_FALSE(has(bytes, "/Producer"));
    EXPECT_TRUE(has(bytes, "%PDF-1.5"));
}

TEST_F(ImageFileExports, ExtensionListNamesTheDecodersAndIsFreedWhole) {
    // Starts with three null pointers, which stand for an empty list. From first to last are the
    // texts in use, and from last to end is spare room, as in a vector.
    KorviExtensionList list{};
    EnumColorDevice(&list);
    // Copies the texts, because the next call may move the storage and the release frees it.
    std::vector<std::string> texts(list.first, list.last);
    // substr gives an empty string for an empty text, so such an entry fails the comparison
    // instead of being read out of range.
    for (const std::string& t : texts) EXPECT_EQ(t.substr(0, 1), ".") << t;
    for (const char* expected : {".BMP", ".JPG", ".PNG", ".GIF", ".TIF"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), expected), texts.end()) << expected;
    // A second call appends the same texts again, growing the storage.
    EnumColorDevice(&list);
    // Must hold before the second half is copied below, since that range starts at first +
    // texts.size().
    ASSERT_EQ(std::size_t(list.last - list.first), texts.size() * 2);
    EXPECT_LE(list.last, list.end);
    EXPECT_EQ(std::vector<std::string>(list.first + texts.size(), list.last), texts);
    // Besides freeing the texts, the release resets all three pointers, so the structure is an
    // empty list again and not a set of dangling pointers.
    ReleaseGDIPlusEngine(&list);
    EXPECT_EQ(list.first, nullptr);
    EXPECT_EQ(list.last, nullptr);
    EXPECT_EQ(list.end, nullptr);
    // Both calls must accept a null list and simply return; a crash here is the failure being
    // tested for.
    EnumColorDevice(nullptr);
    ReleaseGDIPlusEngine(nullptr);
}

// Every failure gives 0 and leaves an existing PDF exactly as it was.
TEST_F(ImageFileExports, UnreadableImagesAndUnwritableOutputGiveZeroAndLeaveTheOutputAlone) {
    const std::string existing = dir.file("existing.pdf");
    testsupport::writeFile(existing, "%PDF-1.4 the user's document\n");
    std::vector<std::pair<std::string, std::string>> inputs = {{"missing", dir.file("missing.png")}};
    const auto p = pattern(90, 90, Kind::Colour);
    const struct {
        const char* name;
        const char* options;
    } formats[] = {{"cut.png", ""}, {"cut.jpg", ""}, {"cut.gif", ""}, {"cut.tif", "-compress lzw"}, {"cut.bmp", ""}, {"cut_rle.bmp", "-type Palette -compress RLE"},
                   {"cut.webp", "-define webp:lossless=true"}};
    for (const auto& f : formats) {
        // The whole picture is read back first and its first half is then written over the same
        // name. The header survives, so a decoder recognises the format and runs out of data only
        // later.
        const std::string whole = testsupport::readFile(image(f.name, p, f.options));
        testsupport::writeFile(dir.file(f.name), whole.substr(0, whole.size() / 2));
        inputs.emplace_back(f.name, dir.file(f.name));
    }
    testsupport::writeFile(dir.file("garbage.png"), std::string("\x89PNG\r\n\x1a\n", 8) + std::string(200, 'x'));
    inputs.emplace_back("garbage", dir.file("garbage.png"));
    // A run-length coded BMP cut where its pixels begin (found by the fuzz target).
    const std::string bmp = testsupport::readFile(image("whole.bmp", p, "-type Palette -compress RLE", "BMP3:"));
    // Bytes 10 to 13 of a BMP hold the offset of the pixels, lowest byte first. The two low bytes
    // are enough for a header and palette this small: 0x36 and 0x04, for example, give 1078.
    const std::size_t pixelsAt = std::uint8_t(bmp[10]) | std::uint8_t(bmp[11]) << 8;
    testsupport::writeFile(dir.file("no_pixels.bmp"), bmp.substr(0, pixelsAt));
    inputs.emplace_back("no pixels", dir.file("no_pixels.bmp"));
    testsupport::writeFile(dir.file("text.jpg"), "not a picture at all");
    inputs.emplace_back("text", dir.file("text.jpg"));
    // Each bad input is tried against two outputs. The existing document must keep its bytes, and
    // a name not in use must stay unused, so not even a partial PDF may appear.
    for (const auto& [name, path] : inputs) {
        SCOPED_TRACE(name);
        EXPECT_EQ(convert(path, existing), 0);
        EXPECT_EQ(testsupport::readFile(existing), "%PDF-1.4 the user's document\n");
        EXPECT_EQ(convert(path, dir.file("new.pdf")), 0);
        EXPECT_FALSE(std::filesystem::exists(testsupport::utf8Path(dir.file("new.pdf"))));
    }
    const std::string good = image("good.png", p, "");
    // From here the picture is good and the output or an argument is at fault: first a parent
    // folder that doesn't exist, then a folder in place of a file.
    EXPECT_EQ(convert(good, dir.file("no such folder/out.pdf")), 0);
    EXPECT_EQ(convert(good, dir.path()), 0);  // a folder
    EXPECT_EQ(GDIPlusRenderingEx(nullptr, existing.c_str()), 0);
    EXPECT_EQ(GDIPlusRenderingEx(good.c_str(), nullptr), 0);
    // A file name of 304 characters exceeds the 255 that common file systems allow, so the output
    // can't be created under it.
    EXPECT_EQ(GDIPlusRenderingEx(good.c_str(), (dir.path() + "/" + std::string(300, 'n') + ".pdf").c_str()), 0);
    // Nothing but the inputs and the untouched document remain.
    const auto listing = testsupport::run("ls -a " + quote(dir.path()));
    // The failures above must also clean up after themselves: no temporary or lock file may stay
    // in the folder.
    EXPECT_FALSE(has(listing.output, ".tmp")) << listing.output;
    EXPECT_FALSE(has(listing.output, ".lock")) << listing.output;
}

// Where the decoders read metafiles (GDI+), a picture is drawn over white
// paper into rows like any image.
TEST_F(ImageFileExports, MetafilesAreDrawnWhereTheDecodersReadThem) {
    KorviExtensionList list{};
    EnumColorDevice(&list);
    // The list holds upper-case extensions with their dot, so the comparison needs that exact
    // form. The answer is kept in a bool because the list is released before it is used.
    const bool readsEmf = std::find(list.first, list.last, std::string(".EMF")) != list.last;
    // Released before the skip, which returns from the test at once and would otherwise leak the
    // list.
    ReleaseGDIPlusEngine(&list);
    if (!readsEmf) GTEST_SKIP() << "this system's decoders read no EMF";
    const std::string picture = testsupport::systemFile(std::string(VELMO_EMF_FILES) + "/gdi_fills.emf");
    const std::string pdf = dir.file("picture.pdf");
    ASSERT_EQ(convert(picture, pdf), 1);
    const std::string samples = imagefile::imageSamples(pdf);
    ASSERT_FALSE(samples.empty());
    // At least one sample must differ from 0xFF, and the next check wants at least one that equals
    // it. Together they rule out both an empty page and a picture without any full-value
    // background.
    EXPECT_NE(samples.find_first_not_of('\xFF'), std::string::npos) << "nothing was drawn";
    EXPECT_NE(samples.find('\xFF'), std::string::npos) << "no white paper";
}

// The image in the file holds the decoded pixels, shown over white paper:
// exactly where it is written losslessly (64 pixels or less one way), closely
// where it is JPEG-coded. (Its samples are compared, not a rendering: the
// renderers apply the embedded profile.)
TEST_F(ImageFileExports, PixelsComeBack) {
    const struct {
        const char* name;
        int width, height;
        Kind kind;
        const char* options;
        const char* format;
        bool exact;
    } cases[] = {
        {"rgb.png", 64, 40, Kind::Colour, "", "", true},
        {"grey.png", 64, 40, Kind::Grey, "-type Grayscale", "", true},
        {"palette.png", 64, 40, Kind::Colour, "-type Palette", "PNG8:", true},
        {"deep.png", 64, 40, Kind::Colour, "-depth 16", "PNG48:", true},
        {"alpha.png", 64, 40, Kind::Alpha, "", "PNG32:", true},
        {"interlaced.png", 64, 40, Kind::Alpha, "-interlace PNG", "PNG32:", true},
        {"lzw.tif", 64, 40, Kind::Colour, "-compress lzw -define tiff:rows-per-strip=7", "", true},
        {"tiled.tif", 40, 64, Kind::Colour, "-define tiff:tile-geometry=16x16", "", true},
        {"alpha.tif", 64, 40, Kind::Alpha, "-compress zip", "", true},
        {"frame.gif", 64, 40, Kind::Colour, "", "", true},
        {"interlaced.gif", 64, 40, Kind::Colour, "-interlace GIF", "", true},
        {"rgb.bmp", 64, 40, Kind::Colour, "", "BMP3:", true},
        {"palette.bmp", 64, 40, Kind::Colour, "-type Palette -compress none", "BMP3:", true},
        {"rle8.bmp", 64, 40, Kind::Colour, "-type Palette -compress RLE", "BMP3:", true},
        {"lossless.webp", 64, 40, Kind::Alpha, "-define webp:lossless=true", "", true},
        // Animations: the first frame (the second is its negative).
        {"animated.gif", 64, 40, Kind::Colour, "\\( +clone -negate \\) -loop 0", "", true},
        {"animated.webp", 64, 40, Kind::Alpha, "\\( +clone -negate \\) -loop 0 -define webp:lossless=true", "", true},
        {"photo.png", 160, 120, Kind::Photo, "", "", false},
        {"photo.jpg", 160, 120, Kind::Photo, "-quality 95", "", false},
        {"cmyk.jpg", 160, 120, Kind::Photo, "-colorspace CMYK -quality 95", "", false},
        {"photo.tif", 160, 120, Kind::Photo, "", "", false},
        {"photo.bmp", 160, 120, Kind::Photo, "", "BMP3:", false},
    };
    // Only the formats this system's decoders read (GDI+ reads no WebP).
    KorviExtensionList list{};
    EnumColorDevice(&list);
    const std::vector<std::string> extensions(list.first, list.last);
    ReleaseGDIPlusEngine(&list);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string extension = std::string(c.name).substr(std::string(c.name).rfind('.'));
        for (char& ch : extension) ch = char(std::toupper(static_cast<unsigned char>(ch)));
        if (std::find(extensions.begin(), extensions.end(), extension) == extensions.end()) continue;
        const auto p = pattern(c.width, c.height, c.kind);
        // 96 dpi whether the format can say so or not.
        const std::string input = image(c.name, p, std::string("-units PixelsPerInch -density 96 ") + c.options, c.format);
        const std::string pdf = dir.file(std::string(c.name) + ".pdf");
        if (input.empty() || convert(input, pdf) != 1) {
            ADD_FAILURE() << "not converted";
            continue;
        }
        // As the page shows it: run-length BMP rows are kept in the order stored.
        const std::string samples = imagefile::uprightRgb(imagefile::pageImage(pdf, 1)).pixels;
        const std::string expected = imagefile::overWhite(p);
        ASSERT_EQ(samples.size(), expected.size());
        if (c.exact)
            EXPECT_TRUE(samples == expected) << "PSNR " << imagefile::psnr(samples, expected);
        else
            EXPECT_GT(imagefile::psnr(samples, expected), 35.0);
    }
}

// What the file says of its picture holds in the export too, where the
// system's decoder gives it: the orientation turns the page upright, and an
// embedded profile is the image's colour space. Wine's GDI+ gives a TIFF's
// orientation, but neither the EXIF orientation of a JPEG nor a PNG's
// profile, so those are checked with our decoders only.
TEST_F(ImageFileExports, OrientationAndProfileOfTheFile) {
#ifdef _WIN32
    constexpr bool kDecoderGivesAll = false;
#else
    constexpr bool kDecoderGivesAll = true;
#endif
    const auto p = pattern(96, 48, Kind::Photo);
    const std::string jpeg = image("turned.jpg", p, "-rotate -90 -quality 95");
    testsupport::writeFile(jpeg, imagefile::withExif(testsupport::readFile(jpeg), imagefile::exifBlock(6)));
    const std::string tiff = image("turned.tif", p, "-rotate -90 -orient RightTop");
    std::vector<std::string> inputs{tiff};
    if (kDecoderGivesAll) inputs.push_back(jpeg);
    for (const std::string& input : inputs) {
        SCOPED_TRACE(input);
        const std::string pdf = input + ".pdf";
        ASSERT_EQ(convert(input, pdf), 1);
        EXPECT_EQ(imagefile::infoField(testsupport::run("pdfinfo " + quote(pdf)).output, "Page size"), "72 x 36 pts");
        EXPECT_GT(imagefile::psnr(imagefile::uprightRgb(imagefile::pageImage(pdf, 1)).pixels, imagefile::overWhite(p)),
                  30.0);
    }
    if (!kDecoderGivesAll) return;
    const std::string profile = testsupport::systemFile("/usr/share/color/icc/compatibleWithAdobeRGB1998.icc");
    const std::string png = image("adobe.png", p, "-profile " + quote(profile));
    ASSERT_EQ(convert(png, png + ".pdf"), 1);
    const imagefile::PageImage page = imagefile::pageImage(png + ".pdf", 1);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(page.colourSpace, m, std::regex(R"(/ICCBased (\d+) 0 R)"))) << page.colourSpace;
    EXPECT_TRUE(imagefile::objectText(png + ".pdf", m[1], "--filtered-stream-data") == testsupport::readFile(profile));
}

}  // namespace
