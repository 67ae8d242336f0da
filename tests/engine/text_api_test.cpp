// Text through the engine's exports: the text operators a run writes, the
// font objects at the end of the document, and what readers we did not write
// (poppler, MuPDF, qpdf, fontTools, FreeType) make of the file.
#include "tests/engine/engine_fixtures.h"
#include "tests/engine/api_fixtures.h"
#include "tests/engine/sfnt_fixture.h"
#include "tests/engine/text_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <sstream>

namespace api = korvi::api;

using namespace texttest;
using testsupport::quote;
using testsupport::run;

namespace {

constexpr double kPageWidth = 400;
// Callers place text with y measured down from the top of the page, while the file counts y up
// from the bottom, so this height shows up in expected operators: text at y 20 is written at 300 -
// 20 = 280, the 280.00000 that RunsWriteTheirGlyphCodesAndAdjustments looks for.
constexpr double kPageHeight = 300;

// Writes a one-page document drawn by `draw`; the file's bytes.
std::string writeDocument(const std::string& path, const std::function<void(KORVI_HANDLE)>& draw,
                          const apitest::Options& options = {}, int archiveLevel = 0) {
    KORVI_HANDLE h = apitest::open(path, options);
    // This is EXPECT and not ASSERT because gtest's fatal checks need a function that returns
    // void. The empty string returned on a failed open then makes the callers' searches fail as
    // well.
    EXPECT_NE(h, nullptr);
    if (!h) return {};
    // Level 0 stands for a plain PDF and makes no claim. A claim is made before the first page
    // begins, so it is in force when `draw` selects its fonts.
    if (archiveLevel) {
        EXPECT_EQ(api::claimArchiveLevel(h, archiveLevel, nullptr, 0), 1);
    }
    api::beginPage(h, kPageWidth, kPageHeight);
    draw(h);
    EXPECT_EQ(api::endPage(h), 1);
    // The file is read back only after the document is finished, since the font objects are
    // written at its end.
    EXPECT_TRUE(apitest::finished(h));
    return testsupport::readFile(path);
}

// Every stream of the file, inflated where it is compressed, one after another.
std::string allStreams(const std::string& file) {
    std::string out;
    std::size_t at = 0;
    while ((at = file.find("stream\r\n", at)) != std::string::npos) {
        // Skips the eight bytes of "stream\r\n" itself, so `start` is the first byte of the data.
        const std::size_t start = at + 8;
        const std::size_t end = file.find("\r\nendstream", start);
        if (end == std::string::npos) break;
        const std::string data = file.substr(start, end - start);
        const std::string inflated = enginetest::inflateAll(data);
        // A failed inflate shows itself by a marker in the result. Such a stream is kept as its
        // raw bytes, so text in an uncompressed stream can be searched in the same way.
        out += inflated.find("<<inflate failed>>") == std::string::npos ? inflated : data;
        out += "\n";
        // Going on from the end of "endstream" matters: its last six letters, followed by a line
        // break, would otherwise be taken for the start of another stream.
        at = end + 11;  // past "\r\nendstream"
    }
    return out;
}

struct PdfFontsRow {
    std::string name, type, encoding, emb, sub, uni;
};

// The rows of pdffonts: name, type (may hold blanks), encoding, emb, sub, uni.
std::vector<PdfFontsRow> pdffonts(const std::string& path) {
    const auto r = run("pdffonts " + quote(path));
    std::vector<PdfFontsRow> rows;
    std::istringstream lines(r.output);
    std::string line;
    int n = 0;
    while (std::getline(lines, line)) {
        // The first two lines are the column titles and the rule of dashes below them.
        if (++n <= 2) continue;
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        // A full row has at least eight words, because the object ID at its end is two numbers.
        // The check also keeps the indexes counted back from the end within the vector.
        if (w.size() < 8) continue;
        PdfFontsRow row;
        row.name = w[0];
        const std::size_t k = w.size();
        // Columns are counted from the right because the type may be one word or several. In "X
        // CID TrueType Identity-H yes yes yes 9 0" there are nine words: uni is w[6], sub w[5],
        // emb w[4] and encoding w[3], which leaves w[1] and w[2] to be joined as "CID TrueType".
        row.uni = w[k - 3], row.sub = w[k - 4], row.emb = w[k - 5], row.encoding = w[k - 6];
        for (std::size_t i = 1; i < k - 6; ++i) row.type += (i > 1 ? " " : "") + w[i];
        rows.push_back(row);
    }
    return rows;
}

// Each UTF-16 unit is encoded as a character of its own, so the text must hold no surrogate pairs.
// U+0391 takes the two-byte branch and gives CE 91; U+65E5 takes the three-byte one and gives E6
// 97 A5.
std::string utf8(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Only the end of the text is trimmed, including the form feed pdftotext puts after a page. Blank
// lines further up stay.
std::string withoutBlankLines(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\f' || text.back() == ' ')) text.pop_back();
    return text;
}

// gtest builds a new fixture object for each test, so every test has its own scratch folder and
// file names can repeat between tests.
class TextTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"pdffonts", "pdftotext", "qpdf", "mutool", "fc-match"})
            if (!testsupport::haveTool(tool)) GTEST_SKIP() << tool << " is not installed";
    }
    testsupport::ScratchDir dir_;
};

struct FontCase {
    const char* what;
    const char* pattern;   // fontconfig pattern of the font file
    std::u16string face;   // lfFaceName
    int charSet;
    bool needsUnicode;
    // `embed` and `subset` are what the selection asks for, not what must come out: the CFF cases
    // ask for a subset and expect "no" in the sub column.
    bool embed, subset, cff;
    std::u16string text;
    PdfFontsRow expected;  // name left empty: not compared
};

}  // namespace

TEST_F(TextTest, EachFontKindReadsBackWithItsTextAndProgram) {
    // The table reaches Identity-H in three ways: by asking for Unicode, by an embedded font of
    // character set 128, and by CFF outlines even for Latin text. The same Japanese font left out
    // of the file falls back to the named encoding 90msp-RKSJ-H, and the remaining Latin cases
    // stay single-byte with WinAnsi.
    const FontCase cases[] = {
        {"Latin, embedded subset", "Liberation Sans", u"Liberation Sans", 0, false, true, true, false,
         u"Hello (World) \\ 42", {"", "TrueType", "WinAnsi", "yes", "yes", "no"}},
        {"Latin, embedded whole", "Liberation Serif", u"Liberation Serif", 0, false, true, false, false,
         u"Whole font", {"", "TrueType", "WinAnsi", "yes", "no", "no"}},
        {"Latin, not embedded", "Liberation Sans", u"Liberation Sans", 0, false, false, false, false,
         u"Not embedded", {"", "TrueType", "WinAnsi", "no", "no", "no"}},
        {"Greek in a Latin run", "DejaVu Sans", u"DejaVu Sans", 0, true, true, true, false,
         u"Greek \u0391\u03bb\u03c6\u03b1\u03b2\u03b7\u03c4\u03bf", {"", "CID TrueType", "Identity-H", "yes", "yes", "yes"}},
        {"Cyrillic", "DejaVu Sans", u"DejaVu Sans", 204, true, true, true, false,
         u"\u041a\u0438\u0440\u0438\u043b\u043b\u0438\u0446\u0430", {"", "CID TrueType", "Identity-H", "yes", "yes", "yes"}},
        {"Japanese, TrueType outlines embedded", "WenQuanYi Micro Hei", u"WenQuanYi Micro Hei", 128, false, true,
         true, false, u"\u65e5\u672c\u8a9e\u306e\u30c6\u30ad\u30b9\u30c8", {"", "CID TrueType", "Identity-H", "yes", "yes", "yes"}},
        {"Japanese, not embedded", "WenQuanYi Micro Hei", u"WenQuanYi Micro Hei", 128, false, false, false, false,
         u"\u65e5\u672c\u8a9e", {"", "CID TrueType", "90msp-RKSJ-H", "no", "no", "no"}},
        {"Japanese, CFF outlines embedded", "Noto Sans CJK JP", u"Noto Sans CJK JP", 128, false, true, true, true,
         u"\u65e5\u672c\u8a9e", {"", "CID Type 0C", "Identity-H", "yes", "no", "yes"}},
        // A CID-keyed CFF program has no glyph names for single-byte codes.
        {"Latin text in a CID-keyed CFF font", "Noto Sans CJK JP", u"Noto Sans CJK JP", 0, false, true, true, true,
         u"Latin in CFF", {"", "CID Type 0C", "Identity-H", "yes", "no", "yes"}},
    };
    int n = 0;
    for (const FontCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = fontFileFor(c.pattern);
        Face face(file);
        ASSERT_TRUE(face.ok()) << c.pattern;
        const std::string path = dir_.file("kind" + std::to_string(++n) + ".pdf");
        writeDocument(path, [&](KORVI_HANDLE h) {
            FontRequest r = requestFor(face, c.face, c.charSet, c.needsUnicode);
            r.cffOutlines = c.cff ? 1 : 0;
            // A fatal failure here leaves only the lambda. writeDocument still ends the page and
            // finishes the file, and the checks below still run.
            ASSERT_EQ(api::selectFont(h, &r, c.embed, c.subset, 100), 1);
            show(h, face, c.text, 20, 60, 18);
        });
        EXPECT_EQ(run("qpdf --check " + quote(path)).exitCode, 0);
        const auto rows = pdffonts(path);
        // Each case selects one font, so there must be exactly one row. The check is fatal because
        // rows[0] is read right after it.
        ASSERT_EQ(rows.size(), 1u) << run("pdffonts " + quote(path)).output;
        EXPECT_EQ(rows[0].type, c.expected.type);
        EXPECT_EQ(rows[0].encoding, c.expected.encoding);
        EXPECT_EQ(rows[0].emb, c.expected.emb);
        EXPECT_EQ(rows[0].sub, c.expected.sub);
        EXPECT_EQ(rows[0].uni, c.expected.uni);
        if (c.expected.sub == "yes") {
            // A subset's name starts with a tag of six letters and a plus sign, as in
            // "ABCDEF+Name", which puts the plus at index 6.
            EXPECT_EQ(rows[0].name.find('+'), 6u) << rows[0].name;
        }
        // Text must come back for the fonts that are not embedded too. The first case carries
        // parentheses and a backslash, which have to survive the escaping in a PDF string.
        const auto text = run("pdftotext -layout " + quote(path) + " -");
        EXPECT_EQ(withoutBlankLines(text.output).find(utf8(c.text)) != std::string::npos, true) << text.output;
        // The output is compared and not the exit code, because the pipeline ends with grep's own
        // status, and grep reports failure when it has no line left to print, which is the good
        // case here.
        const auto drawn = run("mutool draw -q -o /dev/null " + quote(path) + " 2>&1 | grep -v 'ICC support'");
        EXPECT_EQ(drawn.output, "") << "MuPDF complains";
    }
}

TEST_F(TextTest, SubsetProgramsPassFreeTypeAndFontTools) {
    Face latin(fontFileFor("Liberation Sans"));
    Face japanese(fontFileFor("WenQuanYi Micro Hei"));
    const std::string path = dir_.file("programs.pdf");
    // One document holds both kinds of font, a single-byte Latin one and a glyph-coded Japanese
    // one, so the counts at the end can tell how each kind of program was written.
    writeDocument(path, [&](KORVI_HANDLE h) {
        FontRequest r = requestFor(latin, u"Liberation Sans", 0, false);
        api::selectFont(h, &r, 1, 1, 100);
        show(h, latin, u"Subset \u00e9\u00e8 fi", 20, 40, 12);
        FontRequest j = requestFor(japanese, u"WenQuanYi Micro Hei", 128, false);
        api::selectFont(h, &j, 1, 1, 100);
        show(h, japanese, u"\u6f22\u5b57", 20, 80, 12);
    });
    const std::string folder = dir_.file("fonts");
    // mutool extract writes into the current folder, so the command changes to a folder of its own
    // first, which keeps the listing free of the PDF.
    ASSERT_EQ(run("mkdir -p " + quote(folder) + " && cd " + quote(folder) + " && mutool extract " + quote(path)).exitCode, 0);
    const auto listed = run("ls " + quote(folder));
    int programs = 0;
    int withCmap = 0;
    std::istringstream names(listed.output);
    for (std::string name; std::getline(names, name);) {
        if (name.find(".ttf") == std::string::npos) continue;
        ++programs;
        const std::string font = folder + "/" + name;
        Face loaded(font);
        EXPECT_TRUE(loaded.ok()) << name << ": FreeType refuses the program";
        // fontTools parses a table only when it is asked for. Touching f[t] for each key forces
        // every table to be read, and a broken one raises an error that shows up as a nonzero exit
        // code.
        const auto tt = run("/usr/bin/python3 -c " + quote("import sys\nfrom fontTools.ttLib import TTFont\n"
                                                  "f = TTFont(sys.argv[1])\nfor t in f.keys(): f[t]\n"
                                                  "print('cmap' in f)") +
                            " " + quote(font));
        EXPECT_EQ(tt.exitCode, 0) << name << ": " << tt.output;
        // fontTools' warnings come first; the answer is the last line.
        withCmap += tt.output.size() >= 5 && tt.output.compare(tt.output.size() - 5, 5, "True\n") == 0;
    }
    EXPECT_EQ(programs, 2) << listed.output;
    EXPECT_EQ(withCmap, 1) << "the single-byte program keeps its cmap, the glyph-coded one has none";
}

TEST_F(TextTest, RunsWriteTheirGlyphCodesAndAdjustments) {
    Face face(fontFileFor("Liberation Sans"));
    struct Case {
        const char* what;
        bool needsUnicode;
        std::u16string text;
        // A gap counts in thousandths of an em, extra / size * 1000. At 10 points, 0.004 gives 0.4
        // a gap, and two gaps reach only 0.8, so nothing is written. 0.007 gives 0.7: the first
        // gap is held back, the second takes the sum past 1, and both come out as one number
        // before the third glyph.
        double extra;  // points added between glyphs
        bool italic;
        // Two-byte codes are glyph numbers in hexadecimal: 0024 is glyph 36, the font's 'A'.
        // Single-byte runs write the characters themselves as a PDF string, with parentheses and
        // backslash escaped.
        std::string expected;
    } cases[] = {
        {"one glyph, two-byte", true, u"A", 0, false, "[<0024>] TJ"},
        {"glyphs an advance apart", true, u"AB", 0, false, "[<00240025>] TJ"},
        // 0.12340 pt at 10 pt is 12.34 thousandths of an em to the right.
        {"gap written negated with one decimal", true, u"AB", 0.12340, false, "[<0024>-12.3<0025>] TJ"},
        {"gaps below a thousandth stay unwritten", true, u"ABC", 0.004, false, "[<002400250026>] TJ"},
        {"gaps accumulate until they pass a thousandth", true, u"ABC", 0.007, false, "[<00240025>-1.3<0026>] TJ"},
        {"single-byte escapes", false, u"(a)\\", 0, false, "[(\\(a\\)\\\\)] TJ"},
        {"simulated italic", false, u"i", 0, true, "1.00000 0 0.26794 1.00000 0 0 Tm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir_.file("run.pdf");
        const std::string file = writeDocument(path, [&](KORVI_HANDLE h) {
            FontRequest r = requestFor(face, u"Liberation Sans", 0, c.needsUnicode);
            r.simulatedItalic = c.italic ? 1 : 0;
            api::selectFont(h, &r, 1, 1, 100);
            show(h, face, c.text, 10, 20, 10, c.extra);
        });
        const std::string streams = allStreams(file);
        EXPECT_NE(streams.find(c.expected), std::string::npos) << streams.substr(0, 400);
        // The run's transform comes before the text object, never inside it.
        EXPECT_NE(streams.find("10.00000 0 0 10.00000 10.00000 280.00000 cm\r\nBT\r\n/TT1 1 Tf\r\n"), std::string::npos);
        // The search runs from the first BT to the end of all streams, not just to the matching
        // ET, so it relies on each case drawing a single run.
        EXPECT_EQ(streams.find(" cm\r\n", streams.find("BT\r\n")), std::string::npos);
    }
}

// A symbol font is coded by the low byte of each character, and the run
// leaves the caller's glyphs as they were (but for the y the export turns
// into PDF space); a vertical face turns its glyphs in their column, placed
// by its ascender.
TEST_F(TextTest, SymbolAndVerticalRuns) {
    Face face(fontFileFor("Liberation Sans"));
    // The vertical case's matrix is worked out from these two values: 1854 / 2048 = 0.90527, then
    // 0.90527 - 0.88 = 0.02527 and 0.90527 - 0.5 = 0.40527. If the installed font has other
    // metrics, the test stops here with a clear cause and not at the matrix.
    ASSERT_EQ(face.ascender(), 1854);
    ASSERT_EQ(face.unitsPerEm(), 2048);
    const struct {
        const char16_t* faceName;
        int charSet;
        std::string expected;
    } cases[] = {
        {u"Liberation Sans", 2, "[(A)] TJ"},
        // 1854 / 2048 less 0.88 across the column, less half an em along it.
        {u"@Liberation Sans", 0, "0 1.00000 -1.00000 0 0.02527 0.40527 Tm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        // The glyphs are laid out here and not through show(), because the array is inspected
        // again after the call. U+F041 has the low byte 0x41, which is why the symbol case expects
        // (A).
        std::vector<GlyphPlacement> run = glyphs::layOut(face, u"\uF041", 10, 20, 10, 0);
        ASSERT_EQ(run.size(), 1u);
        const std::string file = writeDocument(dir_.file("symbol.pdf"), [&](KORVI_HANDLE h) {
            FontRequest r = requestFor(face, c.faceName, c.charSet, false);
            api::selectFont(h, &r, 0, 0, 100);
            const TextTransform t = glyphs::scaled(10);
            ASSERT_EQ(api::showGlyphs(h, &t, run.data(), 1, 0), 1);
        });
        // The low-byte coding must be applied while writing and not stored back into the caller's
        // array.
        EXPECT_EQ(run[0].unicode, 0xF041);
        EXPECT_NE(allStreams(file).find(c.expected), std::string::npos) << allStreams(file).substr(0, 400);
    }
}

// In an archive file every font is embedded, whatever its selection asked;
// a glyph-coded font names its CID-to-glyph map; at level 1 a subset lists
// its CIDs (glyph 0 and those shown) in /CIDSet; a symbolic font has no
// /Encoding but its own 'cmap'.
TEST_F(TextTest, ArchiveFontsAreEmbeddedAsTheLevelAsks) {
    Face face(fontFileFor("Liberation Sans"));
    const struct {
        const char* what;
        int level;
        int charSet;
        bool needsUnicode;
        int embed;
        bool cidSet, cidMap, encoding;
    } cases[] = {
        {"two-byte subset, level 1", 1, 0, true, 1, true, true, true},
        {"two-byte subset, level 2", 2, 0, true, 1, false, true, true},
        {"two-byte, plain PDF", 0, 0, true, 1, false, true, true},
        {"single-byte asked not to embed, level 3", 3, 0, false, 0, false, false, true},
        {"symbolic, level 2", 2, 2, false, 0, false, false, false},
        {"symbolic, plain PDF", 0, 2, false, 0, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir_.file("archive.pdf");
        const std::string file = writeDocument(
            path,
            [&](KORVI_HANDLE h) {
                FontRequest r = requestFor(face, u"Liberation Sans", c.charSet, c.needsUnicode);
                api::selectFont(h, &r, c.embed, 1, 100);
                show(h, face, u"AB", 10, 20, 10);
            },
            {}, c.level);
        // Any archive level overrides a selection that asked not to embed, as in the level 3 case,
        // which passes embed 0 and still expects a font program.
        const bool embedded = c.embed || c.level;
        // These checks search the raw bytes of the file, so they rely on the font dictionaries
        // standing there uncompressed.
        EXPECT_EQ(file.find("/FontFile2") != std::string::npos, embedded);
        EXPECT_EQ(file.find("/CIDToGIDMap /Identity") != std::string::npos, c.cidMap);
        // The slash after the key asks for a name as the value. The symbolic font has one in a
        // plain PDF and loses it only under an archive level.
        EXPECT_EQ(file.find("/Encoding /") != std::string::npos, c.encoding);
        const std::size_t at = file.find("/CIDSet ");
        // This is fatal so that the object number below is read only from a position that was
        // really found.
        ASSERT_EQ(at != std::string::npos, c.cidSet);
        if (!c.cidSet) continue;
        // Glyphs 0, 36 ('A') and 37 ('B'), the first the high bit of the first byte.
        const int number = std::stoi(file.substr(at + 8));
        // One bit stands for each CID, highest bit first. CID 0 gives 0x80 in byte 0; 36 and 37
        // fall in byte 4 at bits 4 and 5, 0x08 + 0x04 = 0x0C. The length of 5 is passed because
        // the literal contains zero bytes and would otherwise end after the first.
        EXPECT_EQ(enginetest::inflateAll(enginetest::streamData(file, number)), std::string("\x80\0\0\0\x0C", 5));
    }
}

// PDF/A-2 and -3 show no .notdef: a character the font has no glyph for
// gives up the claim (PDF/A-1 allows it).
TEST_F(TextTest, NotdefGivesUpTheClaimOfLevelsTwoAndThree) {
    Face face(fontFileFor("Liberation Sans"));
    for (int level : {1, 2, 3}) {
        SCOPED_TRACE(level);
        const std::string file = writeDocument(
            dir_.file("notdef.pdf"),
            [&](KORVI_HANDLE h) {
                FontRequest r = requestFor(face, u"Liberation Sans", 0, true);
                api::selectFont(h, &r, 1, 1, 100);
                // U+4E00 is not in Liberation Sans: glyph 0.
                show(h, face, u"A\u4E00", 10, 20, 10);
            },
            {}, level);
        // The claim is recognised by its pdfaid:part entry in the metadata. Giving it up is no
        // error: writeDocument still expects the page to end and the document to finish at every
        // level.
        EXPECT_EQ(file.find("pdfaid:part") != std::string::npos, level == 1);
    }
}

// A run gathers its text in a buffer of its own before writing it: a long run
// whose every gap takes a number of 30 digits and more must still come out
// whole, every glyph and every adjustment in its place.
TEST_F(TextTest, LongRunsWithWideGapsKeepEveryDigit) {
    Face face(fontFileFor("Liberation Sans"));
    const std::string file = writeDocument(dir_.file("wide.pdf"), [&](KORVI_HANDLE h) {
        FontRequest r = requestFor(face, u"Liberation Sans", 0, true);
        api::selectFont(h, &r, 1, 1, 100);
        // An extra of 1e30 points at size 10 is 1e32 thousandths of an em, a number of 33 digits
        // before the point. With 199 such gaps the run's text grows to roughly eight thousand
        // characters.
        show(h, face, std::u16string(200, u'A'), 10, 20, 10, 1e30);
    });
    const std::string streams = allStreams(file);
    // 200 glyphs leave 199 gaps, and the pattern wants a number in each. It checks the count of
    // digits and not their values, since a double this large cannot hold them all exactly.
    EXPECT_TRUE(std::regex_search(streams, std::regex(R"(\[<0024>(-[0-9]{30,}\.[0-9]<0024>){199}\] TJ)")))
        << streams.substr(0, 600);
}

TEST_F(TextTest, FontsKeepTheirFirstSelectionAndNameTheirCoding) {
    Face face(fontFileFor("Liberation Sans"));
    const std::string path = dir_.file("selection.pdf");
    const std::string file = writeDocument(path, [&](KORVI_HANDLE h) {
        FontRequest r = requestFor(face, u"Liberation Sans", 0, false);
        ASSERT_EQ(api::selectFont(h, &r, 0, 0, 100), 1);
        ASSERT_EQ(api::selectFont(h, &r, 1, 1, 100), 1);  // same font: stays not embedded
        show(h, face, u"kept", 10, 20, 10);
        FontRequest unused = requestFor(face, u"Liberation Sans Narrow", 0, false);
        ASSERT_EQ(api::selectFont(h, &unused, 0, 0, 100), 1);
        FontRequest vertical = requestFor(face, u"@Liberation Sans", 128, false);
        ASSERT_EQ(api::selectFont(h, &vertical, 0, 0, 100), 1);
        // A null request and a null document are both refused with 0, and the document can still
        // be finished afterwards.
        EXPECT_EQ(api::selectFont(h, nullptr, 0, 0, 100), 0);
        EXPECT_EQ(api::selectFont(nullptr, &r, 0, 0, 100), 0);
    });
    const auto rows = pdffonts(path);
    // Four selections succeed but only three fonts are written, because the second one names the
    // first font again. The other two are listed although no text uses them.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].emb, "no") << "the first selection's embed flag is kept";
    EXPECT_NE(file.find("/Name /TT2\r\n/BaseFont /LiberationSans\r\n/FontDescriptor"), std::string::npos);
    // The code range is empty, with its first code above its last, because no glyph was shown to
    // set either end; the widths are empty to match.
    EXPECT_NE(file.find("/FirstChar 65535\r\n/LastChar 0\r\n/Widths[ ]\r\n"), std::string::npos)
        << "a font never used";
    // The @ in the face name changes the encoding's ending from -H to -V for the same character
    // set.
    EXPECT_NE(file.find("/Encoding /90msp-RKSJ-V"), std::string::npos) << "a vertical face";
    EXPECT_NE(file.find("/Ordering (Japan1)"), std::string::npos);
    EXPECT_NE(file.find("/W [1 ["), std::string::npos) << "the fixed widths of a Japanese font";
}

TEST_F(TextTest, TableLookupExportReadsCollectionFaces) {
    const std::string file = testsupport::readFile(fontFileFor("WenQuanYi Micro Hei"));
    ASSERT_GT(file.size(), 12u);
    // The face numbers below make sense only for a collection, so a plain font file found under
    // this name stops the test here.
    ASSERT_EQ(file.substr(0, 4), "ttcf");
    const char name[4] = {'n', 'a', 'm', 'e'};
    std::uint32_t tag = 0;
    // Copying the four letters gives a tag whose bytes in memory read "name" whatever the
    // machine's byte order.
    std::memcpy(&tag, name, 4);
    std::uint32_t first = 0, second = 0;
    const std::uint32_t at1 = api::findFontTable(file.data(), 1, tag, &first);
    // Face numbers start at 1 and each font of the collection takes two of them, so 1 lies in the
    // first font and 3 in the second. Their name tables must therefore be at different offsets.
    const std::uint32_t at3 = api::findFontTable(file.data(), 3, tag, &second);
    EXPECT_NE(at1, 0u);
    EXPECT_NE(at3, 0u);
    EXPECT_NE(at1, at3) << "faces 3 and 4 are the collection's second font";
    // An offset of 0 means not found, for a face number past the end as for null data. The last
    // argument may be null.
    EXPECT_EQ(api::findFontTable(file.data(), 99, tag, nullptr), 0u);
    EXPECT_EQ(api::findFontTable(nullptr, 1, tag, nullptr), 0u);
}

namespace {

struct DrawnChar {
    double x, y;
    std::string c;
};

// The characters MuPDF finds on the first page, with their origins (y down),
// leaving out the blanks it adds for gaps.
std::vector<DrawnChar> drawnChars(const std::string& path) {
    const auto r = run("mutool draw -q -F stext -o - " + quote(path) + " 2>/dev/null");
    std::vector<DrawnChar> chars;
    std::size_t at = 0;
    while ((at = r.output.find("<char ", at)) != std::string::npos) {
        const std::size_t end = r.output.find("/>", at);
        const std::string tag = r.output.substr(at, end - at);
        at = end;
        auto attribute = [&](const std::string& name) {
            // The blank in front of the name keeps "x" from matching the end of a longer attribute
            // name. Blank, equals sign and quote are the three characters added below to reach the
            // value.
            const std::size_t k = tag.find(" " + name + "=\"");
            if (k == std::string::npos) return std::string();
            const std::size_t start = k + name.size() + 3;
            return tag.substr(start, tag.find('"', start) - start);
        };
        // A missing attribute comes back as an empty string, on which std::stod throws, so
        // unexpected output from MuPDF fails the test and does not yield a false position.
        DrawnChar d{std::stod(attribute("x")), std::stod(attribute("y")), attribute("c")};
        // Blanks in the run itself would be dropped as well, so texts compared glyph by glyph must
        // have none; "Kerned-and-justified" uses hyphens for that reason.
        if (d.c != " ") chars.push_back(d);
    }
    return chars;
}

}  // namespace

TEST_F(TextTest, EveryGlyphIsDrawnWhereTheRunPutsIt) {
    Face latin(fontFileFor("Liberation Sans"));
    Face greek(fontFileFor("DejaVu Sans"));
    struct Case {
        const char* what;
        const Face& face;
        std::u16string faceName;
        bool needsUnicode;
        std::u16string text;
    } cases[] = {
        {"single-byte", latin, u"Liberation Sans", false, u"Kerned-and-justified"},
        {"two-byte", greek, u"DejaVu Sans", true, u"\u03a3\u03c0\u03b1\u03c1\u03c4\u03b7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const double size = 12;
        // Uneven extra space between letters, as justified or kerned text has.
        auto placed = layOut(c.face, c.text, 30, 100, size);
        double shift = 0;
        for (std::size_t k = 0; k < placed.size(); ++k) {
            placed[k].x += shift;
            // The added gaps repeat as -0.05, 0.32 and 0.69 points, so the fourth glyph sits 0.96
            // to the right of its natural place. The run thus needs adjustments in both
            // directions.
            shift += (k % 3) * 0.37 - 0.05;
        }
        // The copy is taken before the call because showGlyphs turns the y values into PDF space,
        // while drawnChars reports y downwards like the original layout.
        const std::vector<GlyphPlacement> expected = placed;
        const std::string path = dir_.file("placed.pdf");
        writeDocument(path, [&](KORVI_HANDLE h) {
            FontRequest r = requestFor(c.face, c.faceName, 0, c.needsUnicode);
            api::selectFont(h, &r, 1, 1, 100);
            const TextTransform t = scaled(size);
            api::showGlyphs(h, &t, placed.data(), static_cast<int32_t>(placed.size()), 0);
        });
        const auto chars = drawnChars(path);
        ASSERT_EQ(chars.size(), expected.size());
        for (std::size_t k = 0; k < chars.size(); ++k) {
            // At 12 points the one written decimal is worth 0.0012 points, and a gap held back for
            // being under a thousandth of an em is at most 0.012. Both fit in 0.03, while an error
            // that adds up from glyph to glyph would soon pass it.
            EXPECT_NEAR(chars[k].x, expected[k].x, 0.03) << "glyph " << k;
            EXPECT_NEAR(chars[k].y, expected[k].y, 0.03) << "glyph " << k;
        }
    }
}

TEST_F(TextTest, MalformedFontDataNeverDamagesTheDocument) {
    using namespace sfnttest;
    Face face(fontFileFor("Liberation Sans"));
    const std::string real = testsupport::readFile(fontFileFor("Liberation Sans"));
    // Glyph 1 is built from 2, 2 from 3 and 3 from 1 again, so collecting the parts of any of them
    // must stop by itself. The font is then expected to be embedded whole, although a subset was
    // asked for.
    const GlyphData cycle =
        glyphTables({simpleGlyph(1), compositeGlyph({2}), compositeGlyph({3}), compositeGlyph({1})}, false);
    const Bytes cyclic = fontFile({{"head", headTable(false)}, {"maxp", maxpTable(4)}, {"glyf", cycle.glyf},
                                   {"loca", cycle.loca}});
    // maxp promises 400 glyphs while loca is the one made for four, so a reader that goes by the
    // promised count would run off the table.
    Bytes shortLoca = fontFile({{"head", headTable(false)}, {"maxp", maxpTable(400)}, {"glyf", cycle.glyf},
                                {"loca", cycle.loca}});
    struct Case {
        const char* what;
        Bytes data;
        // Half a real font may or may not be usable, so that case leaves both columns open and
        // asks only for a valid document with readable text.
        const char* emb;  // nullptr: either
        const char* sub;
    } cases[] = {
        {"not a font at all", Bytes(300, 0x41), "no", "no"},
        {"a real font cut in half", Bytes(real.begin(), real.begin() + real.size() / 2), nullptr, nullptr},
        {"composite glyphs in a cycle", cyclic, "yes", "no"},
        {"loca shorter than numGlyphs says", shortLoca, "yes", "no"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir_.file("malformed" + std::to_string(++n) + ".pdf");
        KORVI_HANDLE h = apitest::open(path);
        ASSERT_NE(h, nullptr);
        api::beginPage(h, kPageWidth, kPageHeight);
        FontRequest r = requestFor(face, u"Liberation Sans", 0, true);
        api::selectFont(h, &r, 1, 1, 100);
        // The selection is made from a healthy face, and the damaged bytes are then handed over as
        // its font file before any glyph is shown.
        api::embedFontFile(h, c.data.data(), static_cast<std::uint32_t>(c.data.size()), 0);
        auto run = layOut(face, u"AB", 20, 50, 12);
        // The glyph numbers are replaced by 1 and 2, which lie on the cycle and exist in the
        // four-glyph fonts. The characters stay 'A' and 'B', so the text must still read back as
        // "AB".
        run[0].glyph = 1, run[1].glyph = 2;
        const TextTransform t = scaled(12);
        EXPECT_EQ(api::showGlyphs(h, &t, run.data(), 2, 0), 1);
        EXPECT_EQ(api::endPage(h), 1);
        ASSERT_TRUE(apitest::finished(h));
        // The local variable `run` hides the function of that name, hence the leading colons.
        EXPECT_EQ(::run("qpdf --check " + quote(path)).exitCode, 0);
        const auto rows = pdffonts(path);
        ASSERT_EQ(rows.size(), 1u);
        if (c.emb) {
            EXPECT_EQ(rows[0].emb, c.emb);
        }
        if (c.sub) {
            EXPECT_EQ(rows[0].sub, c.sub);
        }
        EXPECT_NE(::run("pdftotext " + quote(path) + " -").output.find("AB"), std::string::npos);
    }
}

TEST_F(TextTest, FontObjectsOfEncryptedDocumentsReadWithThePassword) {
    Face face(fontFileFor("DejaVu Sans"));
    apitest::Options options;
    options.userPassword = "user";
    options.ownerPassword = "owner";
    for (bool objectStreams : {false, true}) {
        SCOPED_TRACE(objectStreams ? "object streams" : "plain objects");
        options.objectStreams = objectStreams;
        // Object streams were introduced with PDF 1.5, so the version must rise along with the
        // option.
        options.versionMinor = objectStreams ? 5 : 4;
        const std::string path = dir_.file("encrypted.pdf");
        writeDocument(
            path,
            [&](KORVI_HANDLE h) {
                FontRequest r = requestFor(face, u"DejaVu Sans", 0, true);
                api::selectFont(h, &r, 1, 1, 100);
                show(h, face, u"\u03a9mega", 20, 60, 14);
            },
            options);
        const auto check = run("qpdf --password=user --check " + quote(path));
        EXPECT_EQ(check.exitCode, 0) << check.output;
        const auto text = run("pdftotext -upw user " + quote(path) + " -");
        EXPECT_NE(text.output.find("\u03a9mega"), std::string::npos) << text.output;
        const auto fonts = run("pdffonts -upw user " + quote(path));
        // One search covers type, encoding and all three yes columns, so it depends on the exact
        // column widths pdffonts prints.
        EXPECT_NE(fonts.output.find("CID TrueType      Identity-H       yes yes yes"), std::string::npos) << fonts.output;
    }
}
