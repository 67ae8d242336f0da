// Text through the engine's exports on Windows: the font is selected and
// read through GDI (its tables, metrics and widths), a run is shown and the
// font embedded, whole or as a subset; readers we did not write (qpdf,
// poppler) accept the file and give the text back. The fonts are the Debian
// packages of scripts/setup.sh, which Wine's GDI finds through fontconfig.
#include "engine/api/drawing_calls.h"
#include "tests/engine/api_fixtures.h"
#include "tests/engine/win32/gdi_face.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <vector>

namespace api = korvi::api;

namespace {

using gditest::GdiFace;
using testsupport::quote;
using testsupport::run;

// A run of `size`-point text from (x, y), each glyph at the end of the last;
// a vertical face's glyphs one em apart downwards.
std::vector<GlyphPlacement> layOut(const GdiFace& face, const std::wstring& text, double x, double y, double size,
                                   bool vertical) {
    std::vector<GlyphPlacement> glyphs;
    for (wchar_t c : text) {
        GlyphPlacement g{};
        g.unicode = static_cast<std::uint16_t>(c);
        g.ansiCode = c < 0x100 ? static_cast<std::uint8_t>(c) : 0;
        g.glyph = face.glyph(c);
        g.advance = face.advance(g.glyph);
        g.x = x;
        g.y = y;
        glyphs.push_back(g);
        (vertical ? y : x) += (vertical ? 1000 : g.advance) * size / 1000;
    }
    return glyphs;
}

// The request the graphics driver builds for the selected font.
FontRequest requestFor(const GdiFace& face, const std::wstring& faceName, const char* postScriptName, int charSet,
                       bool needsUnicode, bool cff) {
    FontRequest r{};
    r.logFont.lfHeight = -1000;
    r.logFont.lfWeight = 400;
    r.logFont.lfCharSet = static_cast<std::uint8_t>(charSet);
    faceName.copy(r.logFont.lfFaceName, 31);
    std::snprintf(r.postScriptName, sizeof r.postScriptName, "%s", postScriptName);
    r.unitsPerEm = face.unitsPerEm();
    r.ascender = face.ascender();
    r.needsUnicode = needsUnicode ? 1 : 0;
    r.cffOutlines = cff ? 1 : 0;
    return r;
}

std::string utf8(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text) {
        const unsigned u = static_cast<unsigned>(c);
        if (u < 0x80) {
            out += static_cast<char>(u);
        } else if (u < 0x800) {
            out += {static_cast<char>(0xC0 | u >> 6), static_cast<char>(0x80 | (u & 0x3F))};
        } else {
            out += {static_cast<char>(0xE0 | u >> 12), static_cast<char>(0x80 | (u >> 6 & 0x3F)),
                    static_cast<char>(0x80 | (u & 0x3F))};
        }
    }
    return out;
}

// pdffonts' one font row: the words after the name (type, encoding, emb, sub, uni, object, generation).
std::vector<std::string> fontRow(const std::string& path, std::string& name) {
    const auto listed = run("pdffonts " + quote(path));
    std::istringstream lines(listed.output);
    std::string line;
    std::vector<std::string> rows;
    for (int n = 0; std::getline(lines, line);)
        if (++n > 2 && !line.empty()) rows.push_back(line);
    EXPECT_EQ(rows.size(), 1u) << listed.output;
    std::vector<std::string> words;
    if (rows.size() != 1) return words;
    std::istringstream in(rows[0]);
    in >> name;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

TEST(GdiText, FontsSelectedThroughGdiAreEmbeddedAndReadBack) {
    for (const char* tool : {"qpdf", "pdffonts", "pdftotext", "mutool"})
        if (!testsupport::haveTool(tool)) GTEST_SKIP() << tool << " is not installed";
    struct Case {
        const char* what;
        std::wstring face;
        const char* postScriptName;
        int charSet;
        bool needsUnicode, subset, cff;
        std::wstring text;
        const char* fonts;  // pdffonts' type, encoding, emb, sub, uni
    } cases[] = {
        {"Latin, subset", L"Liberation Sans", "LiberationSans", 0, false, true, false, L"Hello (Wine) 42",
         "TrueType WinAnsi yes yes no"},
        {"Latin, whole", L"Liberation Serif", "LiberationSerif", 0, false, false, false, L"Whole font",
         "TrueType WinAnsi yes no no"},
        {"Greek, two-byte subset", L"DejaVu Sans", "DejaVuSans", 161, true, true, false,
         L"\u0391\u03bb\u03c6\u03b1\u03b2\u03b7\u03c4\u03bf", "CID TrueType Identity-H yes yes yes"},
        // One face of a font collection, read through GDI.
        {"Japanese, TrueType outlines of a collection", L"WenQuanYi Micro Hei", "WenQuanYiMicroHei", 128, false, true,
         false, L"\u65e5\u672c\u8a9e\u306e\u30c6\u30ad\u30b9\u30c8", "CID TrueType Identity-H yes yes yes"},
        {"Japanese, vertical face", L"@WenQuanYi Micro Hei", "WenQuanYiMicroHei", 128, false, true,
         false, L"\u65e5\u672c\u8a9e", "CID TrueType Identity-V yes yes yes"},
        {"Japanese, CFF outlines", L"Noto Sans CJK JP", "NotoSansCJKjp-Regular", 128, false, true, true,
         L"\u65e5\u672c\u8a9e", "CID Type 0C Identity-H yes no yes"},
    };
    testsupport::ScratchDir dir;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GdiFace face(c.face, c.charSet);
        ASSERT_TRUE(face.ok()) << "GDI selected another face than the one asked for";
        const std::string path = dir.file("gdi" + std::to_string(++n) + ".pdf");
        KORVI_HANDLE h = apitest::open(path);
        ASSERT_NE(h, nullptr);
        api::beginPage(h, 400, 300);
        const FontRequest r = requestFor(face, c.face, c.postScriptName, c.charSet, c.needsUnicode, c.cff);
        ASSERT_EQ(api::selectFont(h, &r, 1, c.subset ? 1 : 0, 100), 1);
        // A vertical face's run is turned a quarter, as the driver passes it.
        const bool vertical = c.face[0] == L'@';
        std::vector<GlyphPlacement> glyphs = layOut(face, c.text, 20, 60, 18, vertical);
        for (const GlyphPlacement& g : glyphs) ASSERT_NE(g.glyph, 0) << "no glyph for U+" << std::hex << g.unicode;
        const TextTransform t = vertical ? TextTransform{0, 18, -18, 0, 0, 0} : TextTransform{18, 0, 0, 18, 0, 0};
        ASSERT_EQ(api::showGlyphs(h, &t, glyphs.data(), static_cast<int32_t>(glyphs.size()), 0), 1);
        ASSERT_EQ(api::endPage(h), 1);
        ASSERT_TRUE(apitest::finished(h));

        const auto checked = run("qpdf --check " + quote(path));
        EXPECT_EQ(checked.exitCode, 0) << checked.output;
        std::string name;
        std::string row;
        const std::vector<std::string> words = fontRow(path, name);
        // The object number and generation end the row.
        for (std::size_t k = 0; k + 2 < words.size(); ++k) row += (k ? " " : "") + words[k];
        EXPECT_EQ(row, c.fonts);
        EXPECT_EQ(name.find('+'), c.subset && !c.cff ? 6u : std::string::npos) << name;
        const auto text = run("pdftotext -raw " + quote(path) + " -");
        // The program rebuilt from GDI's table data: fontTools reads every table.
        if (!c.cff) {
            const std::string folder = dir.file("fonts" + std::to_string(n));
            std::filesystem::create_directory(testsupport::utf8Path(folder));
            const auto tables = run("cd " + quote(folder) + " && mutool extract " +
                                    quote(path) + " >/dev/null && /usr/bin/python3 -c " +
                                    quote("import glob\nfrom fontTools.ttLib import TTFont\n"
                                          "fonts = glob.glob('*.ttf')\nassert len(fonts) == 1, fonts\n"
                                          "f = TTFont(fonts[0])\nfor t in f.keys(): f[t]"));
            EXPECT_EQ(tables.exitCode, 0) << tables.output;
        }
        // A vertical run comes back one character a line.
        std::string back = text.output.substr(0, text.output.find('\f'));
        back.erase(std::remove(back.begin(), back.end(), '\n'), back.end());
        EXPECT_EQ(back, utf8(c.text));
    }
}

}  // namespace
