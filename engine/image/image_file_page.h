// Where a picture of an image file goes: a page of its upright size at its
// own resolution, and the matrix that draws its stored rows upright on it.
#pragma once

#include "engine/image/image_records.h"
#include "platform/image_decoder.h"

#include <string>

namespace korvi {

struct ImageFilePage {
    double width = 0;   // points
    double height = 0;
    // The image's unit square on the page (f measured down from the top).
    ImagePlacement placement{};
};

// False with `error` set (the cause) when the picture has no pixels, more
// than a PDF image can hold, or would make a page larger than 200 inches.
// A resolution that is missing, not finite, or that would make a side of
// less than a point counts as none: 96 dpi is used instead for both sides.
bool placeImageFile(const platform::ImageFrame& frame, ImageFilePage& page, std::string& error);

}  // namespace korvi
