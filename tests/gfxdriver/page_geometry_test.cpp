/*
 * Checks how a print request's paper fields, orientation, resolution and user margin become a
 * sheet, and how device dots on that sheet turn into points. Sizes and margins are in tenths of a
 * millimetre, so 254 of them make an inch. A parameterised table passes each request to
 * pageGeometry and compares the sheet, margin, resolution and printable area; two plain tests then
 * cover the point conversions. No case changes state that another one reads.
 */
#include "gfxdriver/page_geometry.h"

#include "platform/devmode.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>

using namespace korvipdf;  // the driver's internals under test

namespace {

constexpr DWORD kPaper = DM_PAPERSIZE | DM_ORIENTATION;
constexpr DWORD kCustom = DM_PAPERSIZE | DM_ORIENTATION | DM_PAPERWIDTH | DM_PAPERLENGTH;

struct GeometryCase {
    const char* name;
    // The request names the paper length before the width, while the expected values start with
    // the width. Landscape swaps a custom size too: 1500 wide and 1000 long comes out as 1000 by
    // 1500.
    PaperRequest request;
    int width, height, margin, resolution;
    // Printable dots are (size - 2 * margin) * resolution / 254, cut towards zero: A4 at 600 dpi
    // gives (2100 - 126) * 600 / 254 = 4662.99, so 4662. A sheet of 0 by 0 gives -297.6, so -297:
    // the result is not clamped at zero.
    LONG dotsWide, dotsHigh;
};

// request: fields, orientation, paperSize, paperLength, paperWidth, printQuality, scale, pageMargin
const GeometryCase kCases[] = {
    {"A4 portrait 600 dpi", {kPaper, 1, 9, 0, 0, 600, 100, 63}, 2100, 2970, 63, 600, 4662, 6718},
    {"A4 landscape 600 dpi", {kPaper, 2, 9, 0, 0, 600, 100, 63}, 2970, 2100, 63, 600, 6718, 4662},
    {"Letter at 300 dpi", {kPaper, 1, 1, 0, 0, 300, 100, 63}, 2159, 2794, 63, 300, 2401, 3151},
    {"standard paper ignores the user margin", {kPaper, 1, 9, 0, 0, 600, 100, 150}, 2100, 2970, 63, 600, 4662, 6718},
    {"size 0 takes width, length and margin", {kCustom, 1, 0, 2000, 1000, 600, 100, 50}, 1000, 2000, 50, 600, 2125, 4488},
    {"size 256 in landscape", {kCustom, 2, 256, 1000, 1500, 600, 100, 100}, 1000, 1500, 100, 600, 1889, 3070},
    {"size 0 without a size keeps the table's user row", {kPaper, 1, 0, 0, 0, 600, 100, 63}, 2100, 2970, 63, 600, 4662, 6718},
    {"unknown paper id gives no sheet", {kPaper, 1, 99, 0, 0, 600, 100, 63}, 0, 0, 63, 600, -297, -297},
    {"explicit size without DM_PAPERSIZE", {DM_PAPERWIDTH | DM_PAPERLENGTH, 1, 9, 1200, 800, 600, 100, 63}, 800, 1200, 63, 600, 1592, 2537},
    {"orientation ignored without its field", {DM_PAPERSIZE, 2, 9, 0, 0, 600, 100, 63}, 2100, 2970, 63, 600, 4662, 6718},
    {"a zero resolution falls back to 600 dpi", {kPaper, 1, 9, 0, 0, 0, 100, 63}, 2100, 2970, 63, 600, 4662, 6718},
};

// GoogleTest finds this overload by argument-dependent lookup and prints the name instead of the
// struct's raw bytes.
void PrintTo(const GeometryCase& c, std::ostream* os) { *os << c.name; }

class PageGeometryCases : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(PageGeometryCases, SheetMarginAndPrintableArea) {
    const GeometryCase& c = GetParam();
    const PageGeometry g = pageGeometry(c.request);
    EXPECT_EQ(g.width, c.width);
    EXPECT_EQ(g.height, c.height);
    EXPECT_EQ(g.margin, c.margin);
    EXPECT_EQ(g.resolution, c.resolution);
    EXPECT_EQ(g.printableWidthDots(), c.dotsWide);
    EXPECT_EQ(g.printableHeightDots(), c.dotsHigh);
}

INSTANTIATE_TEST_SUITE_P(Papers, PageGeometryCases, ::testing::ValuesIn(kCases),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             // GoogleTest takes only letters, digits and underscores here, and the
                             // names must stay distinct after the replacement: "A4 portrait 600
                             // dpi" becomes A4_portrait_600_dpi.
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

TEST(PageGeometry, DeviceUnitsBecomePointsFromTheSheetCorner) {
    const PageGeometry g = pageGeometry({kPaper, 1, 9, 0, 0, 600, 100, 63});
    const double margin = 63.0 / 254.0 * 72.0;  // 17.858... points
    EXPECT_NEAR(g.toPoints(0), margin, 1e-9);
    EXPECT_NEAR(g.toPoints(600), 72.0 + margin, 1e-9);
    EXPECT_NEAR(g.toPoints(-300), -36.0 + margin, 1e-9);
    // A length has no starting point, so the margin that toPoints adds is left out here.
    EXPECT_NEAR(g.lengthToPoints(300), 36.0, 1e-12);
    EXPECT_NEAR(g.lengthToPoints(0), 0.0, 1e-12);
}

TEST(PageGeometry, SheetInPoints) {
    const struct {
        PaperRequest request;
        double width, height;
    } cases[] = {
        {{kPaper, 1, 9, 0, 0, 600, 100, 63}, 595.27559, 841.88976},
        {{kPaper, 2, 9, 0, 0, 600, 100, 63}, 841.88976, 595.27559},
        {{kCustom, 1, 0, 2000, 1000, 600, 100, 63}, 283.46456, 566.92913},
    };
    for (const auto& c : cases) {
        const PageGeometry g = pageGeometry(c.request);
        // The engine writes five decimals, truncated.
        EXPECT_NEAR(g.widthPoints(), c.width, 1e-5);
        // Together with the tolerance this pins the expected number as the exact value cut off:
        // 2100 / 254 * 72 = 595.275590..., not below 595.27559.
        EXPECT_GE(g.widthPoints(), c.width);
        EXPECT_NEAR(g.heightPoints(), c.height, 1e-5);
        EXPECT_GE(g.heightPoints(), c.height);
    }
}

}  // namespace
