// Text runs for the engine's exports, laid out as the driver lays them out:
// glyph indices and advances from the font file itself (read with FreeType),
// positions in points from the top-left corner.
#pragma once

#include "engine/api/korvicore.h"
#include "tests/support/tool.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace texttest {

// The file fontconfig picks for a pattern; the fonts the tests name come from
// the packages scripts/setup.sh installs.
inline std::string fontFileFor(const std::string& pattern) {
    const auto r = testsupport::run("fc-match -f '%{file}' " + testsupport::quote(pattern));
    return r.exitCode == 0 ? r.output : std::string();
}

class Face {
public:
    Face(const std::string& file, int index = 0) {
        FT_Init_FreeType(&library_);
        if (FT_New_Face(library_, file.c_str(), index, &face_) != 0) face_ = nullptr;
    }
    ~Face() {
        if (face_) FT_Done_Face(face_);
        FT_Done_FreeType(library_);
    }
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;
    bool ok() const { return face_ != nullptr; }
    std::uint16_t glyph(char16_t c) const { return static_cast<std::uint16_t>(FT_Get_Char_Index(face_, c)); }
    // Advance in thousandths of an em, rounded as the driver rounds.
    std::uint16_t advance(std::uint16_t glyph) const {
        FT_Fixed a = 0;
        FT_Get_Advance(face_, glyph, FT_LOAD_NO_SCALE, &a);
        return static_cast<std::uint16_t>(std::floor(a * 1000.0 / face_->units_per_EM + 0.5));
    }
    std::int16_t unitsPerEm() const { return static_cast<std::int16_t>(face_->units_per_EM); }
    std::int16_t ascender() const { return face_->ascender; }
    const char* postScriptName() const {
        const char* n = FT_Get_Postscript_Name(face_);
        return n ? n : "";
    }

private:
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
};

inline FontRequest requestFor(const Face& face, const std::u16string& faceName, int charSet, bool needsUnicode) {
    FontRequest r{};
    r.logFont.lfHeight = -1000;
    r.logFont.lfWeight = 400;
    r.logFont.lfCharSet = static_cast<std::uint8_t>(charSet);
    for (std::size_t k = 0; k < faceName.size() && k < 31; ++k) r.logFont.lfFaceName[k] = faceName[k];
    std::snprintf(r.postScriptName, sizeof r.postScriptName, "%s", face.postScriptName());
    r.unitsPerEm = face.unitsPerEm();
    r.ascender = face.ascender();
    r.needsUnicode = needsUnicode ? 1 : 0;
    return r;
}

// The single-byte code of the Windows Latin encoding, 0 when none.
inline std::uint8_t ansiCodeOf(char16_t c) { return c < 0x100 ? static_cast<std::uint8_t>(c) : 0; }

// A horizontal run of `size`-point text from (x, y), each glyph at the end
// of the previous one's advance plus `extra` points.
inline std::vector<GlyphPlacement> layOut(const Face& face, const std::u16string& text, double x, double y,
                                          double size, double extra = 0) {
    std::vector<GlyphPlacement> run;
    for (char16_t c : text) {
        GlyphPlacement g{};
        g.unicode = c;
        g.ansiCode = ansiCodeOf(c);
        g.glyph = face.glyph(c);
        g.advance = face.advance(g.glyph);
        g.x = x;
        g.y = y;
        run.push_back(g);
        x += g.advance * size / 1000 + extra;
    }
    return run;
}

inline TextTransform scaled(double size) {
    return TextTransform{static_cast<float>(size), 0, 0, static_cast<float>(size), 0, 0};
}

// Shows `text` with the current font.
inline void show(KORVI_HANDLE h, const Face& face, const std::u16string& text, double x, double y, double size,
                 double extra = 0) {
    auto run = layOut(face, text, x, y, size, extra);
    const TextTransform t = scaled(size);
    ASSERT_EQ(TransferEx(h, &t, run.data(), static_cast<int32_t>(run.size()), 0), 1);
}

}  // namespace texttest
