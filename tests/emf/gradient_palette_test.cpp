// The player's gradients, logical palettes, mirrored layout, meta region and
// the modes it keeps as state: what they draw through the driver, and
// malformed records skipped without reading past them.
#include "emf_job.h"

#include <gtest/gtest.h>

namespace {

using emftest::EmfBuilder;

enum : std::uint32_t {
    kSetStretchBltMode = 21, kSetMetaRgn = 28, kSelectPalette = 48, kCreatePalette = 49, kSetPaletteEntries = 50,
    kResizePalette = 51, kRealizePalette = 52, kSetIcmMode = 98, kSetLayout = 115, kGradientFill = 118,
};
constexpr std::uint32_t kNullPen = 0x80000008, kBlackBrush = 0x80000004;

// A TRIVERTEX: x, y, then red, green, blue and alpha in 16 bits each.
std::vector<std::uint32_t> vertex(std::int32_t x, std::int32_t y, std::uint32_t rgb) {
    const std::uint32_t r = rgb & 0xFF, g = (rgb >> 8) & 0xFF, b = (rgb >> 16) & 0xFF;
    return {std::uint32_t(x), std::uint32_t(y), r << 8 | g << 24, b << 8};
}

// GRADIENTFILL's words after the type and size: bounds, counts, mode, vertices, shapes.
std::vector<std::uint32_t> gradient(std::uint32_t mode, const std::vector<std::vector<std::uint32_t>>& vertices,
                                    const std::vector<std::uint32_t>& shapes, std::uint32_t shapeCount) {
    std::vector<std::uint32_t> w = {0, 0, 0, 0, std::uint32_t(vertices.size()), shapeCount, mode};
    for (const auto& v : vertices) w.insert(w.end(), v.begin(), v.end());
    w.insert(w.end(), shapes.begin(), shapes.end());
    return w;
}

// CREATEPALETTE of handle 1 with these colours (red in the low byte).
std::vector<std::uint32_t> palette(const std::vector<std::uint32_t>& colours, std::uint32_t count = 0) {
    std::vector<std::uint32_t> w = {1, 0x300 | (count ? count : std::uint32_t(colours.size())) << 16};
    w.insert(w.end(), colours.begin(), colours.end());
    return w;
}

std::vector<std::uint32_t> patched(std::vector<std::uint32_t> words, std::size_t at, std::uint32_t value) {
    words[at] = value;
    return words;
}

bool near(std::uint32_t a, std::uint32_t b, int tolerance = 24) {
    for (int k = 0; k < 24; k += 8)
        if (std::abs(int((a >> k) & 0xFF) - int((b >> k) & 0xFF)) > tolerance) return false;
    return true;
}

// The frame is 100 by 80 mm at 10 pixels a millimetre onto 720 by 720 points
// at 72 dots per inch: x scales by 0.72, y by 0.9.
class EmfGradientsPalettes : public emftest::EmfJob {
protected:
    emf::PlayReport play(const EmfBuilder& emf, std::string* content = nullptr) {
        return playBytes(emf.bytes(), content);
    }
};

TEST_F(EmfGradientsPalettes, MalformedGradientsAndPalettesAreSkippedNeverRead) {
    const auto two = std::vector<std::vector<std::uint32_t>>{vertex(0, 0, 0xFF), vertex(100, 100, 0xFF0000)};
    const struct {
        const char* name;
        std::uint32_t type;
        std::vector<std::uint32_t> words;
    } cases[] = {
        {"vertex count beyond the record", kGradientFill, patched(gradient(0, two, {0, 1}, 1), 4, 3)},
        {"vertex count near 2^32", kGradientFill, {0, 0, 0, 0, 0xFFFFFFFF, 1, 0, 0, 0, 0, 0}},
        {"rectangle count beyond the record", kGradientFill, gradient(0, two, {0, 1}, 5)},
        {"triangle count near 2^32", kGradientFill, gradient(2, two, {0, 1, 0}, 0x40000000)},
        {"vertex index past the vertices", kGradientFill, gradient(1, two, {0, 2}, 1)},
        {"triangle index near 2^32", kGradientFill, gradient(2, two, {0, 1, 0xFFFFFFFF}, 1)},
        {"unknown mode", kGradientFill, gradient(3, two, {0, 1}, 1)},
        {"palette count beyond the record", kCreatePalette, palette({0xFF, 0xFF00}, 300)},
        {"palette without entries", kCreatePalette, palette({}, 0)},
        {"palette entries beyond the record", kSetPaletteEntries, {1, 0, 1000, 0xFF}},
        {"palette entry count near 2^32", kSetPaletteEntries, {1, 0, 0xFFFFFFFF, 0xFF}},
        {"resize to nothing", kResizePalette, {1, 0}},
        {"resize past a palette's largest size", kResizePalette, {1, 0x10000}},
        {"select of a palette never made", kSelectPalette, {7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EmfBuilder emf;
        if (c.type != kCreatePalette) emf.addWords(kCreatePalette, palette({0xFF, 0xFF00}));
        std::string content;
        const emf::PlayReport report = play(emf.addWords(c.type, c.words), &content);
        EXPECT_EQ(report.malformed, 1u);
        EXPECT_EQ(content.find(" Do"), std::string::npos) << content;
    }
}

TEST_F(EmfGradientsPalettes, GradientsAreDrawnAsImagesClippedToTheirShapes) {
    if (!testsupport::haveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm needed";
    std::string content;
    const emf::PlayReport report = play(
        EmfBuilder()
            // Red to blue across x, 0..400 by 0..200 (0..288 by 0..180 points).
            .addWords(kGradientFill, gradient(0, {vertex(0, 0, 0x0000FF), vertex(400, 200, 0xFF0000)}, {0, 1}, 1))
            // Green to black down y, 500..900 by 0..200, its corners given lower right first.
            .addWords(kGradientFill, gradient(1, {vertex(900, 200, 0), vertex(500, 0, 0x00FF00)}, {1, 0}, 1))
            // A triangle: red, green and blue corners, 0..400 by 300..700.
            .addWords(kGradientFill, gradient(2, {vertex(0, 300, 0x0000FF), vertex(400, 300, 0x00FF00),
                                                  vertex(0, 700, 0xFF0000)},
                                              {0, 1, 2}, 1)),
        &content);
    EXPECT_EQ(report.malformed + report.skippedTotal(), 0u);
    EXPECT_EQ(report.failedDriverCalls, 0u);
    const gfxtest::Raster page = renderPage();
    const struct {
        const char* where;
        int x, y;
        std::uint32_t colour;
    } points[] = {
        {"left of the horizontal one", 3, 90, 0x0000FF},       {"its middle", 144, 90, 0x800080},
        {"its right", 285, 90, 0xFF0000},                      {"top of the vertical one", 500, 3, 0x00FF00},
        {"its bottom", 500, 177, 0},                           {"the triangle's red corner", 3, 273, 0x0000FF},
        {"its green corner", 282, 273, 0x00FF00},              {"its blue corner", 3, 625, 0xFF0000},
        {"outside its long side", 250, 560, 0xFFFFFF},         {"beside the rectangles", 320, 90, 0xFFFFFF},
    };
    for (const auto& p : points)
        EXPECT_TRUE(near(page.at(p.x, p.y), p.colour)) << p.where << ": " << std::hex << page.at(p.x, p.y);
}

TEST_F(EmfGradientsPalettes, PaletteIndicesTakeTheSelectedPalettesColours) {
    if (!testsupport::haveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm needed";
    // An 8-bit DIB of 2 by 1 pixels (indices 0 and 1) whose table holds palette indices 1 and 0.
    const std::vector<std::uint32_t> dib = {
        40, 2, 1, 1 | 8 << 16, 0, 0, 0, 0, 2, 0,  // BITMAPINFOHEADER: 2 by 1, 8 bits, 2 colours
        0x00000001,                               // the table: indices 1, 0
        0x00000100,                               // the bits: 0, 1 (and padding)
    };
    std::vector<std::uint32_t> stretch = {0, 0, 0, 0, 0, 300, 0, 0, 2, 1, 80, 44, 124, 4, 1, 0x00CC0020, 400, 100};
    stretch.insert(stretch.end(), dib.begin(), dib.end());
    const EmfBuilder emf = EmfBuilder()
                               .addWords(kCreatePalette, palette({0x0000FF, 0x00FF00, 0xFF0000}))
                               .add(kSelectPalette, {1})
                               .add(kRealizePalette, {})
                               .add(emftest::kSelectObject, {kNullPen})
                               .add(emftest::kCreateBrush, {2, 0, 0x01000002, 0})  // PALETTEINDEX(2): blue
                               .add(emftest::kSelectObject, {2})
                               .add(emftest::kRectangle, {0, 0, 200, 100})
                               .addWords(emftest::kStretchDIBits, stretch)  // green, then red
                               .add(kSetPaletteEntries, {1, 2, 1, 0x00FFFF})  // entry 2 yellow
                               .add(kResizePalette, {1, 5})                   // entries 3 and 4 black
                               .add(kSetPaletteEntries, {1, 4, 2, 0xFF00FF, 0x123456})  // the second past the end
                               .add(emftest::kCreateBrush, {3, 0, 0x01000002, 0})
                               .add(emftest::kSelectObject, {3})
                               .add(emftest::kRectangle, {300, 0, 500, 100})
                               .add(emftest::kCreateBrush, {4, 0, 0x01000004, 0})
                               .add(emftest::kSelectObject, {4})
                               .add(emftest::kRectangle, {600, 0, 800, 100})
                               .add(emftest::kCreateBrush, {5, 0, 0x01000009, 0})  // past the end: the first entry
                               .add(emftest::kSelectObject, {5})
                               .add(emftest::kRectangle, {600, 500, 800, 600});
    const emf::PlayReport report = play(emf);
    EXPECT_EQ(report.malformed + report.skippedTotal(), 0u);
    const gfxtest::Raster page = renderPage();
    EXPECT_TRUE(near(page.at(72, 45), 0xFF0000)) << std::hex << page.at(72, 45);    // PALETTEINDEX(2)
    EXPECT_TRUE(near(page.at(72, 315), 0x00FF00)) << std::hex << page.at(72, 315);  // DIB index 0: palette 1
    EXPECT_TRUE(near(page.at(216, 315), 0x0000FF)) << std::hex << page.at(216, 315);  // DIB index 1: palette 0
    EXPECT_TRUE(near(page.at(288, 45), 0x00FFFF)) << std::hex << page.at(288, 45);  // the entry set
    EXPECT_TRUE(near(page.at(504, 45), 0xFF00FF)) << std::hex << page.at(504, 45);  // an entry of the resize
    EXPECT_TRUE(near(page.at(504, 495), 0x0000FF)) << std::hex << page.at(504, 495);
}

TEST_F(EmfGradientsPalettes, MirroredLayoutAndMetaRegion) {
    std::string content;
    // Right to left: the rectangle 0..100 by 0..100 lands at the right edge,
    // x' = 719 - x on the 720-point surface, drawn leftward.
    play(EmfBuilder()
                  .add(emftest::kSelectObject, {kBlackBrush})
                  .add(emftest::kSelectObject, {kNullPen})
                  .add(kSetLayout, {1})
                  .add(emftest::kRectangle, {0, 0, 100, 100})
                  .add(kSetLayout, {0})
                  .add(emftest::kRectangle, {0, 0, 100, 100}),
              &content);
    EXPECT_NE(content.find("719.00000 720.00000 -72.00000 -90.00000 re"), std::string::npos) << content;
    EXPECT_NE(content.find("0 720.00000 72.00000 -90.00000 re"), std::string::npos) << content;

    // The clip 0..500 by 0..500 becomes the meta region: a later clip of the
    // whole picture, or none, stays within it; a clip inside it cuts further.
    const emf::PlayReport report =
        play(EmfBuilder()
                      .add(emftest::kSelectObject, {kBlackBrush})
                      .add(emftest::kSelectObject, {kNullPen})
                      .add(emftest::kIntersectClip, {0, 0, 500, 500})
                      .add(kSetMetaRgn, {})
                      .add(emftest::kExtSelectClipRgn, {48, 1, 32, 1, 1, 16, 0, 0, 1000, 800, 0, 0, 1000, 800})
                      .add(emftest::kRectangle, {0, 0, 1000, 800})
                      .add(emftest::kExtSelectClipRgn, {0, 5})  // no clip region: the meta region alone
                      .add(emftest::kRectangle, {0, 0, 1000, 800})
                      .add(emftest::kIntersectClip, {0, 0, 200, 200})
                      .add(emftest::kRectangle, {0, 0, 1000, 800})
                      .add(kSetStretchBltMode, {4})
                      .add(kSetIcmMode, {1}),
                  &content);
    EXPECT_EQ(report.malformed + report.skippedTotal(), 0u);
    EXPECT_EQ(gfxtest::countLines(content, "0 720.00000 360.00000 -450.00000 re"), 2) << content;
    EXPECT_EQ(gfxtest::countLines(content, "0 720.00000 144.00000 -180.00000 re"), 1) << content;
}

}  // namespace
