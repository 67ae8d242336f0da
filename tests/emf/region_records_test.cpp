// The player's records of region painting, PolyDraw, AngleArc, single
// pixels, moving the clip and mixes: what they draw through the driver, and
// malformed ones skipped without reading past them.
#include "emf_builder.h"
#include "tests/gfxdriver/drawing_job.h"

#include "emf/emf_player.h"

#include <gtest/gtest.h>

namespace {

using emftest::EmfBuilder;
using gfxtest::countLines;

enum : std::uint32_t {
    kSetPixelV = 15, kSetRop2 = 20, kOffsetClipRgn = 26, kAngleArc = 41, kPolyDraw = 56, kFillRgn = 71,
    kFrameRgn = 72, kPaintRgn = 74, kPolyDraw16 = 92,
};
constexpr std::uint32_t kRedBrush = 1, kBlackBrush = 0x80000004, kNullPen = 0x80000008, kBlackPen = 0x80000007;

// Region data of one rectangle: its header (size, type, count, bytes of
// rectangles, bounds), then the rectangle.
std::vector<std::uint32_t> oneRect(std::uint32_t l, std::uint32_t t, std::uint32_t r, std::uint32_t b) {
    return {32, 1, 1, 16, l, t, r, b, l, t, r, b};
}

// A record from its leading words and the region data that follows them.
EmfBuilder addWithRegion(EmfBuilder emf, std::uint32_t type, std::vector<std::uint32_t> words,
                          const std::vector<std::uint32_t>& region) {
    words.insert(words.end(), region.begin(), region.end());
    emf.addWords(type, words);
    return emf;
}

class RegionRecords : public gfxtest::DrawingJob {
protected:
    // A red brush selected with the null pen, then the records; the page's
    // content. The frame is 100 by 80 mm at 10 pixels per millimetre onto 720
    // by 720 points: x scales by 0.72, y by 0.9.
    std::string play(EmfBuilder emf, emf::PlayReport& report) {
        std::string error;
        auto picture = emf::Picture::parse(emf.bytes(), error);
        EXPECT_TRUE(picture) << error;
        if (!picture) return {};
        return drawPage([&](hostgdi::PrinterDC& dc, SURFOBJ*) {
            hostgdi::DrawingContext context(dc);
            report = emf::play(*picture, context, emf::Destination{0, 0, 720, 720});
        });
    }
    // Plays a picture that must have no malformed or skipped record; the
    // content must hold each of `present`.
    std::string playCleanly(const EmfBuilder& emf, const std::vector<std::string>& present) {
        emf::PlayReport report;
        const std::string content = play(emf, report);
        EXPECT_EQ(report.malformed + report.skippedTotal(), 0u);
        for (const std::string& s : present) EXPECT_NE(content.find(s), std::string::npos) << s << "\n" << content;
        return content;
    }
    static EmfBuilder redBrush() {
        EmfBuilder emf;
        emf.add(emftest::kCreateBrush, {kRedBrush, 0, 0x0000FF, 0})
            .add(emftest::kSelectObject, {kRedBrush})
            .add(emftest::kSelectObject, {kNullPen});
        return emf;
    }
};

const char* const kRedSquare = "72.00000 630.00000 72.00000 -90.00000 re\nh\n1.00000 0 0 rg\nf*\n";

TEST_F(RegionRecords, RegionsAndPixelsArePaintedWithTheirBrushes) {
    const struct {
        const char* name;
        EmfBuilder emf;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    } cases[] = {
        {"fill with a brush of its own, not the selected one",
         addWithRegion(redBrush().add(emftest::kSelectObject, {kBlackBrush}), kFillRgn, {0, 0, 0, 0, 48, kRedBrush},
                       oneRect(100, 100, 200, 200)),
         {kRedSquare},
         {"\n0 0 0 rg"}},
        {"paint with the selected brush",
         addWithRegion(redBrush(), kPaintRgn, {0, 0, 0, 0, 48}, oneRect(100, 100, 200, 200)),
         {kRedSquare},
         {}},
        {"fill with a stock brush",
         addWithRegion(redBrush(), kFillRgn, {0, 0, 0, 0, 48, kBlackBrush}, oneRect(100, 100, 200, 200)),
         {"72.00000 630.00000 72.00000 -90.00000 re\nh\n0 0 0 rg\nf*\n"},
         {}},
        // 100 by 100 pixels framed 10 wide: 7 device dots across, 9 down.
        {"frame as the band around the inside",
         addWithRegion(redBrush(), kFrameRgn, {0, 0, 0, 0, 48, kRedBrush, 10, 10}, oneRect(100, 100, 200, 200)),
         {"72.00000 630.00000 72.00000 -9.00000 re\nh\n", "72.00000 621.00000 7.00000 -72.00000 re\nh\n",
          "137.00000 621.00000 7.00000 -72.00000 re\nh\n", "72.00000 549.00000 72.00000 -9.00000 re\nh\n"},
         {kRedSquare}},
        {"a pixel is one device dot", EmfBuilder().add(kSetPixelV, {100, 100, 0x00FF00}),
         {"72.00000 630.00000 1.00000 -1.00000 re\nh\n0 1.00000 0 rg\nf*\n"},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string content = playCleanly(c.emf, c.present);
        for (const std::string& s : c.absent) EXPECT_EQ(content.find(s), std::string::npos) << s << "\n" << content;
    }
}

// A mix the driver can honour draws in its colour or not at all; the ones
// that combine with what is on the page draw as the pen. A fill, a stroke,
// and a shape with both (the driver's three path entries).
TEST_F(RegionRecords, MixesColourOrLeaveAlone) {
    const struct {
        std::uint32_t rop2;
        const char* fill;  // nullptr: nothing drawn
    } cases[] = {
        {1, "0 0 0 rg"},                   // black
        {16, "1.00000 1.00000 1.00000 rg"}, // white
        {4, "0 1.00000 1.00000 rg"},       // the inverse of red
        {11, nullptr},                     // leave alone
        {7, "1.00000 0 0 rg"},             // exclusive-or: as the pen
        {13, "1.00000 0 0 rg"},            // the pen itself
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rop2);
        emf::PlayReport report;
        EmfBuilder emf = redBrush();
        emf.add(kSetRop2, {c.rop2})
            .add(emftest::kRectangle, {100, 100, 200, 200})
            .add(emftest::kSelectObject, {kBlackPen})
            .add(emftest::kMoveTo, {0, 0})
            .add(emftest::kLineTo, {100, 100})
            .add(emftest::kEllipse, {300, 300, 400, 400});
        const std::string content = play(emf, report);
        EXPECT_EQ(report.malformed + report.skippedTotal(), 0u);
        if (c.fill) {
            EXPECT_NE(content.find("\n" + std::string(c.fill) + "\nf*\n"), std::string::npos) << content;
            EXPECT_NE(content.find("\n" + std::string(c.fill) + "\nB*\n"), std::string::npos) << content;
            EXPECT_EQ(countLines(content, "S"), 1) << content;
        } else {
            EXPECT_EQ(countLines(content, "f*") + countLines(content, "S") + countLines(content, "B*"), 0) << content;
        }
    }
    // A region filled with a brush of its own ignores the mix.
    emf::PlayReport report;
    EmfBuilder emf = redBrush();
    emf.add(kSetRop2, {11});
    const std::string content =
        play(addWithRegion(emf, kFillRgn, {0, 0, 0, 0, 48, kRedBrush}, oneRect(100, 100, 200, 200)), report);
    EXPECT_NE(content.find(kRedSquare), std::string::npos) << content;
}

TEST_F(RegionRecords, PolyDrawAndAngleArcStrokeFromTheCurrentPosition) {
    const std::uint32_t moveTo = 6, lineTo = 2, bezierTo = 4, close = 1;
    const struct {
        const char* name;
        EmfBuilder emf;
        std::vector<std::string> present;
        int strokes;
    } cases[] = {
        {"lines, a curve and a close",
         EmfBuilder().addWords(kPolyDraw, {0, 0, 0, 0, 6, 100, 100, 200, 100, 200, 150, 150, 200, 100, 200, 100, 150,
                                           moveTo | lineTo << 8 | bezierTo << 16 | bezierTo << 24,
                                           bezierTo | (lineTo | close) << 8}),
         {"72.00000 630.00000 m\n144.00000 630.00000 l\n144.00000 585.00000 108.00000 540.00000 72.00000 540.00000 c\n"
          "72.00000 585.00000 l\nh\nS\n"},
         1},
        {"16-bit points, drawn from the current position",
         EmfBuilder().add(emftest::kMoveTo, {100, 100}).addWords(kPolyDraw16, {0, 0, 0, 0, 2, 200 | 100u << 16,
                                                                             200 | 200u << 16, lineTo | lineTo << 8}),
         {"72.00000 630.00000 m\n144.00000 630.00000 l\n144.00000 540.00000 l\nS\n"},
         1},
        {"a curve of two points draws nothing",
         EmfBuilder().addWords(kPolyDraw, {0, 0, 0, 0, 3, 100, 100, 200, 100, 200, 200,
                                           moveTo | bezierTo << 8 | bezierTo << 16}),
         {},
         0},
        {"an unknown point type draws nothing",
         EmfBuilder().addWords(kPolyDraw, {0, 0, 0, 0, 2, 100, 100, 200, 100, moveTo | 8 << 8}), {}, 0},
        // A quarter turn counterclockwise from the east, joined by a line from (0, 0).
        {"an angle arc",
         EmfBuilder().add(emftest::kMoveTo, {0, 0}).add(kAngleArc, {200, 200, 100, EmfBuilder::f(0),
                                                                   EmfBuilder::f(90)}),
         {"0 720.00000 m\n216.00000 540.00000 l\n", " 144.00000 630.00000 c\nS\n"},
         1},
        {"an angle arc sweeping clockwise",
         EmfBuilder().add(emftest::kMoveTo, {0, 0}).add(kAngleArc, {200, 200, 100, EmfBuilder::f(0),
                                                                   EmfBuilder::f(-90)}),
         {" 144.00000 450.00000 c\nS\n"},
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string content = playCleanly(c.emf, c.present);
        EXPECT_EQ(countLines(content, "S"), c.strokes) << content;
    }
}

TEST_F(RegionRecords, TheClipRegionMovesByLogicalUnits) {
    emf::PlayReport report;
    const std::string content = play(redBrush()
                                         .add(kOffsetClipRgn, {50, 50})  // no clip: nothing to move
                                         .add(emftest::kIntersectClip, {0, 0, 150, 150})
                                         .add(kOffsetClipRgn, {50, 50})
                                         .add(emftest::kRectangle, {0, 0, 300, 300}),
                                     report);
    EXPECT_EQ(report.malformed, 0u);
    EXPECT_NE(content.find("36.00000 675.00000 108.00000 -135.00000 re\nW* n\n"), std::string::npos) << content;
}

TEST_F(RegionRecords, MalformedRecordsAreSkippedNeverRead) {
    const struct {
        const char* name;
        EmfBuilder emf;
    } cases[] = {
        {"region count beyond its data",
         addWithRegion(redBrush(), kFillRgn, {0, 0, 0, 0, 48, kRedBrush}, {32, 1, 9, 144, 0, 0, 1, 1, 0, 0, 1, 1})},
        {"region size beyond the record",
         addWithRegion(redBrush(), kPaintRgn, {0, 0, 0, 0, 0x7FFFFFF0}, oneRect(0, 0, 1, 1))},
        {"region size below its header", addWithRegion(redBrush(), kPaintRgn, {0, 0, 0, 0, 16}, oneRect(0, 0, 1, 1))},
        {"fill with a brush never made", addWithRegion(redBrush(), kFillRgn, {0, 0, 0, 0, 48, 9}, oneRect(0, 0, 1, 1))},
        {"fill with a pen", addWithRegion(redBrush(), kFillRgn, {0, 0, 0, 0, 48, kBlackPen}, oneRect(0, 0, 1, 1))},
        {"frame without its widths", EmfBuilder().add(kFrameRgn, {0, 0, 0, 0, 0, kBlackBrush})},
        {"poly-draw count beyond the record", EmfBuilder().add(kPolyDraw, {0, 0, 0, 0, 5, 1, 1, 2, 2, 0x0202})},
        {"poly-draw count near 2^32", EmfBuilder().add(kPolyDraw16, {0, 0, 0, 0, 0xFFFFFFFF, 1, 2})},
        {"angle arc without its sweep", EmfBuilder().add(kAngleArc, {0, 0, 10, 0})},
        {"angle arc of a negative radius", EmfBuilder().add(kAngleArc, {0, 0, 0xFFFFFFF0, 0, EmfBuilder::f(90)})},
        {"mix out of range", EmfBuilder().add(kSetRop2, {17})},
        {"clip offset without y", EmfBuilder().add(kOffsetClipRgn, {5})},
        {"pixel without colour", EmfBuilder().add(kSetPixelV, {5, 5})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        emf::PlayReport report;
        const std::string content = play(c.emf, report);
        EXPECT_EQ(report.malformed, 1u);
        EXPECT_FALSE(report.truncated);
        EXPECT_EQ(countLines(content, "f*"), 0) << content;
    }
}

}  // namespace
