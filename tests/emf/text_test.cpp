// The text records through the EMF player, with every size and count
// checked against the record.
#include "emf_builder.h"
#include "tests/gfxdriver/drawing_job.h"

#include "emf/emf_print.h"
#include "emf/play_limits.h"
#include "hostgdi/front/drawing_context.h"
#include "platform/files.h"

#include <cctype>

namespace {

using emftest::EmfBuilder;
using hostgdi::DrawingContext;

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
