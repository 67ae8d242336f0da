// hostgdi's bitmap calls as GDI reduces them for a printer, seen on the page:
// scaled, mirrored and raster-operation transfers, transparent, masked and
// alpha-blended pixels, parallelograms, turned worlds and pattern fills.
#include "tests/gfxdriver/drawing_job.h"

#include "hostgdi/front/bitmap.h"
#include "hostgdi/front/drawing_context.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace {

using hostgdi::Dib;
using hostgdi::DrawingContext;

// Colours hold red in the low byte and blue in the third, so 0x0000FF is red. The expected values
// and the samples read back from the rendered page use the same order.
constexpr std::uint32_t kRed = 0x0000FF, kBlue = 0xFF0000, kWhite = 0xFFFFFF, kBlack = 0, kGreen = 0x00FF00;
constexpr DWORD kSrcCopy = 0x00CC0020, kSrcPaint = 0x00EE0086, kPatCopy = 0x00F00021, kDstInvert = 0x00550009;

// Two by two pixels: red, blue over white, black (alpha 255, 0, 255, 128
// when 32 bits, premultiplied).
Dib source(int bits) {
    // The four pixels go in row by row: k = 2, the white one, lands in row 1, column 0.
    Dib d = Dib::blank(2, 2, bits, true);
    const std::uint32_t colours[4] = {kRed, kBlue, kWhite, kBlack};
    const std::uint32_t alpha[4] = {255, 0, 255, 128};
    for (int k = 0; k < 4; ++k) {
        unsigned char* p = d.mutableRow(k / 2) + (k % 2) * (bits / 8);
        const std::uint32_t c = colours[k];
        // At 24 bits the factor is 255/255 and the colours stay whole. At 32 bits the blue pixel,
        // of alpha 0, becomes four zero bytes.
        const std::uint32_t a = bits == 32 ? alpha[k] : 255;
        // The bytes of a pixel run blue, green, red, the reverse of the constants' order, hence
        // the shift by 16 for the first one.
        p[0] = static_cast<unsigned char>(((c >> 16) & 0xFF) * a / 255);
        p[1] = static_cast<unsigned char>(((c >> 8) & 0xFF) * a / 255);
        p[2] = static_cast<unsigned char>((c & 0xFF) * a / 255);
        if (bits == 32) p[3] = static_cast<unsigned char>(a);
    }
    return d;
}

// A one-bit mask: 1 at the top left and the bottom right.
Dib diagonalMask() {
    Dib d = Dib::blank(2, 2, 1, true);
    d.setColours({kBlack, kWhite});
    // The leftmost pixel is the highest bit of the byte: 0x80 sets column 0 here, and 0x40 sets
    // column 1 in the row below.
    d.mutableRow(0)[0] = 0x80;
    d.mutableRow(1)[0] = 0x40;
    return d;
}

// Where a 2 by 2 picture's pixels land on the 100-point square: its
// quarters, or turned by 45 degrees onto the diamond inside it.
constexpr int kQuarters[4][2] = {{25, 25}, {75, 25}, {25, 75}, {75, 75}};
// In the order of the source pixels. The first one's centre, a quarter along both edges from (1,
// 0), is (1, 0) + 0.25 (1, 1) + 0.25 (-1, 1) = (1, 0.5), which is (50, 25) at 50 points a unit.
constexpr int kDiamond[4][2] = {{50, 25}, {75, 50}, {25, 50}, {50, 75}};

class BitmapFront : public gfxtest::DrawingJob {};

// Each case draws over a green page and is judged by four samples of the rendered result, so a
// green sample means that the call left that place alone.
TEST_F(BitmapFront, TransfersReachThePageAsGdiDrawsThemOnAPrinter) {
    if (!testsupport::haveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm needed";
    const Dib rgb = source(24), argb = source(32), mask = diagonalMask();
    const RECTL all{0, 0, 2, 2};
    // Three corners give the parallelogram: where the source's top left, top right and bottom left
    // go. The fourth follows from them, (2, 1) + (0, 1) - (1, 0) = (1, 2) for the turned one.
    const hostgdi::PointD level[3] = {{0, 0}, {2, 0}, {0, 2}}, turned[3] = {{1, 0}, {2, 1}, {0, 1}};
    // Two expectations need working out. The mask's operation 0xAACC0020 copies the source (0xCC)
    // where the mask is 1 and keeps the destination (0xAA) where it is 0. In the alpha case black
    // of alpha 128 gives 255 - 128 = 127, or 0x7F, in every channel because it is blended with
    // white; over the green page it would be 0x007F00.
    const struct {
        const char* name;
        std::function<void(DrawingContext&)> draw;
        std::uint32_t expected[4];  // where the four source pixels land
        std::size_t failed;
        // Cases that name no sample points get the quarters; only the turned ones pass the
        // diamond.
        const int (*at)[2] = kQuarters;
    } cases[] = {
        {"stretched copy", [&](DrawingContext& dc) { dc.stretchBlt(0, 0, 2, 2, &rgb, all, kSrcCopy); },
         {kRed, kBlue, kWhite, kBlack}, 0},
        {"mirrored by a negative width", [&](DrawingContext& dc) { dc.stretchBlt(2, 0, -2, 2, &rgb, all, kSrcCopy); },
         {kBlue, kRed, kBlack, kWhite}, 0},
        {"scaled with another operation: a stretched copy, drawn unchanged",
         [&](DrawingContext& dc) { dc.stretchBlt(0, 0, 2, 2, &rgb, all, kSrcPaint); }, {kRed, kBlue, kWhite, kBlack}, 0},
        {"transparent white leaves the page below",
         [&](DrawingContext& dc) { dc.transparentBlt(0, 0, 2, 2, rgb, all, kWhite); }, {kRed, kBlue, kGreen, kBlack}, 0},
        {"masked: the foreground where the mask is 1, the page elsewhere",
         [&](DrawingContext& dc) { dc.maskBlt(0, 0, 2, 2, &rgb, 0, 0, &mask, 0, 0, 0xAACC0020); },
         {kRed, kGreen, kGreen, kBlack}, 0},
        {"alpha over white paper, fully transparent pixels left out",
         [&](DrawingContext& dc) { dc.alphaBlend(0, 0, 2, 2, argb, all, hostgdi::Blend{255, true}); },
         {kRed, kGreen, kWhite, 0x7F7F7F}, 0},
        {"a parallelogram along the axes", [&](DrawingContext& dc) { dc.plgBlt(level, rgb, all, nullptr, 0, 0); },
         {kRed, kBlue, kWhite, kBlack}, 0},
        {"a turned parallelogram: each source pixel where it lands",
         [&](DrawingContext& dc) { dc.plgBlt(turned, rgb, all, nullptr, 0, 0); }, {kRed, kBlue, kWhite, kBlack}, 0,
         kDiamond},
        {"a turned world: the picture turns with it",
         [&](DrawingContext& dc) {
             // Multiplied on the left, the turn applies before the scale by 50 already set. It
             // takes (0, 0), (2, 0) and (0, 2) to (1, 0), (2, 1) and (0, 1), the same corners as
             // the turned parallelogram above.
             dc.modifyWorldTransform(hostgdi::Matrix{0.5, 0.5, -0.5, 0.5, 1, 0}, hostgdi::MWT_LEFTMULTIPLY);
             dc.stretchBlt(0, 0, 2, 2, &rgb, all, kSrcCopy);
         },
         {kRed, kBlue, kWhite, kBlack}, 0, kDiamond},
        {"a pattern fill with the brush",
         [&](DrawingContext& dc) {
             // Magenta occurs neither in the source nor on the page, so finding it at all four
             // points shows that the brush made them.
             dc.selectBrush(hostgdi::Brush{hostgdi::BS_SOLID, 0xFF00FF, 0, nullptr, false});
             dc.patBlt(0, 0, 2, 2, kPatCopy);
         },
         {0xFF00FF, 0xFF00FF, 0xFF00FF, 0xFF00FF}, 0},
        {"destination inversion is handed back, and the device refuses it",
         [&](DrawingContext& dc) { dc.patBlt(0, 0, 2, 2, kDstInvert); }, {kGreen, kGreen, kGreen, kGreen}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Kept outside the callback because the drawing context, which holds the count, is gone
        // when drawPage returns.
        std::size_t failed = 0;
        drawPage([&](hostgdi::PrinterDC& printer, SURFOBJ*) {
            DrawingContext dc(printer);
            // 50 points a logical unit; a green page below.
            dc.setWorldTransform(hostgdi::Matrix{50, 0, 0, 50, 0, 0});
            // Without a pen the rectangle is a fill alone, with no outline in another colour.
            hostgdi::Pen none;
            none.style = hostgdi::PS_NULL;
            dc.selectPen(none);
            dc.selectBrush(hostgdi::Brush{hostgdi::BS_SOLID, kGreen, 0, nullptr, false});
            // Four units are 200 points, twice the side of the picture, so every sample point lies
            // well inside the green.
            dc.rectangle(0, 0, 4, 4);
            c.draw(dc);
            failed = dc.failedCalls();
        });
        const gfxtest::Raster r = renderPage();
        for (int k = 0; k < 4; ++k) {
            const std::uint32_t got = r.at(c.at[k][0], c.at[k][1]);
            bool close = true;
            // Channels are compared one by one, each within 8 of 255, which absorbs rounding in
            // the blend and in the renderer.
            for (int s = 0; s < 24; s += 8)
                close = close && std::abs(int((got >> s) & 0xFF) - int((c.expected[k] >> s) & 0xFF)) <= 8;
            EXPECT_TRUE(close) << "quarter " << k << ": " << std::hex << got;
        }
        // The count also covers the green rectangle, so 0 shows that the background was accepted
        // too.
        EXPECT_EQ(failed, c.failed);
    }
}

TEST_F(BitmapFront, StretchModeDecidesWhatAShrunkCopyTakesOfTheSourcePixels) {
    if (!testsupport::haveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm needed";
    // Columns of red and green, halved by a raster operation that is not a
    // plain copy: each pixel of the copy covers one column of each.
    Dib stripes = Dib::blank(200, 200, 24, true);
    // Even columns set byte 2, red, and odd ones byte 1, green. All rows are alike, so halving the
    // height as well changes nothing.
    for (LONG y = 0; y < 200; ++y)
        for (LONG x = 0; x < 200; ++x) stripes.mutableRow(y)[3 * x + (x % 2 ? 1 : 2)] = 0xFF;
    // Pixel n of the copy covers columns 2n and 2n + 1, and its centre falls at 2n + 1, an odd
    // column: hence green for COLORONCOLOR. The average of 255 and 0 is about 0x80 in both red and
    // green.
    const struct {
        const char* name;
        int mode;
        std::uint32_t expected;
    } cases[] = {
        {"BLACKONWHITE ANDs them", hostgdi::BLACKONWHITE, kBlack},
        {"WHITEONBLACK ORs them", hostgdi::WHITEONBLACK, 0x00FFFF},
        {"HALFTONE averages them", hostgdi::HALFTONE, 0x008080},
        {"COLORONCOLOR takes the one under the centre", hostgdi::COLORONCOLOR, kGreen},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        drawPage([&](hostgdi::PrinterDC& printer, SURFOBJ*) {
            DrawingContext dc(printer);
            dc.setWorldTransform(hostgdi::Matrix{50, 0, 0, 50, 0, 0});
            dc.setStretchBltMode(c.mode);
            // Two units at 50 points each make 100 device pixels out of 200 columns.
            dc.stretchBlt(0, 0, 2, 2, &stripes, RECTL{0, 0, 200, 200}, kSrcPaint);
        });
        const std::uint32_t got = renderPage().at(50, 50);
        for (int s = 0; s < 24; s += 8)
            EXPECT_LE(std::abs(int((got >> s) & 0xFF) - int((c.expected >> s) & 0xFF)), 8) << std::hex << got;
    }
}

// Counts what the front asks to render, and refuses it all when told to.
struct CountingBudget final : hostgdi::RenderBudget {
    bool refuse = false;
    std::uint64_t asked = 0;
    bool render(std::uint64_t pixels) override {
        // Added before the answer, so a refused request counts as well and both runs of a case can
        // expect the same number.
        asked += pixels;
        return !refuse;
    }
};

TEST_F(BitmapFront, WhatTheFrontRendersItselfIsChargedByTheDevicePixelsItMakes) {
    // One device pixel a logical unit; x' = x + y shears a shape one unit
    // wide and 700 high across the 720-point page.
    const hostgdi::Matrix shear{1, 0, 1, 1, 0, 0};
    const Dib rgb = source(24), argb = source(32);
    const RECTL all{0, 0, 2, 2};
    const auto vertex = [](double x, double y) { return hostgdi::GradientVertex{{x, y}, 0xFF00, 0, 0}; };
    // Sheared, these corners land on (0, 0), (1, 0) and (700, 700): a sliver whose box is nearly
    // the whole sheared square.
    const std::vector<hostgdi::GradientVertex> sliver = {vertex(0, 0), vertex(1, 0), vertex(0, 700)};
    const std::vector<std::array<ULONG, 3>> oneTriangle(1, {0, 1, 2}), manyTriangles(20, {0, 1, 2});
    constexpr double kShearedBox = 701.0 * 700;  // the device box of each sheared shape
    const struct {
        const char* name;
        std::function<void(DrawingContext&)> draw;
        double pixels;  // what it is charged
    } cases[] = {
        {"a picture sheared across the page: its box, not its area of 700",
         [&](DrawingContext& dc) {
             dc.setWorldTransform(shear);
             dc.stretchBlt(0, 0, 1, 700, &rgb, all, kSrcCopy);
         },
         kShearedBox},
        {"a thin turned parallelogram",
         [&](DrawingContext& dc) {
             // The fourth corner is (699, 701). The figure covers only 690 * 1 + 690 * 1 = 1380
             // pixels, while its box is about 691 by 690, and the box is what is charged.
             const hostgdi::PointD corners[3] = {{10, 10}, {700, 700}, {9, 11}};
             dc.plgBlt(corners, rgb, all, nullptr, 0, 0);
         },
         691.0 * 690},
        {"a sheared gradient rectangle: its pixels and its bitmap's",
         [&](DrawingContext& dc) {
             dc.setWorldTransform(shear);
             dc.gradientFill({vertex(0, 0), vertex(1, 700)}, {{0, 1, 0}}, hostgdi::GRADIENT_FILL_RECT_H);
         },
         2 * kShearedBox},
        {"a sheared triangle", [&](DrawingContext& dc) {
             dc.setWorldTransform(shear);
             dc.gradientFill(sliver, oneTriangle, hostgdi::GRADIENT_FILL_TRIANGLE);
         },
         2 * kShearedBox},
        {"twenty sheared triangles in one call: each one's pixels, one bitmap",
         [&](DrawingContext& dc) {
             dc.setWorldTransform(shear);
             // Twenty times the box for the triangles and once for the bitmap they share make 21.
             dc.gradientFill(sliver, manyTriangles, hostgdi::GRADIENT_FILL_TRIANGLE);
         },
         21 * kShearedBox},
        {"a copy stretched for a raster operation: only the part the clip shows",
         [&](DrawingContext& dc) {
             // The clip leaves 10 by 10 of the 700 by 700 copy, so 100 pixels are charged and not
             // 490000.
             dc.intersectClipRect(0, 0, 10, 10);
             dc.stretchBlt(0, 0, 700, 700, &rgb, all, kSrcPaint);
         },
         100},
        {"a blend: the source's pixels", [&](DrawingContext& dc) {
             // The charge is the 2 by 2 source, however large the destination.
             dc.alphaBlend(0, 0, 700, 700, argb, all, hostgdi::Blend{128, false});
         },
         4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool refuse : {false, true}) {
            // A new budget for each run starts the count at zero, and it is declared outside the
            // callback so that it outlives the context holding its address.
            CountingBudget budget;
            budget.refuse = refuse;
            const std::string content = drawPage([&](hostgdi::PrinterDC& printer, SURFOBJ*) {
                DrawingContext dc(printer);
                dc.setRenderBudget(&budget);
                c.draw(dc);
            });
            // One percent covers edge rounding on the large boxes, such as a triangle's 700
            // columns against the 701 assumed, yet leaves the charges of 4 and 100 practically
            // exact.
            EXPECT_NEAR(double(budget.asked), c.pixels, c.pixels * 0.01);
            // Refused, nothing of it reaches the page.
            EXPECT_EQ(content.find(" Do") == std::string::npos, refuse) << content;
        }
    }
}

}  // namespace
