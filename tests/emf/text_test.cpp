// Text through the drawing front and the EMF player: alignment, the current
// position, spacing, escapement, mapping modes, simulated faces, the opaque
// and clipping rectangles, font substitution, and the text records with
// every size and count checked against the record.
#include "emf_builder.h"
#include "tests/gfxdriver/drawing_job.h"

#include "emf/emf_print.h"
#include "emf/play_limits.h"
#include "hostgdi/drawing_context.h"
#include "platform/files.h"

#include <cmath>
#include <sstream>

namespace {

using emftest::EmfBuilder;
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

// ---- EMF records ----------------------------------------------------------

std::vector<std::uint32_t> utf16Words(const std::u16string& text) {
    std::vector<std::uint32_t> words((text.size() + 1) / 2, 0);
    for (std::size_t k = 0; k < text.size(); ++k) words[k / 2] |= std::uint32_t(text[k]) << (16 * (k % 2));
    return words;
}

// EXTCREATEFONTINDIRECTW with the LOGFONTW alone (and `extra` words of the
// extended forms after it).
std::vector<std::uint32_t> fontRecord(std::uint32_t handle, const std::u16string& face, std::int32_t height,
                                      std::size_t extra = 0) {
    std::vector<std::uint32_t> w = {handle, std::uint32_t(height), 0, 0, 0, 400, 0, 0};
    std::u16string padded = face;
    padded.resize(32, u'\0');
    const auto faceWords = utf16Words(padded);
    w.insert(w.end(), faceWords.begin(), faceWords.end());
    w.resize(w.size() + extra, 0);
    return w;
}

// EXTTEXTOUTW at (x, y) with its string and, when given, its advances.
std::vector<std::uint32_t> textRecord(std::int32_t x, std::int32_t y, const std::u16string& text,
                                      const std::vector<std::uint32_t>& dx = {}, std::uint32_t options = 0) {
    const std::uint32_t stringAt = 76, dxAt = dx.empty() ? 0 : stringAt + 4 * std::uint32_t((text.size() + 1) / 2);
    std::vector<std::uint32_t> w = {0, 0, 0xFFFFFFFF, 0xFFFFFFFF, 1, EmfBuilder::f(1), EmfBuilder::f(1),
                                    std::uint32_t(x), std::uint32_t(y), std::uint32_t(text.size()), stringAt, options,
                                    0, 0, 0xFFFFFFFF, 0xFFFFFFFF, dxAt};
    const auto chars = utf16Words(text);
    w.insert(w.end(), chars.begin(), chars.end());
    w.insert(w.end(), dx.begin(), dx.end());
    return w;
}

class EmfText : public gfxtest::DrawingJob {
protected:
    // Plays records after a font of em 40 (reference pixels, 10 per mm) onto
    // the 720-point page, which the 100 by 80 mm frame fills (x 0.72, y 0.9 points a pixel).
    emf::PlayReport play(const std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>>& records,
                         std::string* content = nullptr) {
        EmfBuilder emf;
        auto add = [&](std::uint32_t type, const std::vector<std::uint32_t>& words) {
            std::vector<std::uint32_t> copy = words;
            emf.addWords(type, copy);
        };
        add(82, fontRecord(1, u"Liberation Sans", -40));
        add(37, {1});
        add(18, {1});  // transparent background
        for (const auto& [type, words] : records) add(type, words);
        std::string error;
        auto picture = emf::Picture::parse(emf.bytes(), error);
        EXPECT_TRUE(picture) << error;
        emf::PlayReport report;
        const std::string page = drawPage([&](hostgdi::PrinterDC& dc, SURFOBJ*) {
            DrawingContext context(dc);
            report = emf::play(*picture, context, emf::Destination{0, 0, 720, 720});
        });
        if (content) *content = page;
        return report;
    }
    // The page's text without its spaces, which pdftotext adds where glyphs stand apart.
    std::string shownText() {
        std::string text = testsupport::run("pdftotext " + testsupport::quote(pdf_) + " -").output;
        std::erase_if(text, [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
        return text;
    }
};

TEST_F(EmfText, TextRecordsDrawTheirStrings) {
    const std::vector<std::uint32_t> ansi = {0, 0, 0xFFFFFFFF, 0xFFFFFFFF, 1, EmfBuilder::f(1), EmfBuilder::f(1),
                                             100, 300, 4, 76, 0, 0, 0, 0xFFFFFFFF, 0xFFFFFFFF, 0,
                                             0xE9666163 /* "caf\xe9" */};
    std::vector<std::uint32_t> poly = {0, 0, 0xFFFFFFFF, 0xFFFFFFFF, 1, EmfBuilder::f(1), EmfBuilder::f(1), 2};
    // Two EMRTEXTs (40 bytes each) from byte 40; their strings from byte 120.
    for (std::uint32_t k = 0; k < 2; ++k) {
        const std::vector<std::uint32_t> t = {100, 400 + 60 * k, 3, 120 + 8 * k, 0, 0, 0, 0xFFFFFFFF, 0xFFFFFFFF, 0};
        poly.insert(poly.end(), t.begin(), t.end());
    }
    for (auto w : {utf16Words(u"One"), utf16Words(u"Two")}) poly.insert(poly.end(), w.begin(), w.end());
    // SMALLTEXTOUT: one byte a character without a rectangle (ETO_NO_RECT |
    // ETO_SMALL_CHARS), or UTF-16 after its rectangle.
    const std::vector<std::uint32_t> smallBytes = {100, 300, 5, 0x300, 1, EmfBuilder::f(1), EmfBuilder::f(1),
                                                   0x6C616D53 /* "Smal" */, 0x6C};
    std::vector<std::uint32_t> smallWide = {100, 300, 4, 0, 1, EmfBuilder::f(1), EmfBuilder::f(1), 0, 0, 0xFFFFFFFF,
                                            0xFFFFFFFF};
    for (auto w : utf16Words(u"Wide")) smallWide.push_back(w);
    // An opaque rectangle spanning nearly the whole coordinate range: its
    // size must not overflow on the way to the driver.
    std::vector<std::uint32_t> vast = textRecord(100, 300, u"Vast", {}, hostgdi::ETO_OPAQUE);
    vast[12] = vast[13] = 0x90000000u;
    vast[14] = vast[15] = 0x70000000u;
    const struct {
        const char* name;
        std::uint32_t type;
        std::vector<std::uint32_t> record;
        const char* shown;
    } cases[] = {
        {"EXTTEXTOUTW", 84, textRecord(100, 300, u"Wide text"), "Widetext"},
        {"EXTTEXTOUTW with advances", 84, textRecord(100, 300, u"Spaced", {30, 30, 30, 30, 30, 30}), "Spaced"},
        {"EXTTEXTOUTA in the ANSI code page", 83, ansi, "café"},
        {"POLYTEXTOUTW", 97, poly, "OneTwo"},
        {"EXTTEXTOUTW opaquing a vast rectangle", 84, vast, "Vast"},
        {"SMALLTEXTOUT of bytes", 108, smallBytes, "Small"},
        {"SMALLTEXTOUT of UTF-16 after its rectangle", 108, smallWide, "Wide"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const emf::PlayReport report = play({{24, {0x0000FF}}, {c.type, c.record}});
        EXPECT_EQ(report.malformed + report.skippedTotal() + report.failedDriverCalls, 0u);
        EXPECT_NE(shownText().find(c.shown), std::string::npos) << shownText();
    }
}

TEST_F(EmfText, GlyphIndexStringsAndExtendedFontRecords) {
    // Liberation Sans glyphs of "Hi": 43 and 76.
    std::string content;
    const emf::PlayReport report =
        play({{82, fontRecord(2, u"Liberation Sans", -40, 60)}, {37, {2}},
              {84, textRecord(100, 300, std::u16string{43, 76}, {}, hostgdi::ETO_GLYPH_INDEX)}},
             &content);
    EXPECT_EQ(report.malformed + report.failedDriverCalls, 0u);
    EXPECT_NE(shownText().find("Hi"), std::string::npos) << shownText() << content;
}

// Past the process's limit on distinct fonts, text is shown in the plain
// default font and each such record is counted; fonts already loaded still
// serve their records uncounted.
TEST_F(EmfText, TextPastTheFontLimitIsShownPlainAndCounted) {
    using Records = std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>>;
    const auto face = [](std::size_t k) { return u"Velmo Face " + platform::fromUtf8(std::to_string(k)); };
    const auto text = [](Records& records, const std::u16string& face, const std::u16string& shown) {
        records.push_back({82, fontRecord(2, face, -40)});
        records.push_back({37, {2}});
        records.push_back({84, textRecord(100, 300, shown)});
    };
    // Enough faces to fill the process's store, whatever it held before.
    Records filling;
    for (std::size_t k = 0; k < hostgdi::kMostFonts; ++k) text(filling, face(k), u"x");
    const emf::PlayReport first = play(filling);
    EXPECT_EQ(first.malformed + first.failedDriverCalls, 0u);
    // Five more faces, then the first face again.
    Records more;
    for (std::size_t k = 0; k < 5; ++k) text(more, face(hostgdi::kMostFonts + k), u"x");
    text(more, face(0), u"Last");
    const emf::PlayReport report = play(more);
    EXPECT_EQ(report.malformed + report.failedDriverCalls, 0u);
    ASSERT_EQ(report.pastLimit.count(emf::kFontsLimit), 1u);
    EXPECT_EQ(report.pastLimit.at(emf::kFontsLimit), 5u);
    EXPECT_NE(shownText().find("Last"), std::string::npos) << shownText();
}

TEST_F(EmfText, RecordsTooShortForWhatTheySayAreSkippedNeverRead) {
    auto withWord = [](std::vector<std::uint32_t> w, std::size_t index, std::uint32_t value) {
        w[index] = value;
        return w;
    };
    const auto good = textRecord(100, 300, u"Hi", {30, 30});
    const struct {
        const char* name;
        std::uint32_t type;
        std::vector<std::uint32_t> record;
    } cases[] = {
        {"character count past the record", 84, withWord(good, 9, 0x40000000)},
        {"string offset past the record", 84, withWord(good, 10, 0x7FFFFFF0)},
        {"advances past the record", 84, withWord(good, 16, 0x7FFFFFF0)},
        {"ETO_PDY doubles the advances past the record", 84, withWord(good, 11, hostgdi::ETO_PDY)},
        {"cut inside its text structure", 84, std::vector<std::uint32_t>(good.begin(), good.begin() + 10)},
        {"font record without its whole LOGFONTW", 82, std::vector<std::uint32_t>(8, 0)},
        {"POLYTEXTOUTW counting more strings than it holds", 97,
         {0, 0, 0, 0, 1, EmfBuilder::f(1), EmfBuilder::f(1), 0x10000000}},
        {"SETTEXTJUSTIFICATION without its count", 120, {5}},
        {"SMALLTEXTOUT counting more bytes than it holds", 108,
         {100, 300, 0x40000000, 0x300, 1, EmfBuilder::f(1), EmfBuilder::f(1), 0x6C616D53}},
        {"SMALLTEXTOUT cut inside its rectangle", 108, {100, 300, 2, 0, 1, EmfBuilder::f(1), EmfBuilder::f(1), 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const emf::PlayReport report = play({{c.type, c.record}});
        EXPECT_EQ(report.malformed, 1u);
    }
}

}  // namespace

namespace {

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
