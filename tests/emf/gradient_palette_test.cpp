// The player's gradients, logical palettes, mirrored layout, meta region and
// the modes it keeps as state: what they draw through the driver, and
// malformed records skipped without reading past them.
#include "emf_job.h"

#include <gtest/gtest.h>

namespace {

using emftest::EmfBuilder;

enum : std::uint32_t {
    kSetStretchBltMode = 21, kSetMetaRgn = 28, kSelectPalette = 48, kCreatePalette = 49, kSetPaletteEntries = 50,
    kResizePalette = 51, kRealizePalette = 52, kSetTextColor = 24, kSetIcmMode = 98, kSetLayout = 115, kGradientFill = 118,
};
// The top bit marks a stock object, so these can be selected without a record that creates them,
// and they take up no handle that a test uses.
constexpr std::uint32_t kNullPen = 0x80000008, kBlackBrush = 0x80000004;

// A TRIVERTEX: x, y, then red, green, blue and alpha in 16 bits each.
std::vector<std::uint32_t> vertex(std::int32_t x, std::int32_t y, std::uint32_t rgb) {
    // Colours come in with red in the low byte. Each channel goes into the high byte of a 16-bit
    // field, and two fields share a word: 0x00FF00 gives 0xFF000000 in the third word, and
    // 0x0000FF gives 0x0000FF00. Alpha stays 0. Negative coordinates pass through as two's
    // complement.
    const std::uint32_t r = rgb & 0xFF, g = (rgb >> 8) & 0xFF, b = (rgb >> 16) & 0xFF;
    return {std::uint32_t(x), std::uint32_t(y), r << 8 | g << 24, b << 8};
}

// GRADIENTFILL's words after the type and size: bounds, counts, mode, vertices, shapes.
std::vector<std::uint32_t> gradient(std::uint32_t mode, const std::vector<std::vector<std::uint32_t>>& vertices,
                                    const std::vector<std::uint32_t>& shapes, std::uint32_t shapeCount) {
    // The vertex count is taken from the list, but shapeCount is the caller's word and is not
    // compared with shapes, so that a test can claim more shapes than the record holds. The vertex
    // count sits at index 4, which is where a test patches it to make that one wrong too.
    std::vector<std::uint32_t> w = {0, 0, 0, 0, std::uint32_t(vertices.size()), shapeCount, mode};
    for (const auto& v : vertices) w.insert(w.end(), v.begin(), v.end());
    w.insert(w.end(), shapes.begin(), shapes.end());
    return w;
}

// CREATEPALETTE of a handle with these colours (red in the low byte).
std::vector<std::uint32_t> palette(const std::vector<std::uint32_t>& colours, std::uint32_t count = 0,
                                   std::uint32_t handle = 1) {
    // The version 0x300 fills the low half of the word and the entry count the high half: two
    // colours give 0x00020300. A count of 0 means the real number of colours, so a false count has
    // to be nonzero: 300 over two colours gives 0x012C0300.
    std::vector<std::uint32_t> w = {handle, 0x300 | (count ? count : std::uint32_t(colours.size())) << 16};
    w.insert(w.end(), colours.begin(), colours.end());
    return w;
}

// Works on its own copy, so the words passed in stay intact. The index is not checked and must lie
// within the words.
std::vector<std::uint32_t> patched(std::vector<std::uint32_t> words, std::size_t at, std::uint32_t value) {
    words[at] = value;
    return words;
}

// Compares the three low bytes one at a time and ignores the top byte. The tolerance is per
// channel and inclusive: with 24, 0x800080 still matches 0x980068 but not 0x990080. It leaves room
// for interpolation and for probes that sit a few points inside an edge.
bool near(std::uint32_t a, std::uint32_t b, int tolerance = 24) {
    for (int k = 0; k < 24; k += 8)
        if (std::abs(int((a >> k) & 0xFF) - int((b >> k) & 0xFF)) > tolerance) return false;
    return true;
}

// The frame is 100 by 80 mm at 10 pixels a millimetre onto 720 by 720 points
// at 72 dots per inch: x scales by 0.72, y by 0.9.
class EmfGradientsPalettes : public emftest::EmfJob {
protected:
    // Content may be left null by tests that need only the report or the rendered page.
    emf::PlayReport play(const EmfBuilder& emf, std::string* content = nullptr) {
        return playBytes(emf.bytes(), content);
    }
};

// Each case holds exactly one bad record, which must be counted as malformed once and leave no
// image on the page.
TEST_F(EmfGradientsPalettes, MalformedGradientsAndPalettesAreSkippedNeverRead) {
    // Two vertices take 8 words and one rectangle 2, so 10 words follow the counts. Claiming 3
    // vertices would need 14, and 5 rectangles would need 18.
    const auto two = std::vector<std::vector<std::uint32_t>>{vertex(0, 0, 0xFF), vertex(100, 100, 0xFF0000)};
    const struct {
        const char* name;
        // The huge counts are chosen to defeat 32-bit size arithmetic: 0x40000000 triangles of 12
        // bytes make 3 times 2^32, which wraps to 0 and would pass a check done in 32 bits. A size
        // check on these counts has to use wider arithmetic or divide instead.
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
        // The set, resize and select cases name handle 1 or a handle never made, so a good palette
        // comes first and the bad record is refused for its own fault. The create cases go without
        // it, as they make handle 1 themselves.
        if (c.type != kCreatePalette) emf.addWords(kCreatePalette, palette({0xFF, 0xFF00}));
        std::string content;
        const emf::PlayReport report = play(emf.addWords(c.type, c.words), &content);
        // Exactly one also proves that the good palette put in front was accepted.
        EXPECT_EQ(report.malformed, 1u);
        // Do is the PDF operator that paints an image, and gradients reach the page as images, so
        // none may appear.
        EXPECT_EQ(content.find(" Do"), std::string::npos) << content;
    }
}

// Covers the three modes: 0 runs across x, 1 runs down y and 2 blends the three corners of a
// triangle.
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
    // Both counts are unsigned, so a sum of zero means that each of them is zero.
    EXPECT_EQ(report.malformed + report.skippedTotal(), 0u);
    EXPECT_EQ(report.failedDriverCalls, 0u);
    const gfxtest::Raster page = renderPage();
    // Probes sit about 3 points inside the edges, where the blend has hardly moved: 3 of 288
    // points is 1 percent, under 3 levels of 255. The point 250, 560 lies inside the triangle's
    // bounding box but beyond its long side, so white there shows that the image is clipped to the
    // shape and not just to its bounds.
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

TEST_F(EmfGradientsPalettes, AGradientIsOneImageHoweverManyShapesAndRecordsItHas) {
    // A mesh of 10 by 10 cells over 0..500 by 0..500, two triangles a cell.
    std::vector<std::vector<std::uint32_t>> corners;
    // Three indices into corners for each triangle; corners is filled row by row, 11 to a row.
    std::vector<std::uint32_t> triangles;
    for (std::uint32_t y = 0; y <= 10; ++y)
        for (std::uint32_t x = 0; x <= 10; ++x) corners.push_back(vertex(50 * x, 50 * y, x * 25 | (y * 25) << 8));
    for (std::uint32_t y = 0; y < 10; ++y)
        for (std::uint32_t x = 0; x < 10; ++x) {
            // The cell's upper left corner; a + 1 is to its right and a + 11 below it. The cell at
            // x 3, y 2 has a = 25 and uses corners 25, 26, 36 and 37. The two triangles share the
            // diagonal from a + 1 to a + 11 and so cover the cell without overlap.
            const std::uint32_t a = 11 * y + x;
            triangles.insert(triangles.end(), {a, a + 1, a + 11, a + 1, a + 12, a + 11});
        }
    // A square of 100 by 100 at y 600, placed so that the ones at 0, 200 and 400 do not touch:
    // joining them in one image cannot depend on their being adjacent.
    const auto rect = [](std::int32_t left) {
        return gradient(0, {vertex(left, 600, 0xFF), vertex(left + 100, 700, 0xFF0000)}, {0, 1}, 1);
    };
    using Records = std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>>;
    // Gradients that follow each other gather in one image. A clip or another shape in between has
    // to end that image, because the first gradient belongs under the old clip, or beneath the
    // shape, and the second does not.
    const struct {
        const char* name;
        Records records;
        int images;
    } cases[] = {
        {"two hundred triangles of one record", {{kGradientFill, gradient(2, corners, triangles, 200)}}, 1},
        {"consecutive records", {{kGradientFill, rect(0)}, {kGradientFill, rect(200)}, {kGradientFill, rect(400)}}, 1},
        {"records with a clip set between them",
         {{kGradientFill, rect(0)}, {emftest::kIntersectClip, {0, 0, 900, 800}}, {kGradientFill, rect(200)}}, 2},
        {"records with a shape drawn between them, which stays between them",
         {{kGradientFill, rect(0)}, {emftest::kRectangle, {0, 0, 900, 800}}, {kGradientFill, rect(200)}}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EmfBuilder emf;
        for (const auto& [type, words] : c.records) emf.addWords(type, words);
        std::string content;
        const emf::PlayReport report = play(emf, &content);
        // Records dropped for passing a limit are counted apart from skipped ones, so they are
        // ruled out here too; otherwise a mesh cut short could still give one image.
        EXPECT_EQ(report.malformed + report.skippedTotal() + report.pastLimitTotal(), 0u);
        std::size_t images = 0;
        // Searching again from at + 1 steps past the match just found, and npos ends the loop.
        for (std::size_t at = content.find(" Do"); at != std::string::npos; at = content.find(" Do", at + 1)) ++images;
        EXPECT_EQ(images, std::size_t(c.images)) << content;
        const std::size_t shape = content.find("\nB*\n");  // the rectangle stroked and filled
        // The size test has to come first, since the mesh case has a single record and no
        // records[1].
        if (c.records.size() > 1 && c.records[1].first == emftest::kRectangle) {
            // The first image must come before the rectangle and the last one after it. If the
            // rectangle were missing, shape would be npos, the largest value, and the second check
            // would fail.
            EXPECT_LT(content.find(" Do"), shape);
            EXPECT_GT(content.rfind(" Do"), shape);
        }
    }
}

TEST_F(EmfGradientsPalettes, PaletteIndicesTakeTheSelectedPalettesColours) {
    if (!testsupport::haveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm needed";
    // An 8-bit DIB of 2 by 1 pixels (indices 0 and 1) whose table holds palette indices 1 and 0.
    const std::vector<std::uint32_t> dib = {
        40, 2, 1, 1 | 8 << 16, 0, 0, 0, 0, 2, 0,  // BITMAPINFOHEADER: 2 by 1, 8 bits, 2 colours
        0x00000001,                               // the table: indices 1, 0
        0x00000100,                               // the bits: 0, 1 (and padding)
    };
    // The record's 18 words and its 8 bytes of type and size put the bitmap header at byte 80. Its
    // 40 bytes and 4 of colour table make 44, so the bits start at 124. The 1 after the bits' size
    // says that the table holds 16-bit palette indices instead of colours. Any change to dib means
    // changing these offsets and sizes with it.
    std::vector<std::uint32_t> stretch = {0, 0, 0, 0, 0, 300, 0, 0, 2, 1, 80, 44, 124, 4, 1, 0x00CC0020, 400, 100};
    stretch.insert(stretch.end(), dib.begin(), dib.end());
    // The order of records is what is tested: entry 2 is drawn blue, then set to yellow and drawn
    // again through a new brush, and the first rectangle must stay blue. The null pen keeps
    // outlines out of the rectangles.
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
    // Writing two entries from index 4 of a palette of five sets the first and drops the second,
    // and a brush index of 9 falls back to entry 0. Neither counts as malformed or skipped.
    EXPECT_EQ(report.malformed + report.skippedTotal(), 0u);
    const gfxtest::Raster page = renderPage();
    // Each probe is the middle of its shape: the rectangle 0..200 by 0..100 covers 144 by 90
    // points, so its middle is 72, 45.
    EXPECT_TRUE(near(page.at(72, 45), 0xFF0000)) << std::hex << page.at(72, 45);    // PALETTEINDEX(2)
    EXPECT_TRUE(near(page.at(72, 315), 0x00FF00)) << std::hex << page.at(72, 315);  // DIB index 0: palette 1
    // The bitmap's two pixels are stretched over 288 points, so the second one fills 144..288 and
    // its middle is 216.
    EXPECT_TRUE(near(page.at(216, 315), 0x0000FF)) << std::hex << page.at(216, 315);  // DIB index 1: palette 0
    EXPECT_TRUE(near(page.at(288, 45), 0x00FFFF)) << std::hex << page.at(288, 45);  // the entry set
    EXPECT_TRUE(near(page.at(504, 45), 0xFF00FF)) << std::hex << page.at(504, 45);  // an entry of the resize
    // The brush with index 9 lies past the five entries and takes entry 0, which is still red
    // because no later record changed it.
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
    // PDF's y runs upward, so the top of the page is 720 and heights are negative. The mirrored
    // rectangle starts at 719 with a width of -72, that is 100 times 0.72 drawn to the left.
    EXPECT_NE(content.find("719.00000 720.00000 -72.00000 -90.00000 re"), std::string::npos) << content;
    // Setting the layout back to 0 must undo the mirroring for the records that follow: the same
    // rectangle now starts at 0 and runs right.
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
    // The stretch mode and colour management records at the end draw nothing, but must still be
    // accepted and not counted as skipped.
    EXPECT_EQ(report.malformed + report.skippedTotal(), 0u);
    // The first two rectangles cover the whole picture, one under a clip of the same size and one
    // with the clip removed. Both are held to the meta region, 500 by 500 pixels, which is 360 by
    // 450 points.
    EXPECT_EQ(gfxtest::countLines(content, "0 720.00000 360.00000 -450.00000 re"), 2) << content;
    // The last clip, 200 by 200 pixels, lies inside the meta region, so the third rectangle
    // shrinks to 144 by 180 points.
    EXPECT_EQ(gfxtest::countLines(content, "0 720.00000 144.00000 -180.00000 re"), 1) << content;
}

TEST_F(EmfGradientsPalettes, SavedStatesKeepTheSelectedPaletteAndTextColoursNameItsEntries) {
    // Palette 1 holds red, palette 2 blue: PALETTEINDEX(0) takes the entry of
    // the palette selected when the brush or the text colour is made.
    constexpr std::uint32_t kIndex0 = 0x01000000, kLast = 0xFFFFFFFF;
    // The operator rg sets the fill colour. The match is on text, so it depends on the driver
    // writing a zero as 0 and a one with five decimals.
    constexpr const char* kRed = "1.00000 0 0 rg";
    constexpr const char* kBlue = "0 0 1.00000 rg";
    // The string offset of 76 is the 8 bytes of type and size plus the 17 words before the
    // character. The four words ending in kLast form empty bounds, from 0, 0 to -1, -1.
    const std::vector<std::uint32_t> text = {0, 0, kLast, kLast, 1, EmfBuilder::f(1), EmfBuilder::f(1), 100, 300, 1, 76,
                                             0, 0, 0, kLast, kLast, 0, 0x41 /* "A" */};
    using Records = std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>>;
    // These go in after a case's own records, so the brush is made under whichever palette those
    // left selected.
    const Records brushed = {{emftest::kCreateBrush, {3, 0, kIndex0, 0}},
                             {emftest::kSelectObject, {3}},
                             {emftest::kRectangle, {0, 0, 200, 100}}};
    // Restoring to kLast, which is -1, goes back one save, while a positive number names a level.
    // In the level case palette 2 is selected at the second save, so restoring to level 2 gives
    // blue although palette 1 was selected just before.
    const struct {
        const char* name;
        Records records;
        const char* colour;
        const char* notColour;
    } cases[] = {
        {"RestoreDC brings back the palette selected at SaveDC",
         {{kSelectPalette, {1}}, {emftest::kSaveDC, {}}, {kSelectPalette, {2}}, {emftest::kRestoreDC, {kLast}}}, kRed,
         kBlue},
        {"a palette selected after SaveDC holds until RestoreDC",
         {{kSelectPalette, {1}}, {emftest::kSaveDC, {}}, {kSelectPalette, {2}}}, kBlue, kRed},
        {"RestoreDC to a level takes the palette saved at that level",
         {{kSelectPalette, {1}}, {emftest::kSaveDC, {}}, {kSelectPalette, {2}}, {emftest::kSaveDC, {}},
          {kSelectPalette, {1}}, {emftest::kRestoreDC, {2}}},
         kBlue, kRed},
        {"RestoreDC of a level never saved changes nothing",
         {{kSelectPalette, {1}}, {emftest::kSaveDC, {}}, {kSelectPalette, {2}}, {emftest::kRestoreDC, {5}}}, kBlue,
         kRed},
        {"a text colour of PALETTEINDEX", {{kSelectPalette, {2}}, {kSetTextColor, {kIndex0}}, {emftest::kExtTextOutW, text}},
         kBlue, kRed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EmfBuilder emf;
        // The palettes take handles 1 and 2, which leaves 3 for the brush.
        emf.addWords(kCreatePalette, palette({0x0000FF}, 0, 1))
            .addWords(kCreatePalette, palette({0xFF0000}, 0, 2))
            .add(emftest::kSelectObject, {kNullPen});
        Records records = c.records;
        // The text case brings its own drawing record. The others only change state and would
        // leave no colour in the content without the rectangle.
        if (records.back().first != emftest::kExtTextOutW) records.insert(records.end(), brushed.begin(), brushed.end());
        for (const auto& [type, words] : records) emf.addWords(type, words);
        std::string content;
        const emf::PlayReport report = play(emf, &content);
        // This covers the restore to level 5 as well: with a single state saved it is ignored, yet
        // not reported as malformed.
        EXPECT_EQ(report.malformed + report.skippedTotal(), 0u);
        EXPECT_NE(content.find(c.colour), std::string::npos) << content;
        // Only one palette colour may appear; finding the other would mean that the wrong palette
        // was used somewhere, even if the right colour is there too.
        EXPECT_EQ(content.find(c.notColour), std::string::npos) << content;
    }
}

}  // namespace

// Unbounded, the rectangle's image would be 2160 by 180000 points. Only the part on the page is to
// be rendered, with the blend still computed from the far corners.
TEST_F(EmfGradientsPalettes, GradientsPastThePageAreRenderedWhereTheyShow) {
    if (!testsupport::haveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm needed";
    // The triangle is probed at 360, 360, which is pixel 500, 400. Against corners 100000 or more
    // away that is almost the centroid, so each corner weighs about a third and each channel comes
    // to about 85, or 0x55.
    const struct {
        const char* name;
        std::vector<std::uint32_t> words;
        int x, y;
        std::uint32_t colour;
    } cases[] = {
        // Red at x = -1000 to blue at 2000: half way at 500, that is 360 points.
        {"rectangle", gradient(0, {vertex(-1000, -100000, 0x0000FF), vertex(2000, 100000, 0xFF0000)}, {0, 1}, 1),
         360, 300, 0x800080},
        // The corners far outside; the page's middle is near the centroid.
        {"triangle",
         gradient(2, {vertex(-100000, -100000, 0x0000FF), vertex(100000, -100000, 0x00FF00),
                      vertex(0, 200000, 0xFF0000)},
                  {0, 1, 2}, 1),
         360, 360, 0x555555},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string content;
        const emf::PlayReport report = play(EmfBuilder().addWords(kGradientFill, c.words), &content);
        EXPECT_EQ(report.failedDriverCalls, 0u);
        // The image placed covers the page, not the shape's bounds.
        const std::size_t placed = content.rfind(" cm\n", content.find(" Do"));
        // An assertion that fails here or below ends the whole test, so the remaining cases do not
        // run.
        ASSERT_NE(placed, std::string::npos) << content;
        double w = 0, h = 0;
        // Reads the matrix from the start of the line that ends in cm. Getting both numbers also
        // proves the zeros between them, so the image is neither turned nor skewed and w and h are
        // its size in points.
        ASSERT_EQ(std::sscanf(content.c_str() + content.rfind('\n', placed) + 1, "%lf 0 0 %lf", &w, &h), 2);
        // The page is 720 points each way; the extra thousandth allows for rounding in the printed
        // numbers.
        EXPECT_LE(w, 720.001);
        EXPECT_LE(h, 720.001);
        const gfxtest::Raster page = renderPage();
        // The tolerance is wider than the default of 24, because the colour is taken from a small
        // piece of a very large blend.
        EXPECT_TRUE(near(page.at(c.x, c.y), c.colour, 40)) << std::hex << page.at(c.x, c.y);
    }
}
