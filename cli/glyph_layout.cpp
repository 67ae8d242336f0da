/*
 * Reads glyph numbers and metrics from font files with FreeType and turns text into positioned
 * glyphs. Faces are opened through the process-wide platform::FontFaces, and a Face keeps a shared
 * pointer to what it opened. Callers check ok() first, because the other Face methods dereference
 * that pointer. requestFor and layOut use just the public Face methods, so both work in the same
 * units: font units for the em and ascender, thousandths of an em for advances.
 */
#include "cli/glyph_layout.h"

#include "platform/host/font_faces.h"

#include FT_ADVANCES_H

#include <cmath>
#include <cstdio>

namespace glyphs {

std::string fontFileFor(const std::string& pattern) {
    const auto where = platform::FontFaces::process().match(pattern);
    return where ? where->file : std::string();
}

struct Face::Impl {
    std::shared_ptr<platform::FontFace> face;
};

Face::Face(const std::string& file, int index)
    : impl_(std::make_unique<Impl>(Impl{platform::FontFaces::process().open({file, index})})) {}

// Defined here because the unique_ptr needs the complete Impl to delete it.
Face::~Face() = default;

bool Face::ok() const { return impl_->face != nullptr; }

// FreeType answers 0, the missing-glyph index, for a character the font does not map.
std::uint16_t Face::glyph(char16_t c) const {
    return static_cast<std::uint16_t>(FT_Get_Char_Index(impl_->face->use().get(), c));
}

std::uint16_t Face::advance(std::uint16_t glyph) const {
    const auto face = impl_->face->use();
    FT_Fixed a = 0;
    // FT_LOAD_NO_SCALE gives the advance in font units, so no character size has to be set on the
    // face.
    FT_Get_Advance(face.get(), glyph, FT_LOAD_NO_SCALE, &a);
    // With 2048 units per em, an advance of 1139 is 556.15 thousandths and becomes 556; an exact
    // half goes up.
    return static_cast<std::uint16_t>(std::floor(a * 1000.0 / face->units_per_EM + 0.5));
}

std::int16_t Face::unitsPerEm() const { return static_cast<std::int16_t>(impl_->face->use()->units_per_EM); }
std::int16_t Face::ascender() const { return impl_->face->use()->ascender; }

std::string Face::postScriptName() const {
    // FreeType returns null for a font without a PostScript name, which must not reach
    // std::string.
    const char* n = FT_Get_Postscript_Name(impl_->face->use().get());
    return n ? n : "";
}

FontRequest requestFor(const Face& face, const std::u16string& faceName, int charSet, bool needsUnicode) {
    FontRequest r{};
    r.logFont.lfHeight = -1000;
    r.logFont.lfWeight = 400;
    r.logFont.lfCharSet = static_cast<std::uint8_t>(charSet);
    // Stopping at 31 characters leaves the zero from r{} as terminator of the 32-character face
    // name.
    for (std::size_t k = 0; k < faceName.size() && k < 31; ++k) r.logFont.lfFaceName[k] = faceName[k];
    std::snprintf(r.postScriptName, sizeof r.postScriptName, "%s", face.postScriptName().c_str());
    r.unitsPerEm = face.unitsPerEm();
    r.ascender = face.ascender();
    r.needsUnicode = needsUnicode ? 1 : 0;
    return r;
}

std::vector<GlyphPlacement> layOut(const Face& face, const std::u16string& text, double x, double y, double size,
                                   double extra, bool vertical) {
    std::vector<GlyphPlacement> run;
    for (char16_t c : text) {
        GlyphPlacement g{};
        g.unicode = c;
        g.ansiCode = c < 0x100 ? static_cast<std::uint8_t>(c) : 0;
        g.glyph = face.glyph(c);
        g.advance = face.advance(g.glyph);
        g.x = x;
        g.y = y;
        // The glyph is stored before the pen moves, so the first one sits exactly at (x, y). At
        // size 12 an advance of 556 then moves x by 6.672 points plus extra; a vertical run moves
        // y by a full em, 12 points plus extra.
        run.push_back(g);
        (vertical ? y : x) += (vertical ? 1000 : g.advance) * size / 1000 + extra;
    }
    return run;
}

TextTransform scaled(double size) {
    return TextTransform{static_cast<float>(size), 0, 0, static_cast<float>(size), 0, 0};
}

}  // namespace glyphs
