// The EMF bitmap records: headers, colour tables and bits checked against
// the record (a record whose parts do not fit is skipped, never read past),
// and what the well-formed ones draw through the driver.
#include "emf_job.h"

#include "emf/emf_player.h"

namespace {

using emftest::EmfBuilder;
using gfxtest::countLines;

// A BITMAPINFOHEADER of the given size and depth, bottom-up.
std::vector<std::uint32_t> infoHeader(std::int32_t width, std::int32_t height, std::uint32_t bits,
                                      std::uint32_t coloursUsed = 0, std::uint32_t compression = 0) {
    return {40, std::uint32_t(width), std::uint32_t(height), 1 | bits << 16, compression, 0, 0, 0, coloursUsed, 0};
}

// The words of a STRETCHDIBITS record after its type and size: the
// destination (x, y, cx, cy), the whole bitmap as the source.
std::vector<std::uint32_t> stretchDIBits(std::int32_t x, std::int32_t y, std::int32_t cx, std::int32_t cy,
                                         const std::vector<std::uint32_t>& info,
                                         const std::vector<std::uint32_t>& colours,
                                         const std::vector<std::uint32_t>& bits, std::uint32_t rop = 0xCC0020) {
    const std::uint32_t infoSize = std::uint32_t(4 * (info.size() + colours.size()));
    std::vector<std::uint32_t> w{0, 0, 0, 0, std::uint32_t(x), std::uint32_t(y), 0, 0, info[1], info[2], 80, infoSize,
                                 80 + infoSize, std::uint32_t(4 * bits.size()), 0, rop, std::uint32_t(cx),
                                 std::uint32_t(cy)};
    w.insert(w.end(), info.begin(), info.end());
    w.insert(w.end(), colours.begin(), colours.end());
    w.insert(w.end(), bits.begin(), bits.end());
    return w;
}

// A pattern-brush record's words: handle, usage, the bitmap right after.
std::vector<std::uint32_t> patternBrush(std::uint32_t handle, const std::vector<std::uint32_t>& info,
                                        const std::vector<std::uint32_t>& colours,
                                        const std::vector<std::uint32_t>& bits) {
    const std::uint32_t infoSize = std::uint32_t(4 * (info.size() + colours.size()));
    std::vector<std::uint32_t> w{handle, 0, 32, infoSize, 32 + infoSize, std::uint32_t(4 * bits.size())};
    w.insert(w.end(), info.begin(), info.end());
    w.insert(w.end(), colours.begin(), colours.end());
    w.insert(w.end(), bits.begin(), bits.end());
    return w;
}

std::vector<std::uint32_t> patched(std::vector<std::uint32_t> w, std::size_t index, std::uint32_t value) {
    if (index < w.size()) w[index] = value;
    return w;
}

// Two by two pixels, 24 bits, bottom-up: the lower row blue, white; the
// upper red, green.
std::vector<std::uint32_t> twoByTwoBits() {
    const std::uint8_t rows[16] = {0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0,   // blue, white
                                   0, 0, 0xFF, 0, 0xFF, 0, 0, 0};        // red, green
    std::vector<std::uint32_t> w(4);
    std::memcpy(w.data(), rows, 16);
    return w;
}

using EmfBitmaps = emftest::EmfJob;

TEST_F(EmfBitmaps, RecordsWhoseBitmapDoesNotFitAreSkippedNeverRead) {
    const auto info = infoHeader(2, 2, 24);
    const auto good = stretchDIBits(0, 0, 100, 100, info, {}, twoByTwoBits());
    const struct {
        const char* name;
        std::uint32_t type;
        std::vector<std::uint32_t> words;
    } cases[] = {
        {"header offset past the record", emftest::kStretchDIBits, patched(good, 10, 0xFFFFFFF0)},
        {"header size beyond its area", emftest::kStretchDIBits, patched(good, 11, 1 << 20)},
        {"header says more bytes than its area", emftest::kStretchDIBits, patched(good, 18, 124)},
        {"bits shorter than the rows", emftest::kStretchDIBits, patched(good, 13, 12)},
        {"bits offset near 2^32", emftest::kStretchDIBits, patched(good, 12, 0xFFFFFFFC)},
        {"width and height whose rows overflow", emftest::kStretchDIBits,
         patched(patched(good, 19, 0x7FFFFFFF), 20, 0x7FFFFFFF)},
        {"colour table beyond the header's area", emftest::kStretchDIBits,
         stretchDIBits(0, 0, 10, 10, infoHeader(2, 2, 8, 256), {0, 0}, {0, 0})},
        {"an unknown depth", emftest::kStretchDIBits, patched(good, 21, 1 | 7 << 16)},
        {"run-length coded bits", emftest::kStretchDIBits, patched(good, 22, 1)},
        {"record cut before its destination size", emftest::kStretchDIBits,
         std::vector<std::uint32_t>(good.begin(), good.begin() + 16)},
        {"block transfer without its source fields", emftest::kBitBlt, {0, 0, 0, 0, 1, 1, 1, 1, 0xCC0020}},
        {"pattern brush whose bits do not fit", emftest::kCreateDibPatternBrush,
         patched(patternBrush(1, infoHeader(8, 8, 1), {0, 0xFFFFFF}, std::vector<std::uint32_t>(8)), 5, 64)},
        {"monochrome brush with a header past the record", emftest::kCreateMonoBrush,
         patched(patternBrush(1, infoHeader(8, 8, 1), {0, 0xFFFFFF}, std::vector<std::uint32_t>(8)), 2, 4000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string content;
        const emf::PlayReport report = playBytes(EmfBuilder().addWords(c.type, c.words).bytes(), &content);
        EXPECT_EQ(report.malformed, 1u);
        EXPECT_EQ(content.find(" Do"), std::string::npos) << content;
    }
    const emf::PlayReport report = playBytes(EmfBuilder().addWords(emftest::kStretchDIBits, good).bytes());
    EXPECT_EQ(report.malformed, 0u);
}

TEST_F(EmfBitmaps, PicturesAndBrushesReachThePage) {
    if (!testsupport::haveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm needed";
    // The frame is 100 by 80 mm at 10 pixels a millimetre onto 720 by 720
    // points: x scales by 0.72, y by 0.9.
    std::vector<std::uint32_t> checker(8);
    for (int y = 0; y < 8; ++y) checker[y] = y < 4 ? 0x0F : 0xF0;  // 1 bit a pixel, rows of 4 bytes
    std::string content;
    const emf::PlayReport report = playBytes(
        EmfBuilder()
            .addWords(emftest::kStretchDIBits, stretchDIBits(0, 0, 100, 100, infoHeader(2, 2, 24), {}, twoByTwoBits()))
            .addWords(emftest::kCreateDibPatternBrush, patternBrush(1, infoHeader(8, 8, 1), {0x0000FF, 0xFF0000}, checker))
            .add(emftest::kSelectObject, {1})
            .add(emftest::kSelectObject, {0x80000008})  // the null pen
            .add(emftest::kRectangle, {200, 0, 400, 200})
            // PATCOPY with the pattern brush: a block transfer without a source.
            .add(emftest::kBitBlt, {0, 0, 0, 0, 500, 0, 100, 100, 0xF00021, 0, 0, 0x3F800000, 0, 0, 0x3F800000,
                                    0, 0, 0, 0, 0, 0, 0, 0})
            .bytes(),
        &content);
    EXPECT_EQ(report.malformed + report.skippedTotal(), 0u);
    EXPECT_EQ(countLines(content, "/Pattern cs"), 2) << content;
    const gfxtest::Raster r = renderPage();
    // The picture's upper row is the bitmap's last: red, green; then blue, white.
    EXPECT_EQ(r.at(18, 22), 0x0000FFu);
    EXPECT_EQ(r.at(54, 22), 0x00FF00u);
    EXPECT_EQ(r.at(18, 67), 0xFF0000u);
    EXPECT_EQ(r.at(54, 67), 0xFFFFFFu);
    // The brush's cell, not scaled to the picture: its upper rows have blue
    // on the left (bits 0) and red on the right.
    const std::uint32_t left = r.at(144 + 1, 1), right = r.at(144 + 6, 1);
    EXPECT_NE(left, right);
    EXPECT_EQ(r.at(360 + 1, 1), left);
}

TEST_F(EmfBitmaps, RunLengthCodedPicturesAreDecodedWithinTheirCodes) {
    if (!testsupport::haveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm needed";
    // 4 by 2 pixels, 8 bits, palette red and blue. Bottom row: a run of four
    // blue; top row: red, red, blue, blue as literal pixels; then the end.
    const std::uint8_t good[] = {4, 1, 0, 0, 0, 4, 0, 0, 1, 1, 0, 1};
    // Codes that jump and run past the picture, then stop short of a literal.
    const std::uint8_t wild[] = {0, 2, 200, 200, 255, 1, 0, 0, 0, 9, 1};
    for (const auto& codes : {std::vector<std::uint8_t>(good, good + sizeof good),
                              std::vector<std::uint8_t>(wild, wild + sizeof wild)}) {
        std::vector<std::uint32_t> bits((codes.size() + 3) / 4);
        std::memcpy(bits.data(), codes.data(), codes.size());
        auto words = stretchDIBits(0, 0, 400, 200, infoHeader(4, 2, 8, 2, 1), {0xFF0000, 0x0000FF}, bits);
        words[13] = static_cast<std::uint32_t>(codes.size());  // the coded size, not the rows'
        const emf::PlayReport report = playBytes(EmfBuilder().addWords(emftest::kStretchDIBits, words).bytes());
        EXPECT_EQ(report.malformed, 0u);
        if (codes.size() != sizeof good) continue;
        const gfxtest::Raster r = renderPage();
        EXPECT_EQ(r.at(36, 45), 0x0000FFu);
        EXPECT_EQ(r.at(252, 45), 0xFF0000u);
        EXPECT_EQ(r.at(36, 135), 0xFF0000u);
    }
}

TEST_F(EmfBitmaps, PaletteIndicesTakeTheDefaultPalettesColours) {
    if (!testsupport::haveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm needed";
    // Two pixels of one bit whose table holds 16-bit indices of the default
    // palette: 13 (red) and 16 (blue).
    auto words = stretchDIBits(0, 0, 400, 200, infoHeader(2, 1, 1, 2), {13 | 16u << 16}, {0x40});
    words[14] = 1;  // DIB_PAL_COLORS
    const emf::PlayReport report = playBytes(EmfBuilder().addWords(emftest::kStretchDIBits, words).bytes());
    EXPECT_EQ(report.malformed, 0u);
    const gfxtest::Raster r = renderPage();
    EXPECT_EQ(r.at(72, 90), 0x0000FFu);
    EXPECT_EQ(r.at(216, 90), 0xFF0000u);
}

TEST_F(EmfBitmaps, TransparentColourLeavesWhatLiesBelow) {
    if (!testsupport::haveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm needed";
    // TRANSPARENTBLT of two pixels, 24 bits: red, then the transparent white.
    std::vector<std::uint32_t> w{0, 0, 0, 0, 100, 100, 200, 100, 0xFFFFFF, 0, 0, 0x3F800000, 0, 0, 0x3F800000, 0,
                                 0, 0, 0, 108, 40, 148, 8, 2, 1};
    const auto info = infoHeader(2, 1, 24);
    w.insert(w.end(), info.begin(), info.end());
    const std::uint8_t row[8] = {0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0};
    std::uint32_t rowWords[2];
    std::memcpy(rowWords, row, 8);
    w.insert(w.end(), rowWords, rowWords + 2);
    std::string content;
    const emf::PlayReport report = playBytes(EmfBuilder()
                                                 .add(emftest::kCreateBrush, {1, 0, 0x00FF00, 0})
                                                 .add(emftest::kSelectObject, {1})
                                                 .add(emftest::kRectangle, {0, 0, 1000, 800})
                                                 .addWords(emftest::kTransparentBlt, w)
                                                 .bytes(),
                                             &content);
    EXPECT_EQ(report.malformed + report.skippedTotal(), 0u);
    const gfxtest::Raster r = renderPage();
    EXPECT_EQ(r.at(72 + 36, 90 + 45), 0x0000FFu);     // the red pixel
    EXPECT_EQ(r.at(72 + 108, 90 + 45), 0x00FF00u);    // the transparent one: green below
}

}  // namespace
