// The class of an incoming bitmap and the filter its data is written with.
#pragma once

#include "engine/pdf/output_stream.h"

#include <cstdint>

namespace korvi {

// Which group of image settings applies. Palette images of 4 bits, and of 8
// bits that are not grey, have no class: they are always written with Flate.
enum class ImageClass { Colour, Grey, BlackAndWhite, Palette };

ImageClass classifyImage(std::int32_t bitsPerPixel, bool isGray);

// The filter for an image of the given class settings' compression index.
// JPEG and JPEG 2000 need more than 64 pixels in each direction for colour
// images; grey images keep them at any size.
FilterMode chooseImageFilter(std::int32_t bitsPerPixel, bool isGray, std::int32_t compression, std::int32_t width,
                             std::int32_t height);

// What the dictionary must say besides the filter's name.
struct FilterParameters {
    // Flate rows coded with PNG predictors: the samples' layout (0: none).
    std::int32_t predictorColours = 0;
    std::int32_t predictorBits = 8;
    // JPEG colour samples that are not YCbCr although no marker says so.
    bool noColourTransform = false;
};

// The dictionary entries naming the filter and its parameters (empty for none).
void writeFilterEntries(OutputStream& out, FilterMode filter, std::int32_t width,
                        const FilterParameters& parameters = {});

}  // namespace korvi
