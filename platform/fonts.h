// The system's fonts, as the engine needs them: a font chosen from a
// LOGFONTW-like description, its tables by tag (as GetFontData reads them),
// its outline text metrics and its character widths. win32: GDI on a screen
// device context; host: fontconfig chooses the file, FreeType reads it, and
// the metrics are computed as Windows computes them from the font's tables.
#pragma once

#include "platform/wintypes.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

// The fields of a LOGFONTW that choose the font.
struct FontSpec {
    LONG height = -1000;  // negative: em height; positive: cell height
    LONG weight = 400;
    bool italic = false;
    BYTE charSet = 0;
    BYTE pitchAndFamily = 0;
    WString faceName;
};

// Outline text metrics in the units of the requested height.
struct FontMetrics {
    int ascent = 0;
    int descent = 0;
    int internalLeading = 0;
    int externalLeading = 0;
    int averageWidth = 0;
    int maximumWidth = 0;
    int digitizedAspectX = 96;
    int digitizedAspectY = 96;
    int italicAngle = 0;  // tenths of a degree, counter-clockwise
};

class SystemFont {
public:
    // Null when the system has no font at all for the description.
    static std::unique_ptr<SystemFont> create(const FontSpec& spec);
    virtual ~SystemFont() = default;

    // A table by its big-endian tag, whole; tag 0 is the whole font file.
    // Nothing when the font lacks it.
    virtual std::optional<std::vector<std::uint8_t>> data(std::uint32_t tag) = 0;
    // The font's number in a collection file (0 for a file of one font).
    virtual int faceNumber() const { return 0; }
    virtual std::optional<FontMetrics> metrics() = 0;
    // Advance (A + B + C) of a character, in the units of the requested height.
    virtual std::optional<int> charWidth(char16_t character) = 0;
    // The same for a one- or two-byte code of the font's code page.
    virtual std::optional<int> codeWidth(unsigned codePage, unsigned code) = 0;
};

}  // namespace platform
