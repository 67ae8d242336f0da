// An OpenJPEG image of width x height pixels in three 8-bit sRGB components,
// its samples allocated: the whole picture as one tile, as the benchmarks
// code it with the bare codec.
#pragma once

#include <openjpeg.h>

namespace bench {

inline opj_image_t* wholeJpxImage(int width, int height) {
    opj_image_cmptparm_t parts[3]{};
    for (auto& p : parts) {
        p.dx = p.dy = 1;
        p.w = static_cast<OPJ_UINT32>(width);
        p.h = static_cast<OPJ_UINT32>(height);
        p.prec = 8;
    }
    opj_image_t* image = opj_image_create(3, parts, OPJ_CLRSPC_SRGB);
    if (image) {
        image->x1 = static_cast<OPJ_UINT32>(width);
        image->y1 = static_cast<OPJ_UINT32>(height);
    }
    return image;
}

}  // namespace bench
