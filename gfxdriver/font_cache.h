// The per-device cache of glyph and width tables for the first 256 character
// codes of each font the text calls meet; the device owns the list.
#pragma once

#include <cstdint>
#include <vector>

struct FontCache {
    char name[256] = {};  // PostScript name, the key
    std::int16_t widths[256] = {};
    std::int16_t widthsVertical[256] = {};
    std::vector<std::uint16_t> glyphs;          // 256 entries, or 65536 once full
    std::vector<std::uint16_t> glyphsVertical;  // the same after vertical substitution
    std::uint32_t full = 0;
    // Once full: the smallest code of each glyph (0 when none), plain and
    // vertical, so a glyph-index string finds its text without a search.
    std::vector<std::uint16_t> codeOfGlyph;
    std::vector<std::uint16_t> codeOfGlyphVertical;
    FontCache* next = nullptr;
};

// Frees every node of the list and clears the head.
void freeFontCache(FontCache*& head);
