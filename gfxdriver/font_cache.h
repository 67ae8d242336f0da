// The per-device cache of the fonts the text calls meet, one entry per
// PostScript name: glyph and width tables for the first 256 character codes
// (all 65536 once a glyph-index string needs them), the embed decision, and
// the font objects already drawn with it with the places of their tables.
#pragma once

#include "platform/ddi.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korvipdf {

struct FontCache {
    // Where a table lies in the font's file.
    struct Location {
        std::uint32_t offset = 0, length = 0;
    };
    // A font object drawn with this font: the graphics engine's unique id of
    // the realization, its file and face, and what its file told.
    struct Realization {
        ULONG uniq = 0;
        ULONG_PTR file = 0;
        ULONG face = 0;
        ULONG size = 0;
        bool cffOutlines = false;
        Location hhea, hmtx, cmap;
    };
    // A font object keeps its file; a few dozen sizes of one font on a page
    // are remembered, the oldest forgotten first.
    static constexpr std::size_t kRealizations = 64;

    std::string name;  // PostScript name, the key
    std::int16_t widths[256] = {};
    std::int16_t widthsVertical[256] = {};
    std::vector<std::uint16_t> glyphs;          // 256 entries, or 65536 once full
    std::vector<std::uint16_t> glyphsVertical;  // the same after vertical substitution
    bool full = false;
    // Once full: the smallest code of each glyph (0 when none), plain and
    // vertical, so a glyph-index string finds its text without a search.
    std::vector<std::uint16_t> codeOfGlyph;
    std::vector<std::uint16_t> codeOfGlyphVertical;
    // The embed decision for the face last drawn with this font.
    bool embedKnown = false;
    std::u16string embedFamily;
    bool embedded = false;
    // An archive file cannot hold the face (its licence forbids embedding):
    // its glyphs are drawn as filled outlines.
    bool outlinesOnly = false;
    std::vector<Realization> realizations;  // most recent last
};

}  // namespace korvipdf
