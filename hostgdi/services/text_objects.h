// The graphics engine's text objects as the driver sees them: a realized font
// (the font file's bytes, its metrics record with the names behind it, and
// the transform from the font's notional space to the device), and a string
// with its glyph positions in device units. hostgdi's drawing front makes
// them for each text call; the services of platform/ddi.h read them back.
#pragma once

#include "hostgdi/services/drawing_objects.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace hostgdi {

// The values of a font's metrics record the driver reads.
struct FontFacts {
    std::u16string familyName;  // the face name asked for (kept when another face stands in)
    std::u16string faceName;
    BYTE charSet = 0;
    BYTE pitchAndFamily = 0;
    USHORT weight = 400;
    USHORT selection = 0;  // FM_SEL_ bits
    ULONG info = 0;        // FM_INFO_ bits
    SHORT unitsPerEm = 0;
    SHORT winAscender = 0;
    SHORT winDescender = 0;
    SHORT averageWidth = 0;
};

// A glyph's outline in device space (28.4) relative to its origin, drawn
// into the path; false when the glyph has none to give.
using GlyphOutline = std::function<bool(HGLYPH glyph, HostPath& path)>;

struct HOSTGDI_API HostFont {
    FONTOBJ fo{};
    std::shared_ptr<const std::vector<std::uint8_t>> file;  // the whole font file
    std::vector<std::uint8_t> metrics;                      // IFIMETRICS, then the names
    HostXform xform;                                        // notional to device
    GlyphOutline outline;  // given by whoever reads the file's glyphs (the drawing front)
    // What FONTOBJ_cGetGlyphs handed out last.
    HostPath glyphPath;
    GLYPHDATA glyphData{};

    // `faceIndex`: the engine's face number (1 for a single font).
    HostFont(std::shared_ptr<const std::vector<std::uint8_t>> fileBytes, ULONG faceIndex, const FontFacts& facts,
             FLONG simulations, const XFORML& notionalToDevice);
    ~HostFont();
    HostFont(const HostFont&) = delete;
    HostFont& operator=(const HostFont&) = delete;
};

struct HOSTGDI_API HostString {
    STROBJ so{};
    std::u16string text;             // characters, or glyph indices
    std::vector<GLYPHPOS> positions;  // device units, each with its glyph's handle
    std::size_t enumAt = 0;

    // `glyphs`: the glyph index of each character (its handle). `exposePositions`:
    // the driver finds the array in the string object; otherwise it enumerates them.
    HostString(std::u16string characters, std::vector<HGLYPH> glyphs, std::vector<POINTL> origins, bool glyphIndices,
               bool exposePositions);
    ~HostString();
    HostString(const HostString&) = delete;
    HostString& operator=(const HostString&) = delete;
};

}  // namespace hostgdi
