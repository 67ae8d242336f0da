/*
 * Measures system fonts in GDI's terms from the tables of a FreeType face. SystemFont::create has
 * FontFaces match and open a file, then wraps the shared face in a FreeTypeFont with the requested
 * height. Metrics and widths are read in font units and multiplied by scale, so no size is set on
 * the face and fonts of different heights can share it. Methods that touch the face lock it
 * themselves, so a thread must not hold a Use of it while calling them.
 */
#include "platform/fonts.h"

#include "platform/codepage.h"
#include "platform/host/font_faces.h"

#include FT_TRUETYPE_TABLES_H
#include FT_ADVANCES_H

#include <cmath>
#include <string>

namespace platform {

namespace {

class FreeTypeFont final : public SystemFont {
public:
    FreeTypeFont(std::shared_ptr<FontFace> face, int number, LONG height)
        : face_(std::move(face)), number_(number), height_(height) {}
    int faceNumber() const override { return number_; }

    std::optional<std::vector<std::uint8_t>> data(std::uint32_t tag) override { return face_->table(tag); }

    std::optional<FontMetrics> metrics() override {
        // The table pointers below belong to the face, so the lock is kept until the last value is
        // read.
        const auto face = face_->use();
        const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face.get(), FT_SFNT_HHEA));
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face.get(), FT_SFNT_OS2));
        const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(face.get(), FT_SFNT_POST));
        if (!hhea || face->units_per_EM == 0) return std::nullopt;
        // Windows measures ascent and descent by usWinAscent and usWinDescent,
        // and puts the rest of the typographic line gap into external leading.
        const double winAscent = os2 && os2->version != 0xFFFF ? os2->usWinAscent : hhea->Ascender;
        // hhea stores descent as a negative number, usWinDescent as a positive one. Version 0xFFFF
        // is FreeType's mark for a missing OS/2 table.
        const double winDescent = os2 && os2->version != 0xFFFF ? os2->usWinDescent : -hhea->Descender;
        const double s = scale(face.get(), winAscent + winDescent);
        FontMetrics m;
        m.ascent = round(winAscent * s);
        m.descent = round(winDescent * s);
        const int em = height_ < 0 ? -height_ : round(face->units_per_EM * s);
        // Height 20 with a cell of 1900 + 600 units and an em of 2048 scales by 0.008: ascent 15,
        // descent 5, em 16, so 4 remain.
        m.internalLeading = m.ascent + m.descent - em;
        // A gap of 200 with a Windows cell of 2400 and a typographic one of 2300 leaves 100 units;
        // a negative rest means no leading.
        const double gap = hhea->Line_Gap - ((winAscent + winDescent) - (hhea->Ascender - hhea->Descender));
        m.externalLeading = gap > 0 ? round(gap * s) : 0;
        m.averageWidth = os2 && os2->version != 0xFFFF ? round(os2->xAvgCharWidth * s) : 0;
        // As GDI gives tmMaxCharWidth: the width of the font's bounding box.
        m.maximumWidth = round((face->bbox.xMax - face->bbox.xMin) * s);
        // The table holds degrees in 16.16 fixed point and the result is in tenths, so -12 degrees
        // gives -120.
        m.italicAngle = post ? round(post->italicAngle / 65536.0 * 10) : 0;
        return m;
    }

    std::optional<int> charWidth(char16_t character) override {
        const auto face = face_->use();
        const FT_UInt glyph = FT_Get_Char_Index(face.get(), character);
        FT_Fixed advance = 0;
        // A character the font lacks has glyph 0 and gets the width of the missing-glyph shape.
        if (FT_Get_Advance(face.get(), glyph, FT_LOAD_NO_SCALE, &advance) != 0) return std::nullopt;
        const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face.get(), FT_SFNT_HHEA));
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face.get(), FT_SFNT_OS2));
        double cell = 0;
        // Has to be the same cell as in metrics, or a positive height would scale widths and
        // heights differently.
        if (os2 && os2->version != 0xFFFF) cell = os2->usWinAscent + os2->usWinDescent;
        else if (hhea) cell = hhea->Ascender - hhea->Descender;
        return round(static_cast<double>(advance) * scale(face.get(), cell));
    }

    std::optional<int> codeWidth(unsigned codePage, unsigned code) override {
        const char16_t character = fromCodePage(codePage, code);
        if (character == 0) return charWidth(u' ');  // the default character
        return charWidth(character);
    }

private:
    static int round(double v) { return static_cast<int>(std::floor(v + 0.5)); }
    // Font units to the requested height: an em height, or a cell height.
    double scale(FT_Face face, double cellUnits) const {
        // Height -16 with 2048 units per em gives 16 / 2048; height 20 with a cell of 2500 gives
        // 20 / 2500. Height 0, or a font without a usable cell, is measured at 1000 per em.
        if (height_ < 0) return static_cast<double>(-height_) / face->units_per_EM;
        if (height_ > 0 && cellUnits > 0) return height_ / cellUnits;
        return 1000.0 / face->units_per_EM;
    }

    std::shared_ptr<FontFace> face_;
    int number_;
    LONG height_;
};

}  // namespace

std::unique_ptr<SystemFont> SystemFont::create(const FontSpec& spec) {
    FontFaces& faces = FontFaces::process();
    const auto where = faces.match(spec);
    if (!where) return nullptr;
    auto face = faces.open(*where);
    // metrics and data read sfnt tables, which other formats lack. The temporary Use ends with the
    // condition, so the next line can lock again.
    if (!face || !FT_IS_SFNT(face->use().get())) return nullptr;
    // Drops the named instance in the high bits: 0x20001 gives 1. Read before face is moved away.
    const int number = static_cast<int>(face->use()->face_index & 0xFFFF);
    return std::make_unique<FreeTypeFont>(std::move(face), number, spec.height);
}

}  // namespace platform
