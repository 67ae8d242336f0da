// The per-device cache of glyph and width tables for the first 256 character
// codes of each font the text calls meet; the device owns the list.
#pragma once

#include <cstdint>
#include <string>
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
    // The embed decision for the face last drawn with this font.
    bool embedKnown = false;
    std::u16string embedFamily;
    std::uint32_t embedded = 0;
    // The file last drawn with this font, known by its size, face and first
    // bytes, and where its tables lie in it, so that the next string in it
    // finds them without a search.
    std::vector<std::uint8_t> fileHead;
    std::uint32_t fileSize = 0;
    std::uint32_t fileFace = 0;
    std::uint32_t cffOutlines = 0;
    struct Location {
        std::uint32_t offset = 0, length = 0;
    } hhea, hmtx, cmap;
    FontCache* next = nullptr;
};

// Frees every node of the list and clears the head.
void freeFontCache(FontCache*& head);
