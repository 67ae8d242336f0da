// Text pieces of a font's objects that need no system font: the ToUnicode
// CMap of a glyph-coded font and the fixed width tables of fonts that are not
// embedded and written with a predefined CMap.
#pragma once

#include "engine/text/text_records.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace korvi {

// The CMap from glyph codes to Unicode for the font /TT<index>; `used` is in
// glyph order.
std::string toUnicodeCMap(std::int32_t index, std::span<const GlyphPlacement> used);

// The /W entries of a font that is not embedded, from its widths: for the
// Japanese character set by the code page's one- and two-byte codes, for the
// others the ASCII range and the blank.
using WidthOf = std::function<int(unsigned code)>;
std::string fixedWidths(std::uint8_t charSet, const WidthOf& unicodeWidth, const WidthOf& codeWidth);

}  // namespace korvi
