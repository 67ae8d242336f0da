// hostgdi's drawing front: regions, mapping modes and the figures it hands
// to the driver.
#include "tests/gfxdriver/drawing_job.h"

#include "hostgdi/front/drawing_context.h"

#include <cmath>
#include <vector>

namespace {

using gfxtest::countLines;
using hostgdi::Region;
using hostgdi::RegionOp;

std::string describe(const Region& r) {
    std::string out;
    for (const RECTL& x : r.rects())
        out += std::to_string(x.left) + "," + std::to_string(x.top) + "," + std::to_string(x.right) + "," +
               std::to_string(x.bottom) + " ";
    return out;
}

TEST(RoundToLong, AgreesWithTheLibrarysRoundingHalfAwayFromZero) {
    const double values[] = {0.0, -0.0, 0.5, -0.5, 1.5, -1.5, 2.5, -2.5, 0.49999999999999994, -0.49999999999999994,
                             1e8 - 0.5, -1e8 + 0.5, 1.6e9 + 0.5, -2147483647.5, 12345.4999999, -7.5000001, 4503599.5};
    for (double v : values) EXPECT_EQ(hostgdi::roundToLong(v), std::lround(v)) << v;
}

TEST(Region, CombinationsKeepRectanglesApart) {
    const Region a(RECTL{0, 0, 10, 10}), b(RECTL{5, 5, 15, 15});
    const struct {
        RegionOp op;
        const char* expected;
    } cases[] = {
        {RegionOp::And, "5,5,10,10 "},
        {RegionOp::Or, "0,0,10,5 0,5,15,10 5,10,15,15 "},
        {RegionOp::Xor, "0,0,10,5 0,5,5,10 10,5,15,10 5,10,15,15 "},
        {RegionOp::Diff, "0,0,10,5 0,5,5,10 "},
        {RegionOp::Copy, "5,5,15,15 "},
    };
    for (const auto& c : cases) EXPECT_EQ(describe(a.combine(b, c.op)), c.expected) << int(c.op);
    EXPECT_TRUE(Region(RECTL{5, 5, 5, 9}).empty());
    EXPECT_EQ(describe(Region::fromRects({RECTL{0, 0, 4, 2}, RECTL{4, 0, 8, 2}})), "0,0,8,2 ");
}

TEST(Region, BandsOfManySpansCombineSpanBySpan) {
    const Region a = Region::fromRects({RECTL{8, 0, 10, 2}, RECTL{0, 0, 2, 2}, RECTL{4, 0, 6, 2}});
    const Region b = Region::fromRects({RECTL{9, 0, 12, 2}, RECTL{1, 0, 5, 2}});
    EXPECT_EQ(describe(a), "0,0,2,2 4,0,6,2 8,0,10,2 ");
    EXPECT_EQ(describe(a.combine(b, RegionOp::Xor)), "0,0,1,2 2,0,4,2 5,0,6,2 8,0,9,2 10,0,12,2 ");
    EXPECT_EQ(describe(a.combine(b, RegionOp::And)), "1,0,2,2 4,0,5,2 9,0,10,2 ");
    EXPECT_EQ(describe(a.combine(b, RegionOp::Diff)), "0,0,1,2 5,0,6,2 8,0,9,2 ");
    // An odd count, overlapping and out of order.
    EXPECT_EQ(describe(Region::fromRects({RECTL{0, 0, 3, 1}, RECTL{2, 0, 5, 1}, RECTL{4, 0, 6, 1}, RECTL{10, 0, 11, 1},
                                          RECTL{5, 0, 7, 1}})),
              "0,0,7,1 10,0,11,1 ");
    EXPECT_TRUE(Region::fromRects({}).empty());
}

TEST(Region, PolygonsFillByTheirRule) {
    // A square traced twice around: winding keeps it, alternate empties it.
    const std::vector<std::pair<double, double>> square{{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    const RECTL sheet{-10, -10, 100, 100};
    EXPECT_EQ(describe(*Region::fromPolygons({square, square}, true, sheet)), "0,0,4,4 ");
    EXPECT_TRUE(Region::fromPolygons({square, square}, false, sheet)->empty());
    // A huge figure is sampled only within the sheet's rows.
    EXPECT_EQ(Region::fromPolygons({{{0, 0}, {1e300, 0}, {0, 1e300}}}, false, sheet)->bounds().bottom, 100);
}

class DrawingFront : public gfxtest::DrawingJob {};

TEST_F(DrawingFront, MappingModesPlaceTheSameSquare) {
    // 10 mm at 72 dpi is 28.34645 points; y grows upward in the metric and
    // English modes, so the square is drawn from the origin upward.
    const struct {
        int mode;
        double ten;  // logical units in 10 mm
    } cases[] = {
        {hostgdi::MM_LOMETRIC, 100}, {hostgdi::MM_HIMETRIC, 1000}, {hostgdi::MM_LOENGLISH, 39.37007874},
        {hostgdi::MM_HIENGLISH, 393.7007874}, {hostgdi::MM_TWIPS, 566.929134},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        const std::string content = drawPage([&](hostgdi::PrinterDC& dc, SURFOBJ*) {
            hostgdi::DrawingContext context(dc);
            context.setMapMode(c.mode);
            context.setViewportOrg(100, 400);
            hostgdi::Pen none;
            none.style = hostgdi::PS_NULL;
            context.selectPen(none);
            context.rectangle(0, 0, c.ten, c.ten);
        });
        // GDI's corners from the logical top-left, which is the bottom-left
        // on the page: still one rectangle, of negative height, its size in
        // sixteenths of a device unit.
        EXPECT_NE(content.find("100.00000 320.00000 28.37500 28.37500 re"), std::string::npos) << content;
    }
}

TEST_F(DrawingFront, ArcsFollowTheArcDirection) {
    const struct {
        int direction;
        const char* firstCurveEnd;  // the curve from the right goes up or down
    } cases[] = {
        {hostgdi::AD_COUNTERCLOCKWISE, "100.00000 620.00000 c"},
        {hostgdi::AD_CLOCKWISE, "100.00000 420.00000 c"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.direction);
        const std::string content = drawPage([&](hostgdi::PrinterDC& dc, SURFOBJ*) {
            hostgdi::DrawingContext context(dc);
            context.setArcDirection(c.direction);
            // Circle of radius 100 about (100, 200), from the right to the left.
            context.pie(0, 100, 200, 300, {200, 200}, {0, 200});
        });
        EXPECT_NE(content.find("100.00000 520.00000 m\n200.00000 520.00000 l\n"), std::string::npos) << content;
        EXPECT_NE(content.find(c.firstCurveEnd), std::string::npos) << content;
        EXPECT_EQ(countLines(content, "h"), 1);
    }
}

TEST_F(DrawingFront, UnclippedShapesWithPenAndBrushAreOneCallClippedOnesTwo) {
    const std::string content = drawPage([&](hostgdi::PrinterDC& dc, SURFOBJ*) {
        hostgdi::DrawingContext context(dc);
        context.rectangle(10, 10, 50, 50);
        context.save();
        context.excludeClipRect(20, 20, 30, 30);
        context.rectangle(10, 10, 50, 50);
        EXPECT_TRUE(context.restore(-1));
        EXPECT_FALSE(context.restore(-1));
        context.rectangle(10, 10, 50, 50);
        EXPECT_EQ(context.failedCalls(), 0u);
    });
    // Stroke-and-fill without a clip; fill then stroke under the excluded rectangle.
    EXPECT_EQ(countLines(content, "B*"), 2) << content;
    EXPECT_EQ(countLines(content, "f*"), 1);
    EXPECT_EQ(countLines(content, "W* n"), 2);  // the fill's and the stroke's
}

// A wide pen's width and dash lengths are logical: both scale with the
// world to the device, along its x axis, as the pen's width always did.
TEST_F(DrawingFront, WidePenDashesScaleLikeTheirWidth) {
    using hostgdi::Matrix;
    const struct {
        const char* name;
        UINT style;
        std::vector<double> userStyle;
        double width;
        Matrix world;
        const char* expected;
    } cases[] = {
        {"dash of a width 2, world x 3", hostgdi::PS_GEOMETRIC | hostgdi::PS_DASH, {}, 2, Matrix{3, 0, 0, 3, 0, 0},
         "6.00000 w\n[ 18.00000 6.00000 ] 0 d\n"},
        {"user style, world x 2", hostgdi::PS_GEOMETRIC | hostgdi::PS_USERSTYLE, {5, 1.5}, 4, Matrix{2, 0, 0, 2, 0, 0},
         "8.00000 w\n[ 10.00000 3.00000 ] 0 d\n"},
        {"user style, a quarter turn", hostgdi::PS_GEOMETRIC | hostgdi::PS_USERSTYLE, {5, 1.5}, 4,
         Matrix{0, 2, -2, 0, 300, 0}, "8.00000 w\n[ 10.00000 3.00000 ] 0 d\n"},
        {"user style, x 2 and y 4", hostgdi::PS_GEOMETRIC | hostgdi::PS_USERSTYLE, {5, 1.5}, 4,
         Matrix{2, 0, 0, 4, 0, 0}, "8.00000 w\n[ 10.00000 3.00000 ] 0 d\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string content = drawPage([&](hostgdi::PrinterDC& dc, SURFOBJ*) {
            hostgdi::DrawingContext context(dc);
            ASSERT_TRUE(context.setWorldTransform(c.world));
            hostgdi::Pen pen;
            pen.style = c.style | hostgdi::PS_ENDCAP_FLAT;
            pen.width = c.width;
            pen.extended = true;
            pen.userStyle = c.userStyle;
            context.selectPen(pen);
            context.moveTo({10, 10});
            context.lineTo({60, 10});
            EXPECT_EQ(context.failedCalls(), 0u);
        });
        EXPECT_NE(content.find(c.expected), std::string::npos) << content;
    }
}

}  // namespace
