// What the player makes of the records that other producers write and it
// once refused or drew poorly: DIB records whose bits are a whole JPEG or
// PNG file (handed to the driver as they are, or decoded as the system
// would where the driver does not take them), the solid hatch styles,
// colour tables shorter than the depth allows, a scan drawn with SRCAND;
// and the report that names each refused call with the record that led to
// it.
#include "emf_job.h"

#include "emf/emf_player.h"
#include "tests/engine/image_fixtures.h"
#include "tests/engine/jpeg_fixtures.h"
#include "tests/engine/png_fixtures.h"

namespace {

using emftest::EmfBuilder;
using gfxtest::countLines;
using Bytes = std::vector<std::uint8_t>;

enum : std::uint32_t { kSetDIBitsToDevice = 80, kBiJpeg = 4, kBiPng = 5 };

// The bytes as 32-bit words, the last one padded with zeros.
std::vector<std::uint32_t> words(const Bytes& bytes) {
    std::vector<std::uint32_t> w((bytes.size() + 3) / 4, 0);
    std::memcpy(w.data(), bytes.data(), bytes.size());
    return w;
}

// A BITMAPINFOHEADER of a coded picture: no depth, the file's length.
std::vector<std::uint32_t> codedHeader(std::int32_t width, std::int32_t height, std::uint32_t compression,
                                       std::size_t size) {
    return {40, std::uint32_t(width), std::uint32_t(-height), 1, compression, std::uint32_t(size), 0, 0, 0, 0};
}

// STRETCHDIBITS of the whole picture onto (x, y, cx, cy), its bits the file.
std::vector<std::uint32_t> stretchCoded(std::int32_t x, std::int32_t y, std::int32_t cx, std::int32_t cy,
                                        std::int32_t width, std::int32_t height, std::uint32_t compression,
                                        const Bytes& file, std::uint32_t rop = 0xCC0020) {
    const std::vector<std::uint32_t> info = codedHeader(width, height, compression, file.size());
    const std::vector<std::uint32_t> bits = words(file);
    std::vector<std::uint32_t> w{0,         0,      0,          0,         std::uint32_t(x),  std::uint32_t(y),
                                 0,         0,      std::uint32_t(width), std::uint32_t(height), 80, 40,
                                 80 + 40,   std::uint32_t(4 * bits.size()), 0, rop, std::uint32_t(cx),
                                 std::uint32_t(cy)};
    w.insert(w.end(), info.begin(), info.end());
    w.insert(w.end(), bits.begin(), bits.end());
    return w;
}

// SETDIBITSTODEVICE of the whole picture at (x, y).
std::vector<std::uint32_t> setCoded(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                                    std::uint32_t compression, const Bytes& file) {
    const std::vector<std::uint32_t> info = codedHeader(width, height, compression, file.size());
    const std::vector<std::uint32_t> bits = words(file);
    std::vector<std::uint32_t> w{0, 0, 0, 0, std::uint32_t(x), std::uint32_t(y), 0, 0, std::uint32_t(width),
                                 std::uint32_t(height), 76, 40, 76 + 40, std::uint32_t(4 * bits.size()), 0, 0,
                                 std::uint32_t(height)};
    w.insert(w.end(), info.begin(), info.end());
    w.insert(w.end(), bits.begin(), bits.end());
    return w;
}

class EmfCodedPictures : public emftest::EmfJob {
protected:
    std::string file() const { return testsupport::readFile(pdf_); }
    std::string firstJpegExtracted() {
        const std::string dir = pdf_ + ".images";
        testsupport::run("mkdir -p " + testsupport::quote(dir) + " && pdfimages -j " + testsupport::quote(pdf_) +
                         " " + testsupport::quote(dir + "/im"));
        return testsupport::readFile(dir + "/im-000.jpg");
    }
};

TEST_F(EmfCodedPictures, AJpegTheDriverTakesIsTheImageByteForByte) {
    // 300 by 200 pixels over 216 by 180 points: under every threshold.
    const Bytes jpeg = jpegtest::makeJpeg(300, 200);
    const emf::PlayReport report =
        playBytes(EmfBuilder().addWords(emftest::kStretchDIBits, stretchCoded(0, 0, 300, 200, 300, 200, kBiJpeg, jpeg))
                      .bytes());
    EXPECT_EQ(report.malformed + report.skippedTotal() + report.failedDriverCalls, 0u);
    EXPECT_TRUE(firstJpegExtracted() == std::string(jpeg.begin(), jpeg.end()));
}

TEST_F(EmfCodedPictures, APngSetToTheDeviceIsItsExactSamples) {
    const pngtest::Image image{50, 30, 8, 2, false};
    const Bytes png = pngtest::makePng(image);
    const emf::PlayReport report =
        playBytes(EmfBuilder().addWords(kSetDIBitsToDevice, setCoded(10, 10, 50, 30, kBiPng, png)).bytes());
    EXPECT_EQ(report.malformed + report.skippedTotal() + report.failedDriverCalls, 0u);
    std::string expected;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 50; ++x)
            for (int c = 0; c < 3; ++c) expected += static_cast<char>(image.sample(x, y, c));
    EXPECT_TRUE(imagetest::decodedImageSamples(pdf_, file()) == expected);
    EXPECT_NE(file().find("/Predictor 15"), std::string::npos);
}

TEST_F(EmfCodedPictures, WhatTheDriverDoesNotTakeIsDecodedAsTheSystemWould) {
    // An arithmetic-coded JPEG (the driver says no), and a JPEG drawn with a
    // raster operation on a stretched copy: both reach the page decoded.
    jpegtest::Options arithmetic;
    arithmetic.arithmetic = true;
    const Bytes coded = jpegtest::makeJpeg(64, 64, arithmetic);
    const Bytes plain = jpegtest::makeJpeg(64, 64);
    std::string content;
    const emf::PlayReport report = playBytes(
        EmfBuilder()
            .addWords(emftest::kStretchDIBits, stretchCoded(0, 0, 64, 64, 64, 64, kBiJpeg, coded))
            .addWords(emftest::kStretchDIBits, stretchCoded(100, 0, 128, 128, 64, 64, kBiJpeg, plain, 0x8800C6))
            .bytes(),
        &content);
    EXPECT_EQ(report.malformed + report.failedDriverCalls, 0u);
    EXPECT_EQ(countLines(content, "/Im1 Do") + countLines(content, "/Im2 Do"), 2) << content;
    EXPECT_FALSE(firstJpegExtracted() == std::string(coded.begin(), coded.end())) << "decoded, not kept as it came";
}

TEST_F(EmfCodedPictures, CodedBitsWhereOnlyRowsBelongAreMalformed) {
    const Bytes jpeg = jpegtest::makeJpeg(8, 8);
    std::vector<std::uint32_t> brush{1, 0, 32, 40, 72, std::uint32_t(4 * words(jpeg).size())};
    const std::vector<std::uint32_t> info = codedHeader(8, 8, kBiJpeg, jpeg.size());
    brush.insert(brush.end(), info.begin(), info.end());
    const std::vector<std::uint32_t> bits = words(jpeg);
    brush.insert(brush.end(), bits.begin(), bits.end());
    const emf::PlayReport report = playBytes(EmfBuilder().addWords(emftest::kCreateDibPatternBrush, brush).bytes());
    EXPECT_EQ(report.malformed, 1u);
}

TEST_F(EmfCodedPictures, TheReportNamesEachRefusedCallAndItsRecord) {
    // A JPEG whose header claims another size: the driver's check takes the
    // data, the transfer refuses it. Noise called a PNG: the system cannot
    // decode it either.
    const Bytes jpeg = jpegtest::makeJpeg(40, 40);
    const emf::PlayReport report =
        playBytes(EmfBuilder()
                      .add(emftest::kSaveDC, {})
                      .addWords(emftest::kStretchDIBits, stretchCoded(0, 0, 40, 40, 50, 40, kBiJpeg, jpeg))
                      .addWords(emftest::kStretchDIBits, stretchCoded(0, 0, 40, 40, 50, 40, kBiJpeg, jpeg))
                      .addWords(kSetDIBitsToDevice, setCoded(0, 0, 16, 16, kBiPng, Bytes(64, 0x5A)))
                      .bytes());
    EXPECT_EQ(report.failedDriverCalls, 3u);
    ASSERT_EQ(report.refused.size(), 2u);
    const auto stretch = report.refused.find({"DrvStretchBlt", "STRETCHDIBITS"});
    ASSERT_NE(stretch, report.refused.end());
    EXPECT_EQ(stretch->second.count, 2u);
    EXPECT_EQ(stretch->second.firstRecord, 3u) << "after the header and SAVEDC";
    const auto png = report.refused.find({"decoding the PNG picture", "SETDIBITSTODEVICE"});
    ASSERT_NE(png, report.refused.end());
    EXPECT_EQ(png->second.firstRecord, 5u);
}

TEST_F(EmfCodedPictures, SolidHatchStylesFillInTheirColours) {
    // Text colour blue, background colour green; each style fills a square.
    struct Case {
        std::uint32_t hatch;
        const char* fill;
    } cases[] = {
        {6, "1.00000 0 0 rg"},  {7, "1.00000 0 0 rg"},  {8, "0 0 1.00000 rg"},
        {9, "0 0 1.00000 rg"},  {10, "0 1.00000 0 rg"}, {11, "0 1.00000 0 rg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hatch);
        std::string content;
        const emf::PlayReport report =
            playBytes(EmfBuilder()
                          .add(24, {0xFF0000})  // SETTEXTCOLOR
                          .add(25, {0x00FF00})  // SETBKCOLOR
                          .add(emftest::kCreateBrush, {1, 2, 0x0000FF, c.hatch})
                          .add(emftest::kSelectObject, {1})
                          .add(emftest::kSelectObject, {0x80000008})  // the null pen
                          .add(emftest::kRectangle, {100, 100, 300, 300})
                          .bytes(),
                      &content);
        EXPECT_EQ(report.malformed, 0u);
        EXPECT_NE(content.find(c.fill), std::string::npos) << content;
        EXPECT_EQ(content.find("/Pattern cs"), std::string::npos) << "a solid fill, no pattern";
    }
    const emf::PlayReport past =
        playBytes(EmfBuilder().add(emftest::kCreateBrush, {1, 2, 0x0000FF, 12}).bytes());
    EXPECT_EQ(past.malformed, 1u) << "no hatch style 12";
}

TEST_F(EmfCodedPictures, AShortColourTableGivesItsColoursAndBlackPastThem) {
    if (!testsupport::haveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm needed";
    // 8 bits, biClrUsed 0, three entries: red, green, blue; the pixels are
    // indices 0, 1, 2 and 7 (past the table).
    const std::vector<std::uint32_t> info{40, 4, 1, 1 | 8 << 16, 0, 0, 0, 0, 0, 0};
    const std::vector<std::uint32_t> table{0xFF0000, 0x00FF00, 0x0000FF};  // RGBQUAD: blue, green, red, 0
    std::vector<std::uint32_t> w{0, 0, 0, 0, 0, 0, 0, 0, 4, 1, 80, 52, 132, 4, 0, 0xCC0020, 400, 100};
    w.insert(w.end(), info.begin(), info.end());
    w.insert(w.end(), table.begin(), table.end());
    w.push_back(0x07020100);
    const emf::PlayReport report = playBytes(EmfBuilder().addWords(emftest::kStretchDIBits, w).bytes());
    EXPECT_EQ(report.malformed, 0u);
    const gfxtest::Raster r = renderPage();
    // Each pixel is 100 by 100 logical units: 72 by 90 points.
    EXPECT_EQ(r.at(36, 45), 0x0000FFu);
    EXPECT_EQ(r.at(108, 45), 0x00FF00u);
    EXPECT_EQ(r.at(180, 45), 0xFF0000u);
    EXPECT_EQ(r.at(252, 45), 0x000000u);

    // The same bitmap with no table at all is refused, not painted black.
    std::vector<std::uint32_t> bare{0, 0, 0, 0, 0, 0, 0, 0, 4, 1, 80, 40, 120, 4, 0, 0xCC0020, 400, 100};
    bare.insert(bare.end(), info.begin(), info.end());
    bare.push_back(0x07020100);
    EXPECT_EQ(playBytes(EmfBuilder().addWords(emftest::kStretchDIBits, bare).bytes()).malformed, 1u);
}

TEST_F(EmfCodedPictures, AScanDrawnWithSrcAndStaysBlackAndWhiteOverWhatLiesBelow) {
    if (!testsupport::haveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm needed";
    // A red rectangle, then a 1-bit scan (black strokes on white) stretched
    // over it with SRCAND: the strokes black, the red showing between them.
    const std::vector<std::uint32_t> info{40, 32, 2, 1 | 1 << 16, 0, 0, 0, 0, 0, 0};
    const std::vector<std::uint32_t> table{0x000000, 0xFFFFFF};
    // Bottom-up rows of 4 bytes: columns 0 to 7 black, the rest white.
    const std::vector<std::uint32_t> bits{0xFFFFFF00, 0xFFFFFF00};
    std::vector<std::uint32_t> w{0, 0, 0, 0, 0, 0, 0, 0, 32, 2, 80, 48, 128, 8, 0, 0x8800C6, 640, 200};
    w.insert(w.end(), info.begin(), info.end());
    w.insert(w.end(), table.begin(), table.end());
    w.insert(w.end(), bits.begin(), bits.end());
    const emf::PlayReport report = playBytes(EmfBuilder()
                                                 .add(emftest::kCreateBrush, {1, 0, 0x0000FF, 0})
                                                 .add(emftest::kSelectObject, {1})
                                                 .add(emftest::kRectangle, {0, 0, 800, 300})
                                                 .addWords(emftest::kStretchDIBits, w)
                                                 .bytes());
    EXPECT_EQ(report.malformed + report.failedDriverCalls, 0u);
    const std::string pdf = file();
    EXPECT_NE(pdf.find("/ImageMask true"), std::string::npos);
    EXPECT_EQ(pdf.find("/DCTDecode"), std::string::npos) << "no colour JPEG";
    const gfxtest::Raster r = renderPage();
    // 640 by 200 logical units: 461 by 180 points; the black quarter on the left.
    EXPECT_EQ(r.at(40, 90), 0x000000u);
    EXPECT_EQ(r.at(300, 90), 0x0000FFu);
}

}  // namespace
