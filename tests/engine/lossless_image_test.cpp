// Images written losslessly: Flate through PNG predictors, whose rows a
// reader decodes back to exactly the samples sent, at every depth and in
// the CMYK mode; a lossless image that is resampled takes the class
// settings instead.
#include "engine/document/document.h"
#include "engine/image/pdf_image.h"
#include "engine/page/page_content.h"
#include "tests/engine/image_fixtures.h"
#include "tests/support/tool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using imagetest::Bytes;
using testsupport::quote;
using testsupport::run;

// What writeImage leaves behind: the path for the external tools, and the file's text for
// searches. The text stays empty when the document could not be created.
struct Written {
    std::string path;
    std::string bytes;
};

// One page with the image of `rows` drawn on it.
Written writeImage(const testsupport::ScratchDir& dir, const std::string& name,
                   const korvi::ImageDescription& description, const std::vector<Bytes>& rows, int colorMode = 0) {
    Written w{dir.file(name + ".pdf"), ""};
    korvi::DocumentOptions options;
    // Widens the path one char at a time, which is right for ASCII only, so keep case names to
    // ASCII.
    options.path = std::u16string(w.path.begin(), w.path.end());
    options.colour.mode = colorMode;
    auto document = korvi::Document::create(options);
    EXPECT_TRUE(document);
    if (!document) return w;
    korvi::PageContent& page = document->beginPage(200, 200);
    // All three class settings ask for JPEG, so a DCTDecode in the file shows that an image
    // followed them instead of being kept lossless.
    ImageClassSettings jpeg{};
    jpeg.compression = 2;
    jpeg.quality = 80;
    auto image = korvi::PdfImage::begin(*document, description, &jpeg, &jpeg, &jpeg);
    EXPECT_TRUE(image);
    for (const Bytes& row : rows) image->addRow(row.data(), row.size());
    korvi::PdfImage* kept = korvi::PdfImage::close(*document, std::move(image));
    EXPECT_TRUE(kept);
    if (kept) kept->place(page, ImagePlacement{100, 0, 0, 100, 0, 100});
    // The image has to be closed and placed before this, and the file is read only after it, when
    // the document is complete.
    EXPECT_TRUE(document->finish());
    w.bytes = testsupport::readFile(w.path);
    return w;
}

// Rows of noise and smooth runs, so that every predictor gets its turn.
std::vector<Bytes> rowsOf(int height, std::size_t rowBytes, unsigned seed) {
    std::vector<Bytes> rows;
    for (int y = 0; y < height; ++y) {
        Bytes row(rowBytes);
        for (std::size_t x = 0; x < rowBytes; ++x) {
            // A linear congruential step. Unsigned overflow wraps by definition, so one seed gives
            // the same rows on every run.
            seed = seed * 1103515245u + 12345u;
            // Rows 0, 3, 6 and so on are noise, taken from the middle bits because the low bits of
            // such a generator repeat quickly. The rest are ramps: row 2 differs from row 1 by 1
            // in each byte, which suits prediction from above, while row 1 follows noise and is
            // better predicted from its left.
            row[x] = y % 3 == 0 ? static_cast<std::uint8_t>(seed >> 16) : static_cast<std::uint8_t>(x * 2 + y);
        }
        rows.push_back(row);
    }
    return rows;
}

// The rows end to end with nothing between them, the form in which qpdf gives the samples once
// filter and predictor are undone.
std::string joined(const std::vector<Bytes>& rows) {
    std::string all;
    for (const Bytes& row : rows) all.append(row.begin(), row.end());
    return all;
}

TEST(LosslessImages, DecodeToExactlyTheSamplesSent) {
    struct Case {
        const char* name;
        int bits;
        bool gray;
        std::vector<std::uint32_t> palette;
        const char* parameters;
    } cases[] = {
        {"RGB", 24, false, {}, "/Colors 3\r\n/BitsPerComponent 8\r\n/Columns 70\r\n"},
        {"grey", 8, true, {}, "/Colors 1\r\n/BitsPerComponent 8\r\n/Columns 70\r\n"},
        {"8-bit palette", 8, false, std::vector<std::uint32_t>(256, 0x336699), "/Colors 1\r\n/BitsPerComponent 8"},
        {"4-bit palette", 4, false, std::vector<std::uint32_t>(16, 0x336699), "/Colors 1\r\n/BitsPerComponent 4"},
        {"1-bit palette", 1, false, {0x000000, 0xFFFFFF}, "/Colors 1\r\n/BitsPerComponent 1\r\n/Columns 70\r\n"},
    };
    testsupport::ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The second pair of sizes is the one written to the file. It equals the first here, so
        // nothing is resampled, and the last value asks for lossless coding.
        const korvi::ImageDescription d{70, 40, 70, 40, 0, c.bits, c.gray, c.palette, true};
        // Bytes in a row, rounded up: 24 bits give 210, 4 bits give 35, and 1 bit gives (70 + 7) /
        // 8 = 9. Those 9 bytes hold 72 bits, and the two spare ones are compared as well.
        const std::vector<Bytes> rows = rowsOf(40, (70 * static_cast<std::size_t>(c.bits) + 7) / 8, 7);
        const Written w = writeImage(dir, c.name, d, rows);
        EXPECT_EQ(run("qpdf --check " + quote(w.path)).exitCode, 0);
        // Predictor 15 lets each row name its own PNG predictor. The search includes the line
        // breaks, so it depends on the writer's exact layout.
        EXPECT_NE(w.bytes.find("/FlateDecode\r\n/DecodeParms\r\n<<\r\n/Predictor 15"), std::string::npos);
        EXPECT_NE(w.bytes.find(c.parameters), std::string::npos);
        // Compared inside EXPECT_TRUE so that a failure does not print thousands of binary bytes.
        EXPECT_TRUE(imagetest::decodedImageSamples(w.path, w.bytes) == joined(rows))
            << "the samples differ from those sent";
    }
}

TEST(LosslessImages, CmykModeCodesTheConvertedSamplesInFourColours) {
    testsupport::ScratchDir dir;
    const korvi::ImageDescription d{50, 30, 50, 30, 0, 24, false, {}, true};
    const Written w = writeImage(dir, "cmyk", d, rowsOf(30, 150, 3), 3);
    EXPECT_EQ(run("qpdf --check " + quote(w.path)).exitCode, 0);
    EXPECT_NE(w.bytes.find("/Colors 4\r\n/BitsPerComponent 8\r\n/Columns 50\r\n"), std::string::npos);
    // Only the amount is checked, as conversion changes the values: four colours give 6000 bytes,
    // where the RGB sent had 4500.
    EXPECT_EQ(imagetest::decodedImageSamples(w.path, w.bytes).size(), 50u * 30u * 4u);
}

TEST(LosslessImages, AResampledImageTakesTheClassSettings) {
    testsupport::ScratchDir dir;
    // Halved from 200 by 160 to 100 by 80. Both written sides stay over 64, the size up to which
    // the filter table turns 24-bit JPEG into Flate.
    const korvi::ImageDescription d{200, 160, 100, 80, 1, 24, false, {}, true};
    const Written w = writeImage(dir, "resampled", d, rowsOf(160, 600, 5));
    EXPECT_NE(w.bytes.find("/DCTDecode"), std::string::npos);
    EXPECT_EQ(w.bytes.find("/Predictor"), std::string::npos);
    EXPECT_NE(w.bytes.find("/Width 100\r\n/Height 80"), std::string::npos);
}

TEST(LosslessImages, PredictorsCodeASmoothScanSmallerThanPlainFlate) {
    testsupport::ScratchDir dir;
    // Like a photograph: smooth light with a little noise of the sensor.
    std::vector<Bytes> rows;
    unsigned seed = 1;
    for (int y = 0; y < 200; ++y) {
        Bytes row(600);
        for (int x = 0; x < 600; ++x) {
            seed = seed * 1103515245u + 12345u;
            const int noise = static_cast<int>((seed >> 16) % 7) - 3;
            // x / 3 is an integer division, so the three samples of a pixel share one light value,
            // and x % 3 * 20 sets them 0, 20 or 40 apart. The sum stays between 65 and 231, so the
            // cast never wraps and adds no false edges.
            row[x] = static_cast<std::uint8_t>(128 + 60 * std::sin(x / 3 * 0.02) * std::cos(y * 0.03) + x % 3 * 20 +
                                               noise);
        }
        rows.push_back(row);
    }
    const Written lossless = writeImage(dir, "predicted", {200, 200, 200, 200, 0, 24, false, {}, true}, rows);
    ImageClassSettings flate{};
    flate.compression = 1;
    korvi::DocumentOptions options;
    const std::string plainPath = dir.file("plain.pdf");
    options.path = std::u16string(plainPath.begin(), plainPath.end());
    auto document = korvi::Document::create(options);
    ASSERT_TRUE(document);
    korvi::PageContent& page = document->beginPage(200, 200);
    // The same size and rows as above, but with the lossless flag off, so the class settings apply
    // and compression 1 gives Flate.
    auto image = korvi::PdfImage::begin(*document, korvi::ImageDescription{200, 200, 200, 200, 0, 24, false, {}, false},
                                        &flate, &flate, &flate);
    for (const Bytes& row : rows) image->addRow(row.data(), row.size());
    korvi::PdfImage::close(*document, std::move(image))->place(page, ImagePlacement{100, 0, 0, 100, 0, 100});
    ASSERT_TRUE(document->finish());
    // The lossless file must be under two thirds of the plain one. Whole files are compared, so
    // the PDF structure around the image counts on both sides.
    EXPECT_LT(lossless.bytes.size() * 3 / 2, testsupport::readFile(plainPath).size());
}

}  // namespace
