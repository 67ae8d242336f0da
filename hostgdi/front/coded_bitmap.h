// Bitmaps whose bits are a whole JPEG or PNG file (BI_JPEG, BI_PNG), decoded
// where the front needs their pixels: the driver does not take them, or the
// drawing asks for more than a copy (a raster operation on a stretched copy,
// a turned world). libjpeg and libpng stand in for the system's decoders;
// PNG transparency shows white paper.
#pragma once

#include "hostgdi/front/bitmap.h"

#include <optional>
#include <string>

namespace hostgdi {

// The picture as a 24-bit top-down bitmap of the size its header gave;
// nothing, with the reason in `error` (kBitmapTooLarge past the front's
// limits), when it cannot be decoded or is of another size.
std::optional<Dib> decodeCoded(const Dib& coded, std::string* error);

}  // namespace hostgdi
