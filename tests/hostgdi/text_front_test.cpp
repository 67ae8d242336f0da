// Text through the drawing front: alignment, the current position,
// spacing, escapement, mapping modes, simulated faces, the opaque and
// clipping rectangles, font substitution and vertical faces.
#include "tests/gfxdriver/drawing_job.h"

#include "hostgdi/front/drawing_context.h"
#include "tests/gfxdriver/font_files.h"
#include "tests/support/raster.h"

#include <fontconfig/fontconfig.h>

#include <cmath>
#include <sstream>

namespace {

using hostgdi::DrawingContext;
using hostgdi::PointD;

LOGFONTW logFont(const std::u16string& face, LONG height, LONG weight = 400, bool italic = false, LONG escapement = 0) {
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfItalic = italic ? 1 : 0;
    lf.lfEscapement = escapement;
    for (std::size_t k = 0; k < face.size() && k < 31; ++k) lf.lfFaceName[k] = face[k];
    return lf;
}

// Liberation Sans of an em height and an average character width (its
// average is 1187 of 2048 units).
LOGFONTW widened(LONG height, LONG width) {
    LOGFONTW lf = logFont(u"Liberation Sans", height);
    lf.lfWidth = width;
    return lf;
}

// The six numbers of each run's "cm" (the glyph matrix and the first glyph's origin).
std::vector<std::vector<double>> runMatrices(const std::string& content) {
    std::vector<std::vector<double>> out;
    std::istringstream in(content);
    for (std::string line; std::getline(in, line);) {
        if (line.size() < 3 || line.compare(line.size() - 3, 3, " cm") != 0) continue;
        std::istringstream numbers(line);
        std::vector<double> m(6);
        for (double& v : m) numbers >> v;
        out.push_back(m);
    }
    return out;
}

// Liberation Sans at a 100-unit em on the 72 dpi test sheet: "Hi" is
// (1479 + 455) / 2048 em wide, its ascent 1854 and its descent 434.
constexpr double kHiWidth = (1479.0 + 455.0) / 2048 * 100;
constexpr double kAscent = 1854.0 / 2048 * 100, kDescent = 434.0 / 2048 * 100;

class TextFront : public gfxtest::DrawingJob {
protected:
    std::string draw(const std::function<void(DrawingContext&)>& body) {
        return drawPage([&](hostgdi::PrinterDC& dc, SURFOBJ*) {
            DrawingContext context(dc);
            context.setBkMode(hostgdi::TRANSPARENT);
            context.selectFont(logFont(u"Liberation Sans", -100));
            body(context);
            EXPECT_EQ(context.failedCalls(), 0u);
        });
    }
};

// A face whose licence forbids embedding, in an archive file: FreeType's
// outlines of its glyphs are filled where the face's text would show, and
// neither a font nor text is left. The same glyphs of the same file, as text
// of a face that may be embedded, cover the same pixels.
TEST_F(TextFront, FaceThatMayNotBeEmbeddedIsItsGlyphsOutlinesInAnArchiveFile) {
    using namespace hostgdi;
    testsupport::ScratchDir fonts;
    const std::string restricted = fonts.file("restricted.ttf");
    const fonttest::Bytes liberation = fonttest::systemFontFile(u"Liberation Sans");
    ASSERT_FALSE(liberation.empty());
    const fonttest::Bytes licensed = fonttest::withLicence(liberation, 0x0002, u"Velmo Restricted");
    testsupport::writeFile(restricted, std::string(licensed.begin(), licensed.end()));
    ASSERT_TRUE(FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(restricted.c_str())));
    const auto page = [&](const std::u16string& face) {
        velmocommon::DriverDevmode dm = gfxtest::pointDevmode();
        dm.settings.pdfaConformance = 2;
        const std::string content = drawPage(
            [&](hostgdi::PrinterDC& dc, SURFOBJ*) {
                DrawingContext context(dc);
                context.setBkMode(hostgdi::TRANSPARENT);
                context.selectFont(logFont(face, -100));
                context.extTextOut({100, 300}, 0, nullptr, u"Hag", {});
                EXPECT_EQ(context.failedCalls(), 0u);
            },
            dm);
        return std::make_pair(content, renderPage());
    };
    const auto [asText, text] = page(u"Liberation Sans");
    EXPECT_NE(testsupport::run("pdftotext " + testsupport::quote(pdf_) + " -").output.find("Hag"), std::string::npos);
    const auto [asOutlines, outlines] = page(u"Velmo Restricted");
    ASSERT_NE(asText.find("BT"), std::string::npos);
    EXPECT_EQ(asOutlines.find("BT"), std::string::npos) << asOutlines;
    EXPECT_EQ(testsupport::run("pdffonts " + testsupport::quote(pdf_)).output.find("Velmo"), std::string::npos);
    // Dark pixels and their bounds: anti-aliasing of a fill and of a glyph differ at the edges only.
    const auto ink = [](const testsupport::Raster& r) {
        int count = 0, left = r.width, right = -1;
        for (int y = 0; y < r.height; ++y)
            for (int x = 0; x < r.width; ++x)
                if ((r.at(x, y) & 0xFF) < 128) ++count, left = std::min(left, x), right = std::max(right, x);
        return std::make_tuple(count, left, right);
    };
    const auto [textInk, textLeft, textRight] = ink(text);
    const auto [outlineInk, outlineLeft, outlineRight] = ink(outlines);
    ASSERT_GT(textInk, 500);
    EXPECT_NEAR(outlineInk, textInk, textInk * 0.03);
    EXPECT_NEAR(outlineLeft, textLeft, 1);
    EXPECT_NEAR(outlineRight, textRight, 1);
    EXPECT_EQ(testsupport::run("pdftotext " + testsupport::quote(pdf_) + " -").output.find("Hag"), std::string::npos);
}

TEST_F(TextFront, AlignmentMovesTheRunAroundItsReferencePoint) {
    using namespace hostgdi;
    const struct {
        const char* name;
        UINT align;
        double x, y;  // the first glyph's origin in page points (y up)
    } cases[] = {
        {"left top", TA_LEFT | TA_TOP, 300, 420 - kAscent},
        {"left baseline", TA_LEFT | TA_BASELINE, 300, 420},
        {"left bottom", TA_LEFT | TA_BOTTOM, 300, 420 + kDescent},
        {"centre baseline", TA_CENTER | TA_BASELINE, 300 - kHiWidth / 2, 420},
        {"right baseline", TA_RIGHT | TA_BASELINE, 300 - kHiWidth, 420},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto runs = runMatrices(draw([&](DrawingContext& dc) {
            dc.setTextAlign(c.align);
            dc.extTextOut({300, 300}, 0, nullptr, u"Hi", {});
        }));
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_NEAR(runs[0][4], c.x, 1.0);
        EXPECT_NEAR(runs[0][5], c.y, 1.0);
    }
}

// Under a mirrored layout the reference point and the side the alignment
// reaches to are mirrored; the glyphs are not (their matrix keeps a positive
// x scale). The sheet is 720 device units wide, so x = 300 lands at 419.
TEST_F(TextFront, MirroredLayoutMirrorsTheRunsPlaceNotItsGlyphs) {
    using namespace hostgdi;
    const double mirroredX = 720 - 1 - 300;
    const struct {
        const char* name;
        UINT align;
        double x;  // the first glyph's origin in page points
    } cases[] = {
        {"left", TA_LEFT | TA_BASELINE, mirroredX - kHiWidth},
        {"centre", TA_CENTER | TA_BASELINE, mirroredX - kHiWidth / 2},
        {"right", TA_RIGHT | TA_BASELINE, mirroredX},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto runs = runMatrices(draw([&](DrawingContext& dc) {
            dc.setLayout(LAYOUT_RTL);
            dc.setTextAlign(c.align);
            dc.extTextOut({300, 300}, 0, nullptr, u"Hi", {});
        }));
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_GT(runs[0][0], 0) << "the glyphs are mirrored";
        EXPECT_NEAR(runs[0][4], c.x, 1.0);
        EXPECT_NEAR(runs[0][5], 420, 1.0);
    }
}

TEST_F(TextFront, CurrentPositionSpacingAndJustificationMoveTheNextGlyphs) {
    using namespace hostgdi;
    const struct {
        const char* name;
        std::function<void(DrawingContext&)> body;
        double secondX;  // where the second run starts
    } cases[] = {
        {"update-current-position continues where the last run ended",
         [](DrawingContext& dc) {
             dc.setTextAlign(TA_UPDATECP);
             dc.moveTo({100, 300});
             dc.extTextOut({0, 0}, 0, nullptr, u"Hi", {});
             dc.extTextOut({0, 0}, 0, nullptr, u"Hi", {});
         },
         100 + kHiWidth},
        {"right-aligned runs go leftward from the current position",
         [](DrawingContext& dc) {
             dc.setTextAlign(TA_UPDATECP | TA_RIGHT);
             dc.moveTo({400, 300});
             dc.extTextOut({0, 0}, 0, nullptr, u"Hi", {});
             dc.extTextOut({0, 0}, 0, nullptr, u"Hi", {});
         },
         400 - 2 * kHiWidth},
        {"character spacing widens every glyph",
         [](DrawingContext& dc) {
             dc.setTextCharacterExtra(10);
             dc.setTextAlign(TA_RIGHT);
             dc.extTextOut({400, 300}, 0, nullptr, u"Hi", {});
             dc.extTextOut({400, 300}, 0, nullptr, u"Hi", {});
         },
         400 - kHiWidth - 20},
        {"the caller's advances place the glyphs",
         [](DrawingContext& dc) {
             dc.setTextAlign(TA_RIGHT);
             dc.extTextOut({400, 300}, 0, nullptr, u"Hi", {{70, 0}, {30, 0}});
             dc.extTextOut({400, 300}, 0, nullptr, u"Hi", {{70, 0}, {30, 0}});
         },
         300},
        {"justification spreads its extra over the breaks of one string",
         [](DrawingContext& dc) {
             dc.setTextAlign(TA_RIGHT);
             dc.setTextJustification(40, 1);
             dc.extTextOut({400, 300}, 0, nullptr, u"H i", {});
             dc.extTextOut({400, 300}, 0, nullptr, u"H i", {});  // spent: no extra
         },
         400 - kHiWidth - 569.0 / 2048 * 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto runs = runMatrices(draw(c.body));
        ASSERT_EQ(runs.size(), 2u);
        EXPECT_NEAR(runs[1][4], c.secondX, 1.0);
    }
}

TEST_F(TextFront, EscapementMappingModeAndSimulatedFacesShapeTheGlyphMatrix) {
    using namespace hostgdi;
    const struct {
        const char* name;
        LOGFONTW font;
        int mapMode;
        const char* expected;  // a line of the run
    } cases[] = {
        {"upright", logFont(u"Liberation Sans", -100), MM_TEXT, "100.00000 0 0 100.00000 "},
        {"a quarter turn counter-clockwise", logFont(u"Liberation Sans", -100, 400, false, 900), MM_TEXT,
         "0 100.00000 -100.00000 0 "},
        {"upright where y grows upward", logFont(u"Liberation Sans", -1000), MM_LOMETRIC,
         "283.4645"},
        {"a cell height is ascent plus descent", logFont(u"Liberation Sans", 2288), MM_TEXT,
         "2048.00000 0 0 2048.00000 "},
        {"a width is the average character's: twice it doubles the glyphs' width", widened(-100, 115), MM_TEXT,
         "198.416"},
        {"bold the face lacks is simulated", logFont(u"DejaVu Math TeX Gyre", -100, 700), MM_TEXT, "2 Tr"},
        {"italic the face lacks is simulated", logFont(u"DejaVu Math TeX Gyre", -100, 400, true), MM_TEXT,
         "1.00000 0 0.2679"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string content = draw([&](DrawingContext& dc) {
            dc.setMapMode(c.mapMode);
            dc.selectFont(c.font);
            dc.extTextOut({10, c.mapMode == MM_TEXT ? 300.0 : -1000.0}, 0, nullptr, u"Hi", {});
        });
        EXPECT_NE(content.find(c.expected), std::string::npos) << content;
    }
}

TEST_F(TextFront, OpaqueAndClippingRectangles) {
    using namespace hostgdi;
    const RECTL box{50, 200, 250, 320};
    const struct {
        const char* name;
        int bkMode;
        UINT options;
        const char* expected;  // before the run
    } cases[] = {
        {"ETO_OPAQUE fills the rectangle in the background colour", TRANSPARENT, ETO_OPAQUE,
         "50.00000 520.00000 200.00000 -120.00000 re\n0 1.00000 0 rg\nf\n"},
        {"ETO_CLIPPED clips to it", TRANSPARENT, ETO_CLIPPED, "50.00000 520.00000 200.00000 -120.00000 re\nW* n\n"},
        {"an opaque background fills the text's box", OPAQUE, 0, "0 1.00000 0 rg\nf\n"},
        {"a transparent background fills nothing", TRANSPARENT, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string content = draw([&](DrawingContext& dc) {
            dc.setBkMode(c.bkMode);
            dc.setBkColor(0x00FF00);
            dc.extTextOut({60, 300}, c.options, &box, u"Hi", {});
        });
        const std::size_t run = content.find("BT\n");
        ASSERT_NE(run, std::string::npos) << content;
        if (c.expected)
            EXPECT_LT(content.find(c.expected), run) << content;
        else
            EXPECT_EQ(content.find(" re\n"), std::string::npos) << content;
    }
}

TEST_F(TextFront, MissingFaceIsReplacedAndKeepsItsNameForTheEmbeddingLists) {
    draw([&](DrawingContext& dc) {
        dc.selectFont(logFont(u"Arial", -100));  // on the default no-embed list; Liberation Sans stands in
        dc.extTextOut({10, 300}, 0, nullptr, u"Arial", {});
        dc.selectFont(logFont(u"No Such Face Anywhere", -100));
        dc.extTextOut({10, 500}, 0, nullptr, u"Other", {});
    });
    const std::string fonts = testsupport::run("pdffonts " + testsupport::quote(pdf_)).output;
    std::istringstream in(fonts);
    std::vector<std::string> rows;
    for (std::string row; std::getline(in, row);) rows.push_back(row);
    ASSERT_EQ(rows.size(), 4u) << fonts;
    EXPECT_NE(rows[2].find(" no "), std::string::npos) << fonts;   // Arial: not embedded
    EXPECT_NE(rows[3].find(" yes "), std::string::npos) << fonts;  // an unlisted face: embedded
    const std::string text = testsupport::run("pdftotext " + testsupport::quote(pdf_) + " -").output;
    EXPECT_NE(text.find("Arial"), std::string::npos);
    EXPECT_NE(text.find("Other"), std::string::npos);
}


// The glyph codes of each run ("<...>" of a two-byte font), in order.
std::vector<std::string> runCodes(const std::string& content) {
    std::vector<std::string> out;
    for (std::size_t at = 0; (at = content.find("] TJ", at)) != std::string::npos; ++at) {
        const std::size_t open = content.rfind('[', at);
        out.push_back(content.substr(open, at - open));
    }
    return out;
}

TEST_F(TextFront, VerticalFaceTakesTheVerticalFormsOfItsFontForNonLatinText) {
    // Noto Sans CJK: one face of a collection, CFF outlines, vertical forms by
    // its 'vert' feature (the ideographic comma and full stop among them).
    std::string content = draw([&](DrawingContext& dc) {
        for (const char16_t* face : {u"Noto Sans CJK JP", u"@Noto Sans CJK JP"}) {
            LOGFONTW lf = logFont(face, -100);
            lf.lfCharSet = 128;
            dc.selectFont(lf);
            dc.extTextOut({100, 300}, 0, nullptr, u"\u65e5\u3001\u3002", {});
        }
    });
    const auto codes = runCodes(content);
    ASSERT_EQ(codes.size(), 2u) << content;
    EXPECT_NE(codes[0], codes[1]) << content;
    // The ideograph has no vertical form: both runs begin with the same glyph.
    EXPECT_EQ(codes[0].substr(0, 6), codes[1].substr(0, 6)) << codes[0] << " " << codes[1];
    const std::string text = testsupport::run("pdftotext " + testsupport::quote(pdf_) + " -").output;
    EXPECT_NE(text.find("\xe3\x80\x81"), std::string::npos) << text;  // U+3001 comes back from either form
}

}  // namespace
