// DrvTextOut: the font the engine is asked for, the embed decision, the
// codes and glyphs of each run, the opaque rectangle, glyph-index strings,
// and damaged font files, which make the call answer FALSE and are never read
// past their ends.
#include "drawing_job.h"
#include "font_files.h"

#include "gfxdriver/font_tables.h"
#include "gfxdriver/text_out.h"
#include "hostgdi/services/text_objects.h"

#include <ft2build.h>
#include FT_FREETYPE_H

using velmocommon::BuildDefaultDevmode;
using velmocommon::DriverDevmode;
using velmocommon::DriverSettings;
using velmocommon::PoolEntry;
using velmocommon::setPoolList;

using namespace korvipdf;  // the driver's internals under test

namespace {

using fonttest::Bytes;
using gfxtest::DrawingJob;
using hostgdi::FontFacts;
using hostgdi::HostBrush;
using hostgdi::HostFont;
using hostgdi::HostString;

// The file is loaded on first use and kept for the whole run, so references and pointers into it
// stay valid across tests.
const Bytes& liberationSans() {
    static const Bytes file = fonttest::systemFontFile(u"Liberation Sans");
    return file;
}

// Facts of Liberation Sans under the family name an application asked for.
FontFacts factsFor(const std::u16string& family, BYTE charSet = 0) {
    FontFacts f;
    f.familyName = f.faceName = family;
    f.charSet = charSet;
    f.pitchAndFamily = 0x22;
    f.unitsPerEm = 2048;
    f.winAscender = 1854;
    f.winDescender = 434;
    f.averageWidth = 1176;
    return f;
}

// A font of a 100-point em on the 72 dpi test sheet.
std::unique_ptr<HostFont> fontOf(const Bytes& file, const FontFacts& facts, FLONG simulations = 0) {
    // Scales font units to device units: 2048 units times 100 / 2048 give a 100-unit em. The font
    // receives its own copy of the file, so the caller's bytes may go away.
    const float s = 100.0f / facts.unitsPerEm;
    return std::make_unique<HostFont>(std::make_shared<const Bytes>(file), 1, facts, simulations,
                                      XFORML{s, 0, 0, s, 0, 0});
}

// The string's glyphs 60 points apart along y = 300 from x = 50.
std::unique_ptr<HostString> stringOf(const std::u16string& text, bool glyphIndices = false, bool expose = true) {
    std::vector<POINTL> at;
    for (std::size_t k = 0; k < text.size(); ++k) at.push_back(POINTL{LONG(50 + 60 * k), 300});
    return std::make_unique<HostString>(text, std::vector<HGLYPH>{}, at, glyphIndices, expose);
}

struct Solid : HostBrush {
    explicit Solid(ULONG colour) { bo.iSolidColor = colour; }
};

// A null opaque rectangle means that only glyphs are drawn. Both brushes live until the call
// returns, which is as long as the driver is given them.
BOOL textOut(SURFOBJ* so, HostString& s, HostFont& f, RECTL* opaque = nullptr, ULONG colour = 0,
             ULONG opaqueColour = 0xFFFFFF) {
    Solid fore(colour), back(opaqueColour);
    POINTL origin{0, 0};
    return DrvTextOut(so, &s.so, &f.fo, nullptr, nullptr, opaque, &fore.bo, &back.bo, &origin, 0x0D0D);
}

std::string pdffonts(const std::string& pdf) { return testsupport::run("pdffonts " + testsupport::quote(pdf)).output; }
std::string pdftext(const std::string& pdf) {
    // The final "-" sends the text to standard output, where run picks it up.
    return testsupport::run("pdftotext -layout " + testsupport::quote(pdf) + " -").output;
}

class TextCalls : public DrawingJob {
protected:
    void SetUp() override {
        DrawingJob::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so a machine without the font
        // reports one clear cause instead of failures on empty tables.
        ASSERT_FALSE(liberationSans().empty()) << "no Liberation Sans on this machine";
    }
};

TEST_F(TextCalls, CodingAndEmbeddingFollowTheTextAndTheLists) {
    const struct {
        const char* name;
        // The family steers the embed decision, while the text steers the coding. Capital omega
        // has no single-byte code, so its run turns to two-byte hexadecimal codes and is embedded
        // although Arial is on the no-embed list.
        std::u16string family;
        std::u16string text;
        const char* inContent;  // the run as the page shows it
        const char* encoding;   // in pdffonts' listing
        const char* embedded;
    } cases[] = {
        // Arial is on the default no-embed list: Latin text stays single-byte and is not embedded.
        {"Latin text in Arial", u"Arial", u"Hello", "[(H", "WinAnsi", "no"},
        {"the euro sign is single-byte 0x80", u"Arial", u"1\u20AC", "(\x80)] TJ", "WinAnsi", "no"},
        {"capital omega forces two bytes and embedding", u"Arial", u"\u03A9", "[<", "Identity-H", "yes"},
        {"a face on no list is embedded by default", u"Liberation Sans", u"Hello", "[(H", "WinAnsi", "yes"},
        {"a vertical face writing Latin text is its horizontal self", u"@Arial", u"Hello", "[(H", "WinAnsi",
         "no"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string content = drawPage([&](hostgdi::PrinterDC&, SURFOBJ* so) {
            auto font = fontOf(liberationSans(), factsFor(c.family));
            auto text = stringOf(c.text);
            EXPECT_TRUE(textOut(so, *text, *font));
        });
        EXPECT_NE(content.find(c.inContent), std::string::npos) << content;
        // No vertical text matrix for the horizontal face.
        EXPECT_EQ(content.find("0 1.00000 -1.00000 0"), std::string::npos) << content;
        const std::string fonts = pdffonts(pdf_);
        std::string row;
        // The listing is searched by the name held in the font file, because the PDF font keeps
        // that name even when the application asked for Arial.
        for (std::istringstream in(fonts); std::getline(in, row);)
            if (row.find("LiberationSans") != std::string::npos) break;
        EXPECT_NE(row.find(c.encoding), std::string::npos) << fonts;
        EXPECT_NE(row.find(c.embedded == std::string("yes") ? " yes " : " no "), std::string::npos) << fonts;
    }
}

// A face whose licence forbids embedding cannot be in an archive file: its
// glyphs are filled as the outlines the graphics engine gives, in the text's
// colour, and no font is written. Elsewhere the face is text as before.
TEST_F(TextCalls, FaceThatMayNotBeEmbeddedIsFilledAsOutlinesInAnArchiveFile) {
    const struct {
        const char* name;
        std::uint16_t fsType;
        std::uint8_t level;
        bool outlines;
    } cases[] = {
        {"restricted, PDF/A-1b", 0x0002, 1, true},
        {"bitmap embedding only, PDF/A-3b", 0x0200, 3, true},
        {"restricted but editable: the looser permission holds", 0x000A, 2, false},
        {"installable, PDF/A-2b", 0x0000, 2, false},
        {"restricted, plain PDF", 0x0002, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DriverDevmode dm = gfxtest::pointDevmode();
        dm.settings.pdfaConformance = c.level;
        const std::string content = drawPage(
            [&](hostgdi::PrinterDC&, SURFOBJ* so) {
                auto font = fontOf(fonttest::withLicence(liberationSans(), c.fsType), factsFor(u"Liberation Sans"));
                // Every glyph's outline: a square of 10 device units above its origin.
                font->outline = [](HGLYPH, hostgdi::HostPath& path) {
                    path.moveTo({0, -160});
                    path.lineTo({160, -160});
                    path.lineTo({160, 0});
                    path.lineTo({0, 0});
                    path.closeFigure();
                    return true;
                };
                auto text = stringOf(u"Hi");
                EXPECT_TRUE(textOut(so, *text, *font, nullptr, 0x0000FF));
            },
            dm);
        EXPECT_EQ(content.find("BT") == std::string::npos, c.outlines) << content;
        if (!c.outlines) continue;
        // The two glyphs at x = 50 and 110 on the baseline y = 300, ten units high (of the 720-point sheet).
        EXPECT_NE(content.find("50.00000 430.00000 10.00000 -10.00000 re\nh\n110.00000 430.00000 10.00000 -10.00000 "
                               "re\nh\n1.00000 0 0 rg\nf\n"),
                  std::string::npos)
            << content;
        EXPECT_EQ(pdffonts(pdf_).find("LiberationSans"), std::string::npos) << pdffonts(pdf_);
    }
}

// A glyph the graphics engine gives no outline for fails the call: nothing
// of the string is drawn as something else.
TEST_F(TextCalls, GlyphWithoutAnOutlineFailsTheCall) {
    DriverDevmode dm = gfxtest::pointDevmode();
    dm.settings.pdfaConformance = 2;
    drawPage(
        [&](hostgdi::PrinterDC&, SURFOBJ* so) {
            auto font = fontOf(fonttest::withLicence(liberationSans(), 0x0002), factsFor(u"Liberation Sans"));
            font->outline = [](HGLYPH, hostgdi::HostPath&) { return false; };
            auto text = stringOf(u"Hi");
            EXPECT_FALSE(textOut(so, *text, *font));
        },
        dm);
}

TEST(EmbedDecision, BuiltInListThenEmbedListThenNoEmbedListThenTheSetting) {
    DriverDevmode dm;
    BuildDefaultDevmode(dm);
    DriverSettings& s = dm.settings;
    ASSERT_TRUE(setPoolList(s, PoolEntry::EmbedList, {u"Tahoma", u"Verdana"}));
    // Arial Unicode MS and Tahoma are put here on purpose although a stronger rule covers them;
    // only such overlaps show which rule wins.
    ASSERT_TRUE(setPoolList(s, PoolEntry::NoEmbedList, {u"Arial Unicode MS", u"Tahoma", u"Arial"}));
    const struct {
        const char16_t* face;
        int embedAll;
        bool embedded;
    } cases[] = {
        {u"Arial Unicode MS", 0, true},  // built in: beats the no-embed list
        {u"@Arial Unicode MS", 0, true},
        {u"Tahoma", 0, true},            // the embed list beats the no-embed list
        {u"Arial", 1, false},
        {u"@Arial", 1, false},
        {u"arial", 0, false},            // exact names: another case is another face
        {u"arial", 1, true},
        {u"Arial ", 1, true},
        {u"Georgia", 0, false},
        {u"Georgia", 1, true},
    };
    for (const auto& c : cases) {
        // s refers to the settings inside dm, so the lists stay as set and only the fallback
        // changes from case to case.
        s.embedAllFonts = c.embedAll;
        EXPECT_EQ(textcalls::embedDecision(s, c.face), c.embedded)
            << std::string(c.face, c.face + std::char_traits<char16_t>::length(c.face)).size() << " embedAll "
            << c.embedAll;
    }
}

TEST(SingleByteCode, LatinOneKeepsItsValueAndTheWindowsLatinExtrasMapBelowIt) {
    // -1 stands for no code. Two characters may share one: U+0080 and the euro sign both give
    // 0x80, and Greek mu gives 0xB5, the code of the micro sign. Just above Latin-1, U+0100 has
    // none.
    const std::pair<char16_t, int> cases[] = {
        {u'A', 'A'}, {0x00E9, 0xE9}, {0x0080, 0x80}, {0x20AC, 0x80}, {0x2122, 0x99}, {0x0152, 0x8C},
        {0x201E, 0x84}, {0x03BC, 0xB5}, {0x03A9, -1}, {0x0100, -1}, {0x4E00, -1},
    };
    for (const auto& [c, code] : cases) {
        const auto single = textcalls::singleByteCode(c);
        EXPECT_EQ(single ? int(*single) : -1, code) << int(c);
    }
}

TEST_F(TextCalls, OpaqueRectangleIsFilledWithTheOpaqueBrushBeforeTheGlyphs) {
    const std::string content = drawPage([&](hostgdi::PrinterDC&, SURFOBJ* so) {
        auto font = fontOf(liberationSans(), factsFor(u"Arial"));
        auto text = stringOf(u"Hi");
        RECTL box{40, 200, 240, 320};
        EXPECT_TRUE(textOut(so, *text, *font, &box, 0x0000FF, 0x00FF00));
    });
    const std::size_t fill = content.find("40.00000 520.00000 200.00000 -120.00000 re\n0 1.00000 0 rg\nf\n");
    const std::size_t run = content.find("BT\n");
    ASSERT_NE(fill, std::string::npos) << content;
    EXPECT_LT(fill, run);
    EXPECT_NE(content.find("1.00000 0 0 rg\n100.00000 0 0 100.00000 50.00000 420.00000 cm\nBT\n"), std::string::npos)
        << content;  // red text
}

TEST_F(TextCalls, SymbolFontMappedFromF020GetsItsGlyphs) {
    // Liberation Sans with its cmap replaced by one (3, 0) subtable mapping
    // U+F020-U+F0FF only, to glyphs 3 and on (its glyphs of ' ' and on).
    auto tables = fonttest::tablesOf(liberationSans());
    tables[fonttest::tagOf("cmap")] = fonttest::format4Cmap(0, 0xF020, 0xF0FF, 3);
    const Bytes symbol = fonttest::buildFont(tables);
    const std::string content = drawPage([&](hostgdi::PrinterDC&, SURFOBJ* so) {
        auto font = fontOf(symbol, factsFor(u"Symbolic", 2));
        // Character set 2 is SYMBOL_CHARSET. The driver has to look up "!" (0x21) as U+F021, which
        // the table maps to glyph 3 + 1 = 4.
        auto text = stringOf(u"!!");
        EXPECT_TRUE(textOut(so, *text, *font));
    });
    // The adjustment is in thousandths of the em. The glyph is 278 wide and the next one starts 60
    // points on, 600 thousandths of the 100-point em, so 278 - 600 = -322.
    EXPECT_NE(content.find("[(!)-322.0(!)] TJ"), std::string::npos) << content;
    // The width of code 0x21 is that of glyph 4, not of glyph 0 (the missing glyph).
    const std::string qdf = testsupport::run("qpdf --qdf --object-streams=disable " + testsupport::quote(pdf_) +
                                             " -").output;
    // The first code used is 0x21, decimal 33, so the first entry of the width list belongs to
    // "!".
    EXPECT_NE(qdf.find("/FirstChar 33"), std::string::npos) << qdf.substr(0, 4000);
    EXPECT_NE(qdf.find("/Widths [\n    278"), std::string::npos) << qdf.substr(0, 4000);
}

TEST_F(TextCalls, GlyphIndexStringsGiveBackTheirTextFromTheReverseMap) {
    FT_Library library;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face;
    ASSERT_EQ(FT_New_Memory_Face(library, liberationSans().data(), FT_Long(liberationSans().size()), 0, &face), 0);
    const std::u16string text = u"Glyph \u03A9 index text";
    std::u16string glyphs;
    for (char16_t c : text) glyphs += static_cast<char16_t>(FT_Get_Char_Index(face, c));
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    const struct {
        const char* name;
        bool expose;
        bool original;  // the indices also in the original string
    } cases[] = {
        {"positions in the string object", true, true},
        {"positions enumerated", false, true},
        {"indices only as the positions' glyph handles", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        drawPage([&](hostgdi::PrinterDC&, SURFOBJ* so) {
            auto font = fontOf(liberationSans(), factsFor(u"Liberation Sans"));
            std::vector<POINTL> at;
            for (std::size_t k = 0; k < glyphs.size(); ++k) at.push_back(POINTL{LONG(10 + 40 * k), 300});
            HostString indices(glyphs, {}, at, true, c.expose);
            if (!c.original) indices.so.pwszOrg = nullptr;
            EXPECT_TRUE(textOut(so, indices, *font));
        });
        std::string shown = pdftext(pdf_);
        std::erase_if(shown, [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
        EXPECT_EQ(shown, "GlyphΩindextext");
    }
}

// The device remembers a font object by its realization and file; another
// object of the same PostScript name, whose file holds its tables elsewhere,
// reads them from its own file.
TEST_F(TextCalls, EachFontObjectReadsTheTablesOfItsOwnFile) {
    auto tables = fonttest::tablesOf(liberationSans());
    tables[fonttest::tagOf("Aaaa")] = Bytes(4096, 0);  // first in tag order: every other table moves
    const Bytes moved = fonttest::buildFont(tables);
    const std::string content = drawPage([&](hostgdi::PrinterDC&, SURFOBJ* so) {
        auto first = fontOf(liberationSans(), factsFor(u"Arial"));
        auto second = fontOf(moved, factsFor(u"Arial"));
        // Going back to the first object after the second checks both directions: neither may use
        // table offsets remembered for the other.
        for (HostFont* font : {first.get(), second.get(), first.get()}) {
            auto text = stringOf(u"Hi");
            EXPECT_TRUE(textOut(so, *text, *font));
        }
    });
    const std::size_t run = content.find("] TJ");
    ASSERT_NE(run, std::string::npos) << content;
    // Cuts out the whole text line: it begins after the preceding line break, and the length
    // reaches to run + 4, so that "] TJ" is included.
    const std::string line = content.substr(content.rfind('\n', run) + 1, run - content.rfind('\n', run) + 3);
    // The two files differ only in where their tables lie, so all three calls must write the same
    // codes and spacing.
    EXPECT_EQ(gfxtest::countLines(content, line), 3) << content;
}

TEST_F(TextCalls, MissingObjectsAndTablesAnswerFalseAndCloseTheirBlock) {
    auto tables = fonttest::tablesOf(liberationSans());
    // Each call starts from a full copy of the tables, so just one is absent at a time and the
    // failure can be tied to its tag.
    auto without = [&](const char* tag) {
        auto copy = tables;
        copy.erase(fonttest::tagOf(tag));
        return fonttest::buildFont(copy);
    };
    const std::string content = drawPage([&](hostgdi::PrinterDC&, SURFOBJ* so) {
        auto text = stringOf(u"Hi");
        auto font = fontOf(liberationSans(), factsFor(u"Arial"));
        Solid black(0);
        EXPECT_FALSE(DrvTextOut(so, nullptr, &font->fo, nullptr, nullptr, nullptr, &black.bo, &black.bo, nullptr, 0));
        EXPECT_FALSE(DrvTextOut(so, &text->so, nullptr, nullptr, nullptr, nullptr, &black.bo, &black.bo, nullptr, 0));
        // Arial is not embedded for this text, yet each of these four tables is still needed for
        // the call to succeed.
        for (const char* tag : {"name", "cmap", "hhea", "hmtx"}) {
            auto damaged = fontOf(without(tag), factsFor(u"Arial"));
            EXPECT_FALSE(textOut(so, *text, *damaged)) << tag;
        }
    });
    // Calls that fail part way must still close what they opened, or the page would end with
    // unbalanced graphics states.
    EXPECT_EQ(gfxtest::countLines(content, "q"), gfxtest::countLines(content, "Q")) << content;
}

// Each damaged file lies in a buffer of its exact size, so that
// AddressSanitizer reports any read past it.
TEST_F(TextCalls, DamagedFontTablesAnswerFalseWithoutReadingPastThem) {
    const Bytes good = liberationSans();
    const auto tables = fonttest::tablesOf(good);
    // Damages a table before the font is put together, whereas patchedEntry changes the directory
    // of a finished file. The first tests the checks inside a table, the second those on where a
    // table lies.
    auto rebuilt = [&](const char* tag, const std::function<void(Bytes&)>& damage) {
        auto copy = tables;
        damage(copy[fonttest::tagOf(tag)]);
        return fonttest::buildFont(copy);
    };
    // The directory entry of a table, patched in place.
    auto patchedEntry = [&](const char* tag, std::uint32_t offset, std::uint32_t length) {
        Bytes file = fonttest::buildFont(tables);
        for (std::size_t k = 0; k < fonttest::get16(file, 4); ++k)
            if (fonttest::get32(file, 12 + 16 * k) == fonttest::tagOf(tag)) {
                if (offset) fonttest::put32(file, 12 + 16 * k + 8, offset);
                if (length) fonttest::put32(file, 12 + 16 * k + 12, length);
            }
        return file;
    };
    const struct {
        const char* name;
        // The cut at 40 bytes falls inside the second directory entry, which runs from 28 to 44. A
        // file of four bytes ends before even the table count at byte 4.
        Bytes file;
        // Most cases write Latin text. Omega sends one of them through the two-byte coding, which
        // also has to look up its glyph in the damaged cmap.
        std::u16string text;
    } cases[] = {
        {"cmap cut after its header", rebuilt("cmap", [](Bytes& t) { t.resize(6); }), u"Hi"},
        {"cmap subtable cut in its segments", rebuilt("cmap", [](Bytes& t) { t.resize(40); }), u"Hi"},
        {"cmap segment count past the table",
         rebuilt("cmap", [](Bytes& t) {
             for (std::size_t k = 0; k < fonttest::get16(t, 2); ++k) {
                 // The cmap records start at byte 4 and take 8 bytes each, with the subtable's
                 // offset in the last four.
                 const std::size_t sub = fonttest::get32(t, 4 + 8 * k + 4);
                 // In a format 4 subtable the field at 6 is twice the segment count, so 0xFFFE
                 // claims 32767 segments, far more than the table holds.
                 if (fonttest::get16(t, sub) == 4) fonttest::put16(t, sub + 6, 0xFFFE);
             }
         }),
         u"Hi"},
        {"cmap subtable offset past the table",
         rebuilt("cmap", [](Bytes& t) {
             for (std::size_t k = 0; k < fonttest::get16(t, 2); ++k) fonttest::put32(t, 4 + 8 * k + 4, 0x7FFFFFF0);
         }),
         u"\u03A9"},
        {"hmtx shorter than numberOfHMetrics", rebuilt("hhea", [](Bytes& t) { fonttest::put16(t, 34, 0xFFFF); }),
         u"Hi"},
        {"hhea cut before numberOfHMetrics", rebuilt("hhea", [](Bytes& t) { t.resize(30); }), u"Hi"},
        {"name records past the table", rebuilt("name", [](Bytes& t) { fonttest::put16(t, 2, 0x7FFF); }), u"Hi"},
        {"name text past the table", rebuilt("name", [](Bytes& t) { fonttest::put16(t, 4, 0xFFF0); }), u"Hi"},
        {"cmap placed past the end of the file", patchedEntry("cmap", 0x7FFFFFF0, 0), u"Hi"},
        {"hmtx longer than the file", patchedEntry("hmtx", 0, 0x7FFFFFF0), u"Hi"},
        {"file cut inside its table directory", Bytes(good.begin(), good.begin() + 40), u"Hi"},
        {"file of four bytes", Bytes(good.begin(), good.begin() + 4), u"Hi"},
    };
    drawPage([&](hostgdi::PrinterDC&, SURFOBJ* so) {
        for (const auto& c : cases) {
            auto font = fontOf(c.file, factsFor(u"Arial"));
            auto text = stringOf(c.text);
            // The same page serves all cases in turn, so a call that fails must also leave the
            // driver able to take the next one.
            EXPECT_FALSE(textOut(so, *text, *font)) << c.name;
        }
    });
}

TEST_F(TextCalls, DamagedVerticalFormsTablesAnswerFalse) {
    auto tables = fonttest::tablesOf(liberationSans());
    // Removing GSUB first leaves the mort file without one, so each of the two files carries only
    // its own damaged table of vertical forms.
    tables.erase(fonttest::tagOf("GSUB"));
    Bytes gsub;
    fonttest::put32(gsub, 0, 0x00010000);
    // The header gives the feature list at 10 and the lookup list at 12. The table ends after 16
    // bytes, while the lookup's offset 0x7FF0 counts from 12 and so points to 32764.
    fonttest::put16(gsub, 4, 0), fonttest::put16(gsub, 6, 10), fonttest::put16(gsub, 8, 12);
    fonttest::put16(gsub, 10, 0);                            // no features
    fonttest::put16(gsub, 12, 1), fonttest::put16(gsub, 14, 0x7FF0);  // one lookup, past the table
    Bytes mort(72, 0);
    fonttest::put16(mort, 68, 5000);  // 5000 pairs in a table of 72 bytes
    auto withTable = [&](const char* tag, const Bytes& t) {
        auto copy = tables;
        copy[fonttest::tagOf(tag)] = t;
        return fonttest::buildFont(copy);
    };
    const Bytes files[] = {withTable("GSUB", gsub), withTable("mort", mort)};
    drawPage([&](hostgdi::PrinterDC&, SURFOBJ* so) {
        for (const Bytes& file : files) {
            auto font = fontOf(file, factsFor(u"@Arial"));
            auto text = stringOf(u"\u4E00");  // not Latin: the face stays vertical
            EXPECT_FALSE(textOut(so, *text, *font));
        }
    });
}

}  // namespace
