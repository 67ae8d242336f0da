// Host only: text laid out as the graphics driver lays it out for the
// engine, for the test page and the tests. Glyph indices and advances come
// from the font file (fontconfig finds it, FreeType reads it); positions are
// points from the top-left corner.
#pragma once

#include "engine/api/korvicore.h"

#include <memory>
#include <string>
#include <vector>

namespace glyphs {

// The font file fontconfig picks for a pattern ("Liberation Sans:bold"), or "".
std::string fontFileFor(const std::string& pattern);

class Face {
public:
    explicit Face(const std::string& file, int index = 0);
    ~Face();
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;

    bool ok() const;
    std::uint16_t glyph(char16_t c) const;
    // In thousandths of an em, rounded as the driver rounds.
    std::uint16_t advance(std::uint16_t glyph) const;
    std::int16_t unitsPerEm() const;
    std::int16_t ascender() const;
    std::string postScriptName() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The request the driver would build for this face.
FontRequest requestFor(const Face& face, const std::u16string& faceName, int charSet, bool needsUnicode);

// A run of `size`-point text from (x, y): each glyph at the end of the
// previous one's advance plus `extra` points (along y for a vertical run).
std::vector<GlyphPlacement> layOut(const Face& face, const std::u16string& text, double x, double y, double size,
                                   double extra = 0, bool vertical = false);

TextTransform scaled(double size);

}  // namespace glyphs
