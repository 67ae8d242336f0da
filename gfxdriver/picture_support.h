// The driver's answers about sources that come as whole JPEG or PNG files:
// whether it takes one (the graphics engine asks through
// DrvQueryDeviceSupport, an application through the CHECKJPEGFORMAT and
// CHECKPNGFORMAT escapes and their support query). It takes what the
// engine can draw: JPEG of baseline or progressive coding in grey, RGB or
// CMYK (kept as it is where nothing about it changes), and every PNG of
// sound structure (decoded once).
#pragma once

#include "platform/ddi.h"

#include <cstdint>

namespace korvipdf {

// The engine's kind of picture (KORVI_PICTURE_JPEG or _PNG) of a source
// surface's format; 0 for a bitmap.
std::int32_t pictureKindOf(ULONG bitmapFormat);

// Whether the driver takes `size` bytes of `data` as a source of the kind.
bool takesPicture(std::int32_t kind, const void* data, ULONG size);

// DrvEscape's part: true when `code` is one of the two checks, or the support
// query for one of them; `result` is then the escape's answer (the check
// writes 1 or 0 into a DWORD of output; it needs that room).
bool pictureEscape(ULONG code, ULONG cjIn, const void* pvIn, ULONG cjOut, void* pvOut, ULONG& result);

}  // namespace korvipdf
