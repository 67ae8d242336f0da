// The path and brush entries: what DrvStrokePath, DrvFillPath and
// DrvStrokeAndFillPath write for paths, clips, brushes and line attributes,
// and how DrvRealizeBrush stores a pattern.
#include "drawing_job.h"

#include "gfxdriver/draw_pieces.h"

#include <cstring>

using namespace korvipdf;  // the driver's internals under test

namespace {

using gfxtest::closedFigure;
using gfxtest::countLines;
using gfxtest::DrawingJob;
using gfxtest::fx;
using gfxtest::Solid;
using hostgdi::HostBrush;
using hostgdi::HostClip;
using hostgdi::HostPath;


// Fills with the brush origin at 0, 0. The default alternate mode is painted with f*, while
// FP_WINDINGMODE gives f, and several tests tell their fills apart by that operator.
BOOL fill(SURFOBJ* so, HostPath& path, CLIPOBJ* clip, BRUSHOBJ* brush, FLONG mode = FP_ALTERNATEMODE) {
    POINTL origin{0, 0};
    return DrvFillPath(so, &path.po, clip, brush, &origin, 0x0D0D, mode);
}

// Takes the line attributes by non-const reference because the driver may write to them: a miter
// limit below 1 comes back raised to 1, which the line style test reads after the call.
BOOL stroke(SURFOBJ* so, HostPath& path, CLIPOBJ* clip, BRUSHOBJ* brush, LINEATTRS& la) {
    POINTL origin{0, 0};
    return DrvStrokePath(so, &path.po, clip, nullptr, brush, &origin, &la, 0x0D0D);
}

class PathCalls : public DrawingJob {};

// Page y runs upwards from 720, so a device y of 20 is written as 700 and a side going down gets a
// negative height. In these cases the direction of the first side decides. A horizontal first side
// gives one re operator, even from the bottom-right corner, where the width turns negative (10 -
// 110 = -100) and the height positive. A vertical first side keeps the same corners as separate
// lines, and so does a figure with a slanted side.
TEST_F(PathCalls, ClosedFourPointFigureIsARectangleOnlyFromItsTopLeftGoingRight) {
    const struct {
        const char* name;
        std::initializer_list<std::pair<double, double>> points;
        const char* expected;
    } cases[] = {
        {"top-left going right", {{10, 20}, {110, 20}, {110, 70}, {10, 70}},
         "q\n10.00000 700.00000 100.00000 -50.00000 re\nh\n"},
        {"top-left going down", {{10, 20}, {10, 70}, {110, 70}, {110, 20}},
         "q\n10.00000 700.00000 m\n10.00000 650.00000 l\n110.00000 650.00000 l\n110.00000 700.00000 l\nh\n"},
        {"bottom-right going left (negative sizes)", {{110, 70}, {10, 70}, {10, 20}, {110, 20}},
         "q\n110.00000 650.00000 -100.00000 50.00000 re\nh\n"},
        {"four points, not a rectangle", {{10, 20}, {110, 20}, {120, 70}, {10, 70}},
         "q\n10.00000 700.00000 m\n110.00000 700.00000 l\n120.00000 650.00000 l\n10.00000 650.00000 l\nh\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string content = drawPage([&](hostgdi::PrinterDC&, SURFOBJ* so) {
            HostPath path;
            closedFigure(path, c.points);
            // Colours carry red in the low byte, so 0x0000FF is written as 1.00000 0 0 rg.
            Solid red(0x0000FF);
            EXPECT_TRUE(fill(so, path, nullptr, &red.bo));
        });
        // The path, its colour, the paint operator and the closing Q are searched for as one
        // string, so anything written between them fails the case.
        EXPECT_NE(content.find(std::string(c.expected) + "1.00000 0 0 rg\nf*\nQ\n"), std::string::npos) << content;
    }
}

// Two fills under the same clip must reuse the open block, and a stroke with no clip must close
// it, or the stroke would still be cut by the region.
TEST_F(PathCalls, FillsUnderOneComplexClipShareOneBlockAndOneClip) {
    const std::string content = drawPage([&](hostgdi::PrinterDC&, SURFOBJ* so) {
        HostClip clip;
        // The two rectangles differ in width, so their union is no single rectangle and the region
        // stays complex. The assertion after it guards that, since a plain rectangle would be
        // tested against the path instead. It leaves only the lambda when it fails, not the whole
        // test.
        clip.setRegion({RECTL{0, 0, 100, 50}, RECTL{0, 50, 200, 100}});
        ASSERT_EQ(clip.co.iDComplexity, DC_COMPLEX);
        Solid blue(0xFF0000);
        HostPath a, b, line;
        closedFigure(a, {{10, 10}, {60, 10}, {60, 60}, {10, 60}});
        closedFigure(b, {{20, 20}, {80, 20}, {80, 80}, {20, 80}});
        EXPECT_TRUE(fill(so, a, &clip.co, &blue.bo));
        // The same clip object with the other fill mode: this fill writes f and the first one f*,
        // so each can be counted and located by itself.
        EXPECT_TRUE(fill(so, b, &clip.co, &blue.bo, FP_WINDINGMODE));
        line.moveTo(fx(0, 0));
        line.lineTo(fx(50, 50));
        line.finish();
        LINEATTRS la{};
        // The zeroed attributes describe a cosmetic line, whose width is read from the integer
        // member of the union.
        la.elWidth.l = 1;
        EXPECT_TRUE(stroke(so, line, nullptr, &blue.bo, la));
    });
    EXPECT_EQ(countLines(content, "W* n"), 1) << content;
    EXPECT_EQ(countLines(content, "f*"), 1);
    EXPECT_EQ(countLines(content, "f"), 1);
    // One block for both fills, closed by the stroke's own block.
    const std::size_t clipAt = content.find("W* n"), secondFill = content.find("\nf\n");
    // A Q followed at once by q marks where the fills' block ends and the stroke's begins. It must
    // come after the second fill, and as the first Q of the page it also proves that no block was
    // closed between the two fills.
    const std::size_t close = content.find("Q\nq\n");
    EXPECT_LT(clipAt, secondFill);
    EXPECT_LT(secondFill, close);
    EXPECT_EQ(content.substr(0, 2), "q\n");
    EXPECT_EQ(content.find("Q\n"), close);
}

// A clip that holds the whole path changes nothing, so it is left out. The path spans 10 to 60
// both ways: a clip from 0 to 200 contains it, while one ending at x = 40 cuts it and must be
// written.
TEST_F(PathCalls, RectangularClipIsWrittenOnlyWhenItCutsThePath) {
    const struct {
        const char* name;
        RECTL clip;
        bool written;
    } cases[] = {
        {"contains the path", RECTL{0, 0, 200, 200}, false},
        {"cuts the path", RECTL{0, 0, 40, 200}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string content = drawPage([&](hostgdi::PrinterDC&, SURFOBJ* so) {
            HostClip clip;
            clip.setRegion({c.clip});
            // A region of one rectangle must arrive as DC_RECT, because only then is this case
            // about the comparison of clip and path.
            ASSERT_EQ(clip.co.iDComplexity, DC_RECT);
            HostPath path;
            closedFigure(path, {{10, 10}, {60, 10}, {60, 60}, {10, 60}});
            Solid black(0);
            EXPECT_TRUE(fill(so, path, &clip.co, &black.bo));
        });
        EXPECT_EQ(countLines(content, "W* n"), c.written ? 1 : 0) << content;
        if (c.written) {
            // The clip's top edge 0 becomes 720, and its height of 200 is written as -200 because
            // page y runs upwards.
            EXPECT_NE(content.find("0 720.00000 40.00000 -200.00000 re\nW* n\n"), std::string::npos);
        }
    }
}

// The join and cap come first, then the width and the dashes. The miter limit is expected for the
// miter join, while the round and bevel cases go straight from J to w. A brush without a solid
// colour strokes in middle grey: 127 / 255 = 0.498039, written as 0.49803.
TEST_F(PathCalls, LineAttributesBecomeTheLineStyle) {
    // Cosmetic style entries are integers. At this page's setup each step is written as 4 units,
    // so a dash of 3 and a gap of 1 become 12 and 4. The alternate style instead gives the single
    // entry 1, which PDF uses for both dash and gap.
    FLOAT_LONG cosmeticStyle[2] = {{.l = 3}, {.l = 1}};
    const struct {
        const char* name;
        LINEATTRS la;
        ULONG colour;
        const char* expected;
    } cases[] = {
        {"miter limit below 1 raised to 1; cosmetic width 1", {0, JOIN_MITER, ENDCAP_BUTT, {.l = 1}, 0.5f, 0, nullptr, {}},
         0x0000FF, "0 j 0 J\n1.00000 M\n1.00000 w\n1.00000 0 0 RG\n"},
        {"cosmetic styled", {LA_STYLED, JOIN_ROUND, ENDCAP_ROUND, {.l = 1}, 10.0f, 2, cosmeticStyle, {.l = 0}},
         0, "1 j 1 J\n1.00000 w\n[ 12.00000 4.00000 ] 0 d\n"},
        {"cosmetic alternate", {LA_ALTERNATE, JOIN_BEVEL, ENDCAP_SQUARE, {.l = 1}, 10.0f, 0, nullptr, {.l = 0}},
         0, "2 j 2 J\n1.00000 w\n[ 1.00000 ] 0 d\n"},
        {"geometric width", {LA_GEOMETRIC, JOIN_ROUND, ENDCAP_ROUND, {.e = 4.5f}, 10.0f, 0, nullptr, {}}, 0,
         "1 j 1 J\n4.50000 w\n"},
        {"not solid: middle grey", {0, JOIN_ROUND, ENDCAP_ROUND, {.l = 1}, 10.0f, 0, nullptr, {}}, kNoSolidColor,
         "0.49803 0.49803 0.49803 RG\n"},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        // The driver gets its own copy to change, so c.la keeps the limit that was passed in and
        // can still select the check at the end of the loop.
        LINEATTRS attributes = c.la;
        const std::string content = drawPage([&](hostgdi::PrinterDC&, SURFOBJ* so) {
            HostPath path;
            path.moveTo(fx(0, 0));
            path.lineTo(fx(100, 100));
            path.finish();
            Solid brush(c.colour);
            EXPECT_TRUE(stroke(so, path, nullptr, &brush.bo, attributes));
        });
        EXPECT_NE(content.find(c.expected), std::string::npos) << content;
        EXPECT_NE(content.find("0 720.00000 m\n100.00000 620.00000 l\nS\nQ\n"), std::string::npos) << content;
        if (c.la.eMiterLimit < 1) {
            // The raised limit must also reach the caller's structure, not just the page.
            EXPECT_EQ(attributes.eMiterLimit, 1.0f);
        }
    }
}

// A Bézier record whose points do not make whole curves.
void malformedBezier(HostPath& path) {
    path.moveTo(fx(0, 0));
    path.bezierTo(fx(10, 10), fx(20, 10), fx(30, 0));
    // Each curve takes three further points. Pushing one straight into the run, past bezierTo,
    // leaves a count that does not divide into whole curves.
    path.figures.back().runs.back().points.push_back(fx(40, 0));
    path.finish();
}

// The fault shows only while the path is being written, when its block is already open. Each call
// must therefore return FALSE and still end the path and restore the graphics state, or later
// drawing on the page would inherit it.
TEST_F(PathCalls, MalformedBezierFailsEachCallWithItsBlockClosed) {
    const std::string content = drawPage([&](hostgdi::PrinterDC&, SURFOBJ* so) {
        HostPath path;
        malformedBezier(path);
        Solid black(0);
        LINEATTRS la{};
        la.elWidth.l = 1;
        POINTL origin{};
        EXPECT_FALSE(stroke(so, path, nullptr, &black.bo, la));
        EXPECT_FALSE(fill(so, path, nullptr, &black.bo));
        EXPECT_FALSE(DrvStrokeAndFillPath(so, &path.po, nullptr, nullptr, &black.bo, &la, &black.bo, &origin, 0x0D0D,
                                          FP_ALTERNATEMODE));
    });
    // Equal counts of q and Q show that no block stays open. The next check covers S, f* and B*,
    // the operators the three calls would have painted with.
    EXPECT_EQ(countLines(content, "q"), countLines(content, "Q")) << content;
    EXPECT_EQ(countLines(content, "S") + countLines(content, "f*") + countLines(content, "B*"), 0);
    // Each unfinished path is ended without painting.
    EXPECT_EQ(countLines(content, "n"), 3);
}

TEST_F(PathCalls, StrokeAndFillPaintsBothOrNothing) {
    const std::string content = drawPage([&](hostgdi::PrinterDC&, SURFOBJ* so) {
        HostPath path;
        closedFigure(path, {{10, 10}, {60, 10}, {30, 60}});
        Solid stroke(0), fill(0x00FF00);
        LINEATTRS la{};
        la.elWidth.l = 1;
        POINTL origin{};
        // Winding mode paints both halves with the single operator B, where alternate mode would
        // give B*.
        EXPECT_TRUE(DrvStrokeAndFillPath(so, &path.po, nullptr, nullptr, &stroke.bo, &la, &fill.bo, &origin, 0x0D0D,
                                         FP_WINDINGMODE));
        // Leaving the destination alone in both halves draws nothing.
        EXPECT_TRUE(DrvStrokeAndFillPath(so, &path.po, nullptr, nullptr, &stroke.bo, &la, &fill.bo, &origin,
                                         kMixLeaveAlone, FP_WINDINGMODE));
    });
    EXPECT_NE(content.find("0 1.00000 0 rg\nB\nQ\n"), std::string::npos) << content;
    EXPECT_EQ(countLines(content, "B"), 1);
}

// A hatch brush realized through the driver, as the graphics engine does.
struct Hatch : HostBrush {
    // The pattern points into this object's own bits and the callback captures this, so a Hatch
    // must stay where it was built and must not be copied. The target surface has to outlive it
    // too.
    Hatch(SURFOBJ* target, ULONG style, std::vector<ULONG> colours) : xlate(std::move(colours)) {
        // Without a solid colour the driver has to ask for a realized brush, which is what leads
        // to the callback below.
        bo.iSolidColor = kNoSolidColor;
        pattern.sizlBitmap = SIZEL{8, 8};
        pattern.iBitmapFormat = BMF_1BPP;
        pattern.pvBits = pattern.pvScan0 = bits;
        pattern.cjBits = sizeof bits;
        // A row of 8 one-bit pixels fills one byte and is padded to 4, so 8 rows take the 32 bytes
        // of bits. They stay zero: the lines the tests expect come from the hatch style, not from
        // the bitmap.
        pattern.lDelta = 4;
        realize = [this, target, style](BRUSHOBJ* b) {
            return DrvRealizeBrush(b, target, &pattern, nullptr, &xlate.xo, style) == TRUE;
        };
    }
    hostgdi::HostXlate xlate;
    std::uint8_t bits[32] = {};
    SURFOBJ pattern{};
};

// Even styles are tried opaque and odd ones transparent. What makes the difference is the length
// of the colour table: two entries give line and background, one gives the line colour alone.
TEST_F(PathCalls, HatchesFillAsPatternsInTheirColourOverTheirBackground) {
    for (ULONG style = 0; style < HS_DDI_MAX; ++style) {
        SCOPED_TRACE(style);
        const bool opaque = style % 2 == 0;
        const std::string content = drawPage([&](hostgdi::PrinterDC&, SURFOBJ* so) {
            HostPath path;
            closedFigure(path, {{10, 10}, {110, 10}, {110, 60}, {10, 60}});
            Hatch hatch(so, style, opaque ? std::vector<ULONG>{0xFF0000, 0x00FFFF} : std::vector<ULONG>{0xFF0000});
            EXPECT_TRUE(fill(so, path, nullptr, &hatch.bo));
            Solid black(0);
            LINEATTRS la{};
            la.elWidth.l = 1;
            POINTL origin{};
            EXPECT_TRUE(DrvStrokeAndFillPath(so, &path.po, nullptr, nullptr, &black.bo, &la, &hatch.bo, &origin,
                                             0x0D0D, FP_ALTERNATEMODE));
        });
        // Transparent: a stencil painted in the hatch colour; opaque: a
        // plain tile of line and background. Every path is painted.
        const char* fillColour = opaque ? "/P1 scn" : "0 0 1.00000 /P1 scn";
        // Each of the two calls selects the colour space once, hence 2. A stencil has no colours
        // of its own, so its colour 0xFF0000 is written as 0 0 1 before the pattern name. Both
        // calls must name /P1, as they use the same realized brush.
        EXPECT_EQ(countLines(content, opaque ? "/Pattern cs" : "/Cs2 cs"), 2) << content;
        EXPECT_EQ(countLines(content, fillColour), 2) << content;
        EXPECT_EQ(countLines(content, "f*"), 1);
        EXPECT_EQ(countLines(content, "B*"), 1);
        EXPECT_EQ(countLines(content, "q"), countLines(content, "Q"));
    }
}

// The hatch as poppler draws it: lines 6 points apart, from the brush
// origin, in the hatch colour over the background (opaque) or over what was
// there (transparent), only inside the path.
TEST_F(PathCalls, HatchLinesLieOnTheBrushOriginsGridAtScreenSpacing) {
    // The positions can only be checked on a rendered page, so the test is skipped where the tool
    // is not installed.
    if (!testsupport::haveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm needed";
    const struct {
        const char* name;
        ULONG style;
        std::vector<ULONG> colours;
        POINTL origin;
    } cases[] = {
        {"horizontal, transparent, origin 0", 0, {0xFF0000}, {0, 0}},
        {"horizontal, opaque, origin 3", 0, {0xFF0000, 0x00FFFF}, {0, 3}},
        {"vertical, transparent, origin 2", 1, {0xFF0000}, {2, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        drawPage([&](hostgdi::PrinterDC&, SURFOBJ* so) {
            HostPath under, path;
            // The green ground shows through a transparent hatch between its lines, and it also
            // gives the colour expected outside the path.
            closedFigure(under, {{0, 0}, {200, 0}, {200, 200}, {0, 200}});
            Solid green(0x00FF00);
            EXPECT_TRUE(fill(so, under, nullptr, &green.bo));
            closedFigure(path, {{24, 24}, {120, 24}, {120, 120}, {24, 120}});
            Hatch hatch(so, c.style, c.colours);
            POINTL origin = c.origin;
            // Called directly because the fill helper fixes the brush origin at 0, 0, and the
            // origin is what this test varies.
            EXPECT_TRUE(DrvFillPath(so, &path.po, nullptr, &hatch.bo, &origin, 0x0D0D, FP_ALTERNATEMODE));
        });
        const gfxtest::Raster r = renderPage();
        ASSERT_GT(r.width, 0);
        const bool vertical = c.style == 1;
        // Only the coordinate across the lines matters: y for horizontal lines, x for vertical
        // ones.
        const LONG first = vertical ? c.origin.x : c.origin.y;
        const std::uint32_t background = c.colours.size() > 1 ? 0x00FFFF : 0x00FF00;
        for (int k = 0; k < 6; ++k) {
            // The grid starts at the origin, not at the path's edge. With origin 3 the lines
            // tested are at 3 + 36 = 39, then 45, up to 69, all within the square from 24 to 120.
            // Half the spacing of 6 further on lies the middle of a gap.
            const int on = static_cast<int>(first + 6 * (6 + k));  // a line inside the square
            const int off = on + 3;                                 // between two lines
            // Swaps the coordinates for vertical lines so that the same loop serves both
            // directions.
            const auto pixel = [&](int along, int across) { return vertical ? r.at(across, along) : r.at(along, across); };
            EXPECT_EQ(pixel(60, on), 0xFF0000u) << on;
            EXPECT_EQ(pixel(60, off), background) << off;
        }
        EXPECT_EQ(r.at(10, 10), 0x00FF00u) << "outside the path";
    }
}

// DrvRealizeBrush's tile, read back through the engine's brush allocation.
class RealizeBrush : public gfxtest::LinkedDriver {};

// The stored tile holds three bytes a pixel, in red, green, blue order. The 24-bit row 00 00 FF,
// FF 00 00 becomes FF 00 00, 00 00 FF. In the 32-bit row the pixels are indexes into the table: 0
// gives 00 FF 00 and 1 gives FF FF FF.
TEST_F(RealizeBrush, PatternRowsAreStoredAsTheEngineReadsThem) {
    auto dc = createDC(gfxtest::pointDevmode());
    ASSERT_TRUE(dc);
    // Two pixels, 24 bits, blue-green-red in the surface: red then blue.
    std::uint8_t rgb24[8] = {0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0, 0};
    // Two 32-bit pixels translated through a table: 0 -> green, 1 -> white.
    std::uint32_t px32[2] = {0, 1};
    const struct {
        const char* name;
        ULONG format;
        void* bits;
        ULONG cjBits;
        LONG delta;
        std::vector<ULONG> table;
        std::uint8_t expected[6];
    } cases[] = {
        {"24-bit reordered to red, green, blue", BMF_24BPP, rgb24, 8, 8, {}, {0xFF, 0, 0, 0, 0, 0xFF}},
        {"32-bit through the translation", BMF_32BPP, px32, 8, 8, {0x00FF00, 0xFFFFFF}, {0, 0xFF, 0, 0xFF, 0xFF, 0xFF}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SURFOBJ pattern{};
        pattern.sizlBitmap = SIZEL{2, 1};
        pattern.iBitmapFormat = c.format;
        pattern.pvBits = pattern.pvScan0 = c.bits;
        pattern.cjBits = c.cjBits;
        pattern.lDelta = c.delta;
        hostgdi::HostXlate xlate(c.table);
        HostBrush brush;
        brush.bo.iSolidColor = kNoSolidColor;
        // Style 7 lies beyond the hatch styles, so the bitmap itself is read. The assertion stops
        // the test before a missing tile would be dereferenced.
        ASSERT_TRUE(DrvRealizeBrush(&brush.bo, dc->surface(), &pattern, nullptr, &xlate.xo, 7));
        const auto* tile = static_cast<const BrushTile*>(brush.bo.pvRbrush);
        EXPECT_EQ(tile->format, BMF_24BPP);
        EXPECT_EQ(tile->flags & 1, 1u);
        // The pixels follow directly after the tile's header. Two pixels of three bytes make the 6
        // compared, which leaves out any row padding.
        EXPECT_EQ(std::memcmp(tile + 1, c.expected, 6), 0);
    }
}

// A refusal must come before any pixel is read: eight 8-bit pixels need 8 bytes, but the buffer
// holds 4.
TEST_F(RealizeBrush, RefusesPatternsItCannotReadWhole) {
    auto dc = createDC(gfxtest::pointDevmode());
    ASSERT_TRUE(dc);
    std::uint8_t bits[4] = {};
    const struct {
        const char* name;
        ULONG format;
        LONG width;
        ULONG cjBits;
    } cases[] = {
        {"fewer bits than its rows", BMF_8BPP, 8, 4},
        {"unknown format", 9, 2, 4},
        {"no width", BMF_8BPP, 0, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SURFOBJ pattern{};
        pattern.sizlBitmap = SIZEL{c.width, 1};
        pattern.iBitmapFormat = c.format;
        pattern.pvBits = pattern.pvScan0 = bits;
        pattern.cjBits = c.cjBits;
        HostBrush brush;
        brush.bo.iSolidColor = kNoSolidColor;
        EXPECT_FALSE(DrvRealizeBrush(&brush.bo, dc->surface(), &pattern, nullptr, nullptr, 7));
    }
    HostBrush brush;
    // Style 0 is a valid hatch, yet without a surface and a pattern the call must still fail.
    EXPECT_FALSE(DrvRealizeBrush(&brush.bo, nullptr, nullptr, nullptr, nullptr, 0));
}

// The first value past the hatch styles fills with a plain colour instead of a pattern. The
// expected colour is the table's last entry: black for an empty table, the only entry for one, the
// second for two. The short tables matter because an index of 1 would be out of range there.
TEST_F(PathCalls, HatchSixFillsWithTheTableWithoutReadingPastIt) {
    const struct {
        std::vector<ULONG> table;
        const char* colour;
    } cases[] = {
        {{}, "0 0 0 rg"},
        {{0x0000FF}, "1.00000 0 0 rg"},
        {{0x0000FF, 0x00FF00}, "0 1.00000 0 rg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.colour);
        const std::string content = drawPage([&](hostgdi::PrinterDC&, SURFOBJ* so) {
            HostPath path;
            closedFigure(path, {{10, 10}, {60, 10}, {30, 60}});
            Hatch six(so, HS_DDI_MAX, c.table);
            EXPECT_TRUE(fill(so, path, nullptr, &six.bo));
        });
        EXPECT_NE(content.find(std::string(c.colour) + "\nf*\n"), std::string::npos) << content;
    }
}

}  // namespace
