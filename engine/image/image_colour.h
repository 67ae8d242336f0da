// Where the document's colour mode meets image samples. Images are written
// in device colour for now; the colour manager's conversions (rows and
// palettes through its transform, CMYK promotion, ICC-based spaces) plug in
// here and nowhere else in the image code.
#pragma once

#include "engine/color/color_manager.h"

#include <cstdint>
#include <vector>

namespace korvi::image_colour {

// True when 24-bit images are to be written as CMYK (32 bits per pixel).
inline bool promotesToCmyk(const ColorManager&) { return false; }

// One row of `pixels` 24-bit (or, after promotion, 32-bit) pixels, in place.
inline void convertRow(const ColorManager&, std::uint8_t*, std::size_t, std::int32_t) {}

// The palette as the lookup table will hold it.
inline std::vector<std::uint32_t> convertPalette(const ColorManager&, std::vector<std::uint32_t> palette) {
    return palette;
}

// The colour space of direct samples with this many components.
inline const char* directSpace(const ColorManager&, std::int32_t components) {
    return components == 1 ? "/DeviceGray" : components == 4 ? "/DeviceCMYK" : "/DeviceRGB";
}

// The base space of an indexed image.
inline const char* indexedBase(const ColorManager&) { return "/DeviceRGB"; }

}  // namespace korvi::image_colour
