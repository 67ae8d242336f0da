/*
 * The fixed records of text that cross the engine's boundary: the font a run
 * is drawn with (FontRequest), the transform of a run (TextTransform) and one
 * positioned glyph (GlyphPlacement). Usable from C.
 */
#ifndef KORVI_TEXT_RECORDS_H
#define KORVI_TEXT_RECORDS_H

#include "engine/pdf/records.h"

#include <stdint.h>

/* The layout of the Windows LOGFONTW (92 bytes), under a name of our own so
 * that this header needs no system header. */
typedef struct KorviLogFont {
    int32_t lfHeight;
    int32_t lfWidth;
    int32_t lfEscapement;
    int32_t lfOrientation;
    int32_t lfWeight;
    uint8_t lfItalic;
    uint8_t lfUnderline;
    uint8_t lfStrikeOut;
    uint8_t lfCharSet;
    uint8_t lfOutPrecision;
    uint8_t lfClipPrecision;
    uint8_t lfQuality;
    uint8_t lfPitchAndFamily;
    KORVI_WCHAR lfFaceName[32];
} KorviLogFont;

/* The font of the next text runs, filled by the driver. */
typedef struct FontRequest {
    KorviLogFont logFont;       /* lfHeight -1000; a face name starting with "@" is vertical */
    char postScriptName[256];   /* ANSI name for /BaseFont, NUL-terminated */
    int16_t unitsPerEm;
    int16_t ascender;           /* design units */
    int32_t needsUnicode;       /* forces two-byte (CID) coding */
    int32_t simulatedBold;
    int32_t simulatedItalic;
    int32_t cffOutlines;        /* no 'glyf' but a 'CFF ' table */
} FontRequest;

/* From the font's em square to page points, y downward; dx, dy are added to
 * the first glyph's position. */
typedef struct TextTransform {
    float m0, m1, m2, m3, dx, dy;
} TextTransform;

/* One glyph of a run. x, y: its origin in points, top-left origin, y down. */
typedef struct GlyphPlacement {
    uint16_t unicode;
    uint8_t ansiCode;   /* code in the Windows Latin encoding */
    uint16_t glyph;     /* glyph index in the font */
    uint16_t advance;   /* thousandths of an em */
    double x;
    double y;
} GlyphPlacement;

#ifdef __cplusplus
#include <cstddef>
static_assert(sizeof(KorviLogFont) == 92, "LOGFONTW layout");
static_assert(offsetof(KorviLogFont, lfFaceName) == 28, "LOGFONTW layout");
static_assert(offsetof(FontRequest, postScriptName) == 92 && offsetof(FontRequest, unitsPerEm) == 348 &&
                  offsetof(FontRequest, needsUnicode) == 352 && offsetof(FontRequest, cffOutlines) == 364 &&
                  sizeof(FontRequest) == 368,
              "FontRequest layout");
static_assert(sizeof(TextTransform) == 24, "TextTransform layout");
static_assert(offsetof(GlyphPlacement, ansiCode) == 2 && offsetof(GlyphPlacement, glyph) == 4 &&
                  offsetof(GlyphPlacement, advance) == 6 && offsetof(GlyphPlacement, x) == 8 &&
                  offsetof(GlyphPlacement, y) == 16 && sizeof(GlyphPlacement) == 24,
              "GlyphPlacement layout");
#endif

#endif /* KORVI_TEXT_RECORDS_H */
