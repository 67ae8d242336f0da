// velmopdf image, picture by picture: the coding each kind of file keeps,
// orientation, colour profiles and CIELab, transparency, every page and
// frame, the page size from the resolution, and crafted files that once
// asked for memory or time without bound. Pictures are written by
// ImageMagick (or by hand where it writes no such file) and read back from
// the PDF's image as the page draws it.
#include "tests/engine/image_file_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

using imagefile::Kind;
using imagefile::pattern;
using testsupport::quote;

namespace {

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

int largestDifference(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return 256;
    int worst = 0;
    for (std::size_t k = 0; k < a.size(); ++k)
        worst = std::max(worst, std::abs(int(std::uint8_t(a[k])) - int(std::uint8_t(b[k]))));
    return worst;
}

class ImagePictures : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"convert", "pdfinfo", "qpdf", "mutool"})
            if (!testsupport::haveTool(tool)) GTEST_SKIP() << "ImageMagick, poppler's tools, qpdf and MuPDF are needed";
    }
    // velmopdf image with a store of its own and the system's sRGB as the
    // screen's profile; the result's exit code and messages.
    testsupport::ToolResult velmopdf(const std::string& args) {
        return testsupport::run("VELMOPDF_HOME=" + quote(dir.file("store")) + " VELMOPDF_SCREEN_PROFILE=" +
                                quote(kSrgbProfile) + " " + quote(testsupport::buildDir() + "/cli/velmopdf") +
                                " image " + args + " 2>&1");
    }
    // The PDF of the given files, or "" (with a failure) when it was not made.
    std::string convert(const std::string& inputs, const std::string& options = "") {
        const std::string pdf = dir.file("out" + std::to_string(++outputs) + ".pdf");
        const auto r = velmopdf(options + " " + inputs + " -o " + quote(pdf));
        EXPECT_EQ(r.exitCode, 0) << r.output;
        return r.exitCode == 0 ? pdf : "";
    }
    std::string image(const std::string& name, const imagefile::Pixels& p, const std::string& options,
                      const std::string& format = "") {
        const std::string path = imagefile::writeImage(dir, p, dir.file(name), options, format);
        EXPECT_FALSE(path.empty()) << "ImageMagick could not write " << name;
        return path;
    }
    // ImageMagick's own decoding of the file, over white, as red, green, blue.
    std::string magickRgb(const std::string& file) {
        return testsupport::run("convert " + quote(file) + " -background white -alpha remove -alpha off -depth 8 rgb:-")
            .output;
    }

    static constexpr const char* kSrgbProfile = "/usr/share/color/icc/sRGB.icc";
    testsupport::ScratchDir dir;
    int outputs = 0;
};

enum class Check { Exact, WithinOne, Close, Copied };

// Exact pixels stay exact, a JPEG file is copied, other photographs are
// coded again; --jpeg-quality codes every one again as colour JPEG.
TEST_F(ImagePictures, EachKindOfPictureKeepsTheCodingOfItsFile) {
    const struct {
        const char* name;
        Kind kind;
        int width, height;
        const char* magick;  // ImageMagick's options
        const char* format;
        const char* options;  // velmopdf's
        const char* filter;   // in the image's dictionary
        const char* space;    // in its colour space
        Check check;
    } cases[] = {
        {"photo.jpg", Kind::Photo, 160, 120, "-quality 90", "", "", "/Filter /DCTDecode", "ICCBased", Check::Copied},
        {"grey.jpg", Kind::Photo, 160, 120, "-type Grayscale -quality 90", "", "", "/DCTDecode", "/DeviceGray",
         Check::Copied},
        {"cmyk.jpg", Kind::Photo, 160, 120, "-colorspace CMYK -quality 90", "", "", "/Decode [ 1 0 1 0 1 0 1 0 ]",
         "/DeviceCMYK", Check::Copied},
        {"rgb.png", Kind::Photo, 160, 120, "", "PNG24:", "", "/Predictor 15", "ICCBased", Check::Exact},
        {"palette.png", Kind::Colour, 90, 60, "-type Palette", "PNG8:", "", "/FlateDecode", "/Indexed", Check::Exact},
        {"grey.png", Kind::Grey, 90, 60, "-type Grayscale", "", "", "/Predictor 15", "/DeviceGray", Check::Exact},
        {"bilevel.png", Kind::Grey, 90, 60, "-monochrome", "", "", "/K -1", "/DeviceGray", Check::Exact},
        {"fax.tif", Kind::Grey, 90, 60, "-monochrome -compress Group4", "", "", "/CCITTFaxDecode", "/DeviceGray",
         Check::Exact},
        {"deep.png", Kind::Photo, 90, 60, "-depth 16", "PNG48:", "", "/Predictor 15", "ICCBased", Check::WithinOne},
        {"lossy.webp", Kind::Photo, 160, 120, "-quality 80", "", "", "/DCTDecode", "ICCBased", Check::Close},
        {"jpeg.tif", Kind::Photo, 160, 120, "-compress JPEG -quality 90", "", "", "/DCTDecode", "ICCBased",
         Check::Close},
        {"recoded.jpg", Kind::Photo, 160, 120, "-quality 95", "", "--jpeg-quality 80", "/DCTDecode", "ICCBased",
         Check::Close},
        {"recoded.png", Kind::Photo, 160, 120, "-type Palette", "PNG8:", "--jpeg-quality 80", "/DCTDecode",
         "ICCBased", Check::Close},
        {"small.png", Kind::Grey, 50, 50, "-type Grayscale", "", "--jpeg-quality 80", "/FlateDecode", "ICCBased",
         Check::Exact},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string input = image(c.name, pattern(c.width, c.height, c.kind), c.magick, c.format);
        const std::string pdf = convert(quote(input), c.options);
        if (pdf.empty()) continue;
        const imagefile::PageImage page = imagefile::pageImage(pdf, 1);
        EXPECT_TRUE(has(page.dictionary, c.filter)) << page.dictionary;
        EXPECT_TRUE(has(page.colourSpace, c.space)) << page.colourSpace;
        const std::string ours = imagefile::uprightRgb(page).pixels, theirs = magickRgb(input);
        switch (c.check) {
        case Check::Copied: EXPECT_TRUE(page.stored == testsupport::readFile(input)) << "not the file's bytes"; break;
        case Check::Exact: EXPECT_TRUE(ours == theirs) << "differs by up to " << largestDifference(ours, theirs); break;
        case Check::WithinOne: EXPECT_LE(largestDifference(ours, theirs), 1); break;
        case Check::Close: EXPECT_GT(imagefile::psnr(ours, theirs), 30.0); break;
        }
    }
}

// The upright picture, stored turned by ImageMagick with the operation that
// the orientation undoes.
const char* const kStoredAs[] = {"", "", "-flop", "-rotate 180", "-flip", "-transpose", "-rotate -90", "-transverse",
                                 "-rotate 90"};
const char* const kOrientName[] = {"", "TopLeft", "TopRight", "BottomRight", "BottomLeft",
                                   "LeftTop", "RightTop", "RightBottom", "LeftBottom"};

TEST_F(ImagePictures, PicturesAreTurnedUprightAsTheirFilesSay) {
    const struct {
        const char* extension;
        Kind kind;
        std::vector<int> orientations;
        const char* magick;
    } cases[] = {
        // Every orientation once; each other container with one that turns.
        {"png", Kind::Colour, {1, 2, 3, 4, 5, 6, 7, 8}, ""},  // eXIf
        {"tif", Kind::Colour, {6}, "-compress lzw"},            // Orientation
        {"webp", Kind::Colour, {5}, "-define webp:lossless=true"},  // EXIF
        {"jpg", Kind::Photo, {8}, "-quality 95"},                 // APP1
        {"bilevel.tif", Kind::Grey, {7}, "-monochrome -compress Group4"},
    };
    const auto colour = pattern(48, 24, Kind::Colour), photo = pattern(96, 48, Kind::Photo),
               grey = pattern(48, 24, Kind::Grey);
    for (const auto& c : cases)
        for (const int o : c.orientations) {
            const std::string name = std::to_string(o) + "." + c.extension;
            SCOPED_TRACE(name);
            const auto& upright = c.kind == Kind::Photo ? photo : c.kind == Kind::Grey ? grey : colour;
            const bool tiff = has(c.extension, "tif");
            const std::string input = image(name, upright,
                                            std::string(kStoredAs[o]) + " " + c.magick +
                                                (tiff ? std::string(" -orient ") + kOrientName[o] : ""));
            if (!tiff) testsupport::writeFile(input, imagefile::withExif(testsupport::readFile(input), imagefile::exifBlock(o)));
            const std::string pdf = convert(quote(input));
            if (pdf.empty()) continue;
            // The upright size, at 96 dpi.
            const auto info = testsupport::run("pdfinfo " + quote(pdf)).output;
            EXPECT_EQ(imagefile::infoField(info, "Page size"),
                      imagefile::points(upright.width) + " x " + imagefile::points(upright.height) + " pts");
            const imagefile::Raster page = imagefile::uprightRgb(imagefile::pageImage(pdf, 1));
            EXPECT_EQ(page.width, upright.width);
            if (c.kind == Kind::Photo) {
                EXPECT_GT(imagefile::psnr(page.pixels, imagefile::overWhite(upright)), 30.0);
            } else {
                // Black and white as ImageMagick makes the upright picture so.
                const std::string expected = c.kind == Kind::Grey
                                                 ? magickRgb(image("upright." + name, upright, c.magick))
                                                 : imagefile::overWhite(upright);
                EXPECT_TRUE(page.pixels == expected) << "differs by up to " << largestDifference(page.pixels, expected);
            }
        }
}

// An ICC profile in the file becomes the image's colour space, its bytes
// unchanged; one the document embeds already, or one two pictures share,
// is stored once; one that cannot serve is left for the document's.
TEST_F(ImagePictures, EmbeddedProfilesAreTheImagesColourSpace) {
    const std::string adobe = "/usr/share/color/icc/compatibleWithAdobeRGB1998.icc",
                      grey = "/usr/share/color/icc/Gray.icc", cmyk = "/usr/share/color/icc/ghostscript/default_cmyk.icc";
    const struct {
        const char* name;
        Kind kind;
        std::string profile;
        const char* magick;
    } cases[] = {
        {"adobe.png", Kind::Photo, adobe, ""},
        {"adobe.jpg", Kind::Photo, adobe, "-quality 90"},  // copied with its profile
        {"adobe.tif", Kind::Photo, adobe, "-compress zip"},
        {"adobe.webp", Kind::Photo, adobe, "-define webp:lossless=true"},
        {"grey.png", Kind::Grey, grey, "-type Grayscale"},
        {"cmyk.tif", Kind::Photo, cmyk, "-colorspace CMYK"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string input = image(c.name, pattern(80, 70, c.kind), c.magick + (" -profile " + quote(c.profile)));
        const std::string pdf = convert(quote(input));
        if (pdf.empty()) continue;
        const imagefile::PageImage page = imagefile::pageImage(pdf, 1);
        std::smatch m;
        ASSERT_TRUE(std::regex_search(page.colourSpace, m, std::regex(R"(/ICCBased (\d+) 0 R)"))) << page.colourSpace;
        EXPECT_TRUE(imagefile::objectText(pdf, m[1], "--filtered-stream-data") == testsupport::readFile(c.profile));
    }
    // CMYK without a profile: the settings' CMYK profile where the colour
    // folder has it (the built-in one, Adobe's SWOP, it has not).
    const std::string plainCmyk = image("plain_cmyk.tif", pattern(80, 70, Kind::Photo), "-colorspace CMYK");
    std::string pdf = convert(quote(plainCmyk));
    ASSERT_FALSE(pdf.empty());
    EXPECT_TRUE(has(imagefile::pageImage(pdf, 1).colourSpace, "/DeviceCMYK"));
    const auto set = testsupport::run("VELMOPDF_HOME=" + quote(dir.file("store")) + " " +
                                      quote(testsupport::buildDir() + "/cli/velmopdf") +
                                      " settings set 'cmykProfile=Artifex CMYK SWOP Profile'");
    ASSERT_EQ(set.exitCode, 0) << set.output;
    pdf = convert(quote(plainCmyk));
    ASSERT_FALSE(pdf.empty());
    {
        const imagefile::PageImage page = imagefile::pageImage(pdf, 1);
        std::smatch m;
        ASSERT_TRUE(std::regex_search(page.colourSpace, m, std::regex(R"(/ICCBased (\d+) 0 R)"))) << page.colourSpace;
        EXPECT_TRUE(imagefile::objectText(pdf, m[1], "--filtered-stream-data") == testsupport::readFile(cmyk));
    }
    // Two pictures of one profile, and one of the document's own profile:
    // the file holds the document's profile and Adobe's, once each.
    const std::string first = image("first.png", pattern(80, 70, Kind::Photo), "-profile " + quote(adobe));
    const std::string second = image("second.png", pattern(70, 80, Kind::Photo), "-profile " + quote(adobe));
    const std::string own = image("own.png", pattern(60, 60, Kind::Photo), "-profile " + quote(kSrgbProfile));
    pdf = convert(quote(first) + " " + quote(second) + " " + quote(own));
    ASSERT_FALSE(pdf.empty());
    const std::string all = testsupport::run("qpdf --qdf --object-streams=disable " + quote(pdf) + " -").output;
    std::size_t profiles = 0;
    for (std::size_t at = all.find("/N 3"); at != std::string::npos; at = all.find("/N 3", at + 1)) ++profiles;
    EXPECT_EQ(profiles, 2u);
    // A profile that is not one: the document's colour space.
    const std::string bad = dir.file("bad.png");
    std::string png = testsupport::readFile(image("plain.png", pattern(60, 60, Kind::Photo), "", "PNG24:"));
    std::string junk = "junk\0\0";
    uLongf packedSize = compressBound(200);
    std::string packed(packedSize, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(std::string(200, 'x').data()), 200);
    junk += packed.substr(0, packedSize);
    const std::string chunk = "iCCP" + junk;
    const auto crc = crc32(0, reinterpret_cast<const Bytef*>(chunk.data()), uInt(chunk.size()));
    testsupport::writeFile(bad, png.substr(0, 33) + imagefile::bigEndian32(std::uint32_t(junk.size())) + chunk +
                                    imagefile::bigEndian32(std::uint32_t(crc)) + png.substr(33));
    const std::string badPdf = convert(quote(bad));
    ASSERT_FALSE(badPdf.empty());
    const imagefile::PageImage page = imagefile::pageImage(badPdf, 1);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(page.colourSpace, m, std::regex(R"(/ICCBased (\d+) 0 R)"))) << page.colourSpace;
    EXPECT_TRUE(imagefile::objectText(badPdf, m[1], "--filtered-stream-data") == testsupport::readFile(kSrgbProfile));
}

// CIELab samples are written as /Lab with the file's white point: white
// paper and neutral grey render as such. (ImageMagick's 8-bit CIELab is
// not neutral itself: a* and b* come out as -2.)
TEST_F(ImagePictures, CieLabPicturesKeepTheirColours) {
    if (!testsupport::haveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm is needed";
    imagefile::Pixels p{40, 20, {}};
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) p.rgba += x < 20 ? std::string("\xFF\xFF\xFF\xFF", 4) : std::string("\x80\x80\x80\xFF", 4);
    {
        const std::string input = image("lab.tif", p, "-colorspace Lab -depth 16");
        const std::string pdf = convert(quote(input));
        ASSERT_FALSE(pdf.empty());
        const imagefile::PageImage page = imagefile::pageImage(pdf, 1);
        EXPECT_TRUE(has(page.colourSpace, "/Lab")) << page.colourSpace;
        ASSERT_EQ(testsupport::run("pdftoppm -r 96 -singlefile " + quote(pdf) + " " + quote(dir.file("shown"))).exitCode, 0);
        const std::string ppm = testsupport::readFile(dir.file("shown.ppm"));
        const std::string pixels = ppm.substr(ppm.size() - std::size_t(p.width) * p.height * 3);
        const auto at = [&](int x, int c) { return int(std::uint8_t(pixels[(std::size_t(10) * p.width + x) * 3 + c])); };
        for (int c = 0; c < 3; ++c) EXPECT_GE(at(5, c), 250) << "white, channel " << c;
        EXPECT_LE(std::abs(at(30, 0) - at(30, 2)), 3) << "grey is neutral";
        EXPECT_LE(std::abs(at(30, 1) - 128), 4);
    }
}

// Transparent parts show white paper in every format that has them.
TEST_F(ImagePictures, TransparentPartsShowWhite) {
    const struct {
        const char* name;
        const char* magick;
        const char* format;
        bool exact;  // the format keeps every level of alpha
    } cases[] = {
        {"rgba.png", "", "PNG32:", true},
        {"grey_alpha.png", "-colorspace Gray", "PNG32:", true},
        {"palette_alpha.png", "-type PaletteAlpha", "PNG8:", false},
        {"transparent.gif", "", "", false},
        {"unassociated.tif", "-define tiff:alpha=unassociated", "", true},
        {"associated.tif", "-define tiff:alpha=associated", "", false},
        {"alpha.bmp", "-define bmp:format=bmp4", "BMP:", true},
        {"alpha.webp", "-define webp:lossless=true", "", true},
    };
    const auto p = pattern(64, 40, Kind::Alpha);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string input = image(c.name, p, c.magick, c.format);
        const std::string pdf = convert(quote(input));
        if (pdf.empty()) continue;
        const std::string ours = imagefile::uprightRgb(imagefile::pageImage(pdf, 1)).pixels;
        const std::string expected = c.exact && !has(c.magick, "Gray") ? imagefile::overWhite(p) : magickRgb(input);
        if (c.exact && !has(c.magick, "Gray"))
            EXPECT_TRUE(ours == expected) << "differs by up to " << largestDifference(ours, expected);
        else
            EXPECT_LE(largestDifference(ours, expected), 1);
    }
}

// Solid pixels of one colour, rows from the top.
imagefile::Pixels solid(int width, int height, std::uint32_t rgba) {
    imagefile::Pixels p{width, height, {}};
    for (int k = 0; k < width * height; ++k) p.rgba += {char(rgba >> 24), char(rgba >> 16), char(rgba >> 8), char(rgba)};
    return p;
}

// Every page of a TIFF file and every frame of an animation is a page, as
// the screen shows the frame; --first-page keeps the first alone.
TEST_F(ImagePictures, EveryPageAndFrameIsAPage) {
    // Pages of their own kind and resolution.
    const auto colour = pattern(40, 30, Kind::Colour), grey = pattern(30, 40, Kind::Grey);
    std::string rgb = imagefile::overWhite(colour), levels, bits(std::size_t(4 * 40), '\0');
    for (std::size_t k = 0; k < grey.rgba.size(); k += 4) levels += grey.rgba[k];
    for (std::size_t y = 0; y < 40; ++y) bits[y * 4] = char(0xF0);  // a white stripe on the left
    const std::string tiff = dir.file("pages.tif");
    testsupport::writeFile(tiff, imagefile::tiffFile({{40, 30, 3, 8, 96, rgb}, {30, 40, 1, 8, 72, levels},
                                                      {30, 40, 1, 1, 144, bits}}));
    std::string pdf = convert(quote(tiff));
    ASSERT_FALSE(pdf.empty());
    auto info = testsupport::run("pdfinfo -f 1 -l 3 " + quote(pdf)).output;
    EXPECT_EQ(imagefile::infoField(info, "Pages"), "3");
    EXPECT_EQ(imagefile::infoField(info, "Page    1 size"), "30 x 22.5 pts");
    EXPECT_EQ(imagefile::infoField(info, "Page    2 size"), "30 x 40 pts");
    EXPECT_EQ(imagefile::infoField(info, "Page    3 size"), "15 x 20 pts");
    EXPECT_TRUE(has(imagefile::pageImage(pdf, 2).colourSpace, "/DeviceGray"));
    EXPECT_TRUE(has(imagefile::pageImage(pdf, 3).dictionary, "/CCITTFaxDecode"));
    pdf = convert(quote(tiff), "--first-page");
    EXPECT_EQ(imagefile::infoField(testsupport::run("pdfinfo " + quote(pdf)).output, "Pages"), "1");

    // A GIF of three frames: a red screen, a blue square with a clear middle
    // cleared again after it, a green square.
    imagefile::Pixels square = solid(10, 10, 0x0000FFFF);
    for (int y = 3; y < 7; ++y)
        for (int x = 3; x < 7; ++x) square.rgba[std::size_t(y * 10 + x) * 4 + 3] = 0;
    const std::string red = image("red.png", solid(40, 30, 0xFF0000FF), ""), blue = image("blue.png", square, ""),
                      green = image("green.png", solid(6, 6, 0x00FF00FF), "");
    const std::string gif = dir.file("frames.gif");
    ASSERT_EQ(testsupport::run("convert -dispose none " + quote(red) + " -dispose background -page +8+6 " + quote(blue) +
                               " -dispose none -page +30+20 " + quote(green) + " -loop 0 " + quote(gif))
                  .exitCode,
              0);
    pdf = convert(quote(gif));
    ASSERT_FALSE(pdf.empty());
    EXPECT_EQ(imagefile::infoField(testsupport::run("pdfinfo " + quote(pdf)).output, "Pages"), "3");
    std::vector<std::string> shown(3, std::string());
    for (int k = 0; k < 3; ++k) {
        std::string& page = shown[std::size_t(k)];
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                const bool onBlue = x >= 8 && x < 18 && y >= 6 && y < 16;
                const bool clear = x >= 11 && x < 15 && y >= 9 && y < 13;
                const bool onGreen = x >= 30 && x < 36 && y >= 20 && y < 26;
                std::string rgb = "\xFF\0\0";
                if (k == 1 && onBlue && !clear) rgb = std::string("\0\0\xFF", 3);
                if (k == 2 && onBlue) rgb = "\xFF\xFF\xFF";  // its disposal: the paper
                if (k == 2 && onGreen) rgb = std::string("\0\xFF\0", 3);
                page += rgb.size() == 3 ? rgb : std::string("\xFF\0\0", 3);
            }
    }
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE("frame " + std::to_string(k + 1));
        const std::string ours = imagefile::uprightRgb(imagefile::pageImage(pdf, k + 1)).pixels;
        EXPECT_TRUE(ours == shown[std::size_t(k)]) << "differs by up to " << largestDifference(ours, shown[std::size_t(k)]);
    }

    // A WebP animation: the second frame is the first's negative.
    const auto p = pattern(40, 30, Kind::Colour);
    const std::string webp =
        image("frames.webp", p, "\\( +clone -negate \\) -loop 0 -define webp:lossless=true");
    pdf = convert(quote(webp));
    ASSERT_FALSE(pdf.empty());
    std::string negative = imagefile::overWhite(p);
    for (char& c : negative) c = char(255 - std::uint8_t(c));
    EXPECT_TRUE(imagefile::uprightRgb(imagefile::pageImage(pdf, 2)).pixels == negative);
}

// The page is the picture's size at its resolution, wherever the file
// keeps it; a resolution that cannot be meant counts as none (96 dpi).
TEST_F(ImagePictures, ThePageFollowsTheResolution) {
    const auto photo = pattern(160, 120, Kind::Photo);
    const std::string exifOnly = image("exif_only.jpg", photo, "-units Undefined -density 1x1 -quality 90");
    testsupport::writeFile(exifOnly, imagefile::withExif(testsupport::readFile(exifOnly), imagefile::exifBlock(1, 200)));
    const auto bmp = [&](const char* name, int width, int height, std::int32_t x, std::int32_t y) {
        testsupport::writeFile(dir.file(name), imagefile::greyBmp(width, height, x, y));
        return dir.file(name);
    };
    const struct {
        const char* name;
        std::string input;
        const char* pageSize;
    } cases[] = {
        {"JFIF", image("jfif.jpg", photo, "-units PixelsPerInch -density 300 -quality 90"), "38.4 x 28.8 pts"},
        {"EXIF alone", exifOnly, "57.6 x 43.2 pts"},
        {"pHYs", image("phys.png", photo, "-units PixelsPerInch -density 150"), "76.8 x 57.6 pts"},
        {"centimetres", image("cm.tif", photo, "-units PixelsPerCentimeter -density 100"), "45.3543 x 34.0157 pts"},
        {"pixels per metre", bmp("metres.bmp", 144, 72, 5669, 5669), "72 x 36 pts"},
        {"huge", bmp("huge.bmp", 100, 50, 0x7FFFFFFF, 0x7FFFFFFF), "75 x 37.5 pts"},
        {"one side", bmp("one_side.bmp", 100, 50, 0, 11811), "75 x 37.5 pts"},
        {"under a point", bmp("tiny_page.bmp", 16, 16, 393700, 393700), "12 x 12 pts"},
        {"one pixel", bmp("pixel.bmp", 1, 1, 0, 0), "1 x 1 pts"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string pdf = convert(quote(c.input));
        if (pdf.empty()) continue;
        EXPECT_EQ(imagefile::infoField(testsupport::run("pdfinfo " + quote(pdf)).output, "Page size"), c.pageSize);
    }
}

// The JPEG stream with its frame's size changed.
std::string withJpegSize(std::string jpeg, int width, int height) {
    for (std::size_t at = 2; at + 9 < jpeg.size();) {
        const auto marker = std::uint8_t(jpeg[at + 1]);
        if (marker >= 0xC0 && marker <= 0xC2) {
            jpeg[at + 5] = char(height >> 8), jpeg[at + 6] = char(height);
            jpeg[at + 7] = char(width >> 8), jpeg[at + 8] = char(width);
            break;
        }
        at += 2 + (std::size_t(std::uint8_t(jpeg[at + 2])) << 8 | std::uint8_t(jpeg[at + 3]));
    }
    return jpeg;
}

// The progressive JPEG stream with its last scan repeated.
std::string withScans(const std::string& jpeg, int copies) {
    const std::size_t last = jpeg.rfind("\xFF\xDA"), end = jpeg.rfind("\xFF\xD9");
    std::string scans;
    for (int k = 0; k < copies; ++k) scans += jpeg.substr(last, end - last);
    return jpeg.substr(0, end) + scans + jpeg.substr(end);
}

// A tiled grey TIFF whose one tile is as large as the picture claims.
std::string hugeTiles() {
    std::string d = std::string("II*\0", 4) + imagefile::littleEndian32(8);
    const auto u16 = [&d](unsigned v) { d += {char(v), char(v >> 8)}; };
    const auto entry = [&](unsigned tag, unsigned type, std::uint32_t value) {
        u16(tag), u16(type), d += imagefile::littleEndian32(1), d += imagefile::littleEndian32(value);
    };
    const std::uint32_t values = 8 + 2 + 12 * 12 + 4;
    u16(12);
    entry(256, 4, 65000), entry(257, 4, 65000), entry(258, 3, 8), entry(259, 3, 1), entry(262, 3, 1);
    entry(277, 3, 1), entry(282, 5, values), entry(283, 5, values), entry(322, 4, 65024), entry(323, 4, 65024);
    entry(324, 4, values + 8), entry(325, 4, 8);
    d += imagefile::littleEndian32(0);
    d += imagefile::littleEndian32(400) + imagefile::littleEndian32(1);
    return d + std::string(8, '\0');
}

// A run-length coded BMP whose codes end the picture at once.
std::string endedRunLengthBmp(int width, int height) {
    std::string b = "BM";
    const auto u32 = [&b](std::uint32_t v) { b += imagefile::littleEndian32(v); };
    u32(54 + 1024 + 2), u32(0), u32(54 + 1024), u32(40), u32(std::uint32_t(width)), u32(std::uint32_t(height));
    b += {1, 0, 8, 0};
    u32(1), u32(2), u32(0), u32(0), u32(256), u32(0);
    for (int k = 0; k < 256; ++k) b += {char(k), char(k), char(k), 0};
    return b + std::string("\0\x01", 2);
}

// Small files that claim far more than they hold are refused, or converted
// a row at a time (their memory is measured by bench/image_files_bench.sh),
// and never make a page of no size.
TEST_F(ImagePictures, CraftedFilesAreRefusedOrReadInRows) {
    const std::string progressive =
        testsupport::readFile(image("progressive.jpg", pattern(64, 64, Kind::Photo),
                                    "-interlace JPEG -units PixelsPerInch -density 400 -quality 80"));
    testsupport::writeFile(dir.file("claims.jpg"), withJpegSize(progressive, 65500, 65500));
    testsupport::writeFile(dir.file("scans.jpg"), withScans(progressive, 600));
    testsupport::writeFile(dir.file("tiles.tif"), hugeTiles());
    testsupport::writeFile(dir.file("runs.bmp"), endedRunLengthBmp(4000, 4000));
    const std::string strip = image("strip.tif", solid(10, 10, 0x808080FF),
                                    "-scale 3000x3000! -compress zip -define tiff:rows-per-strip=3000");
    // A WebP header on a file of 6 GB, nearly all of it a hole.
    const std::string sparse = image("sparse.webp", pattern(16, 16, Kind::Colour), "-define webp:lossless=true");
    std::filesystem::resize_file(testsupport::utf8Path(sparse), std::uintmax_t(6) << 30);
    const struct {
        const char* name;
        std::string input;
        const char* options;
        const char* refusal;  // null: converted
    } cases[] = {
        {"JPEG claiming 65500 by 65500, decoded", dir.file("claims.jpg"), "--jpeg-quality 80",
         "too large to decode in memory"},
        {"JPEG claiming 65500 by 65500, kept", dir.file("claims.jpg"), "", "too large to decode in memory"},
        {"600 progressive scans", dir.file("scans.jpg"), "", "more than 500 progressive scans"},
        {"tiles of 65,000 pixels", dir.file("tiles.tif"), "", "too large to decode in memory"},
        {"one strip of 3000 rows", strip, "", nullptr},
        {"runs ending at once", dir.file("runs.bmp"), "", nullptr},
        {"sparse WebP of 6 GB", sparse, "", "too large to decode in memory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string pdf = dir.file("crafted.pdf");
        const auto r = velmopdf(std::string(c.options) + " " + quote(c.input) + " -o " + quote(pdf));
        if (c.refusal) {
            EXPECT_EQ(r.exitCode, 1) << r.output;
            EXPECT_TRUE(has(r.output, c.refusal)) << r.output;
            continue;
        }
        ASSERT_EQ(r.exitCode, 0) << r.output;
        const std::string size = imagefile::infoField(testsupport::run("pdfinfo " + quote(pdf)).output, "Page size");
        double width = 0, height = 0;
        EXPECT_EQ(std::sscanf(size.c_str(), "%lf x %lf", &width, &height), 2) << size;
        EXPECT_GE(width, 1.0) << size;
        EXPECT_GE(height, 1.0) << size;
    }
    std::filesystem::remove(testsupport::utf8Path(sparse));
}

}  // namespace
