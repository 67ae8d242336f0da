// Where the document's colour mode meets image samples: the colour manager
// converts rows (and, in CMYK, promotes them to four components); palettes
// are converted when the image's colour space is written.
#pragma once

#include "engine/color/color_manager.h"

#include <cstdint>
#include <vector>

namespace korvi::image_colour {

// True when 24-bit images are to be written as CMYK (32 bits per pixel).
inline bool promotesToCmyk(const ColorManager& colour) {
    return colour.mode() == static_cast<std::int32_t>(ColorMode::ConvertCmyk);
}

// One row of `pixels` pixels, in place: RGB samples at the row's start become
// the mode's samples (24 bits stay RGB, 32 bits are CMYK).
inline void convertRow(const ColorManager& colour, std::uint8_t* row, std::size_t pixels, std::int32_t) {
    colour.convertRow(row, pixels);
}

// The palette as the image keeps it (and compares it): converted when written.
inline std::vector<std::uint32_t> convertPalette(const ColorManager&, std::vector<std::uint32_t> palette) {
    return palette;
}

}  // namespace korvi::image_colour
