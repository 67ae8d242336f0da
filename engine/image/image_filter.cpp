/*
 * Sorts a bitmap into a class by its bit depth, turns that class and a compression index into a
 * filter, and writes the dictionary entries that name a filter. The choice calls the
 * classification itself, while the entries are written from whatever filter the caller passes. No
 * state is kept between calls.
 */
#include "engine/image/image_filter.h"

namespace korvi {

// The grey flag counts at 8 bits only: a 1-bit image is black and white with or without it, and a
// 4-bit one is Palette.
ImageClass classifyImage(std::int32_t bitsPerPixel, bool isGray) {
    if (bitsPerPixel == 24 || bitsPerPixel == 32) return ImageClass::Colour;
    if (bitsPerPixel == 8 && isGray) return ImageClass::Grey;
    if (bitsPerPixel == 1) return ImageClass::BlackAndWhite;
    return ImageClass::Palette;
}

FilterMode chooseImageFilter(std::int32_t bitsPerPixel, bool isGray, std::int32_t compression, std::int32_t width,
                             std::int32_t height) {
    switch (classifyImage(bitsPerPixel, isGray)) {
    case ImageClass::BlackAndWhite: {
        constexpr FilterMode bitonal[] = {FilterMode::Plain, FilterMode::CcittGroup3, FilterMode::CcittGroup4,
                                          FilterMode::RunLength};
        // The index is checked before it selects from the array, so -1 or 4 gives Flate.
        return compression >= 0 && compression < 4 ? bitonal[compression] : FilterMode::Flate;
    }
    case ImageClass::Palette:
        return FilterMode::Flate;
    case ImageClass::Grey:
    case ImageClass::Colour:
        break;
    }
    // Index 1 and values not tested below stay Flate.
    FilterMode filter = FilterMode::Flate;
    if (compression == 0) filter = FilterMode::Plain;
    if (compression == 2) filter = FilterMode::Dct;
    // JPEG 2000 has no CMYK here: CMYK images take JPEG instead.
    if (compression == 3) filter = bitsPerPixel == 32 ? FilterMode::Dct : FilterMode::Jpx;
    const bool lossy = filter == FilterMode::Dct || filter == FilterMode::Jpx;
    // One short side is enough: 64 by 1000 in colour becomes Flate, 65 by 65 keeps its filter.
    if (lossy && bitsPerPixel >= 24 && (width <= 64 || height <= 64)) filter = FilterMode::Flate;
    return filter;
}

void writeFilterEntries(OutputStream& out, FilterMode filter, std::int32_t width, const FilterParameters& parameters) {
    switch (filter) {
    case FilterMode::Flate:
        out.printf("/Filter /FlateDecode\r\n");
        // The decoder finds the row boundaries from these values, so they must match the coded
        // rows.
        if (parameters.predictorColours > 0)
            out.printf("/DecodeParms\r\n<<\r\n/Predictor 15\r\n/Colors %d\r\n/BitsPerComponent %d\r\n"
                       "/Columns %d\r\n>>\r\n",
                       parameters.predictorColours, parameters.predictorBits, width);
        break;
    case FilterMode::Dct:
        out.printf("/Filter/DCTDecode\r\n");
        if (parameters.noColourTransform) out.printf("/DecodeParms\r\n<<\r\n/ColorTransform 0\r\n>>\r\n");
        break;
    case FilterMode::CcittGroup3:
        out.printf("/Filter/CCITTFaxDecode\r\n/DecodeParms\r\n<<\r\n/K 0\r\n/Columns %d\r\n>>\r\n", width);
        break;
    case FilterMode::CcittGroup4:
        out.printf("/Filter/CCITTFaxDecode\r\n/DecodeParms\r\n<<\r\n/K -1\r\n/Columns %d\r\n>>\r\n", width);
        break;
    case FilterMode::RunLength: out.printf("/Filter/RunLengthDecode\r\n"); break;
    case FilterMode::Jpx: out.printf("/Filter/JPXDecode\r\n"); break;
    // Plain data gets no entry.
    default: break;
    }
}

}  // namespace korvi
