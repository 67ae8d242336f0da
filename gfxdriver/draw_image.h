// Source bitmaps as images of the page: the part of the source that exists,
// its rows converted to what the engine reads (1, 4, 8 bits of palette
// indices or 24 bits of red, green, blue), downsampled by the settings'
// threshold rule, placed on the target rectangle. Sources of JPEG and PNG
// data go to drawPicture.
#pragma once

#include "gfxdriver/driver_device.h"

namespace korvipdf {

// A 16- or 32-bit pixel as a colour (red in the low byte): through the
// translation, or without one by the masks such a surface has by default
// (5-5-5 and 8-8-8, red highest).
ULONG pixelColour(int bits, ULONG value, XLATEOBJ* translation);

// Draws `width` by `height` source pixels from `origin` onto the target
// rectangle (which may be larger or smaller: the placement scales) inside a
// block of its own, clipped by `clip`. TRUE also when nothing of the source
// is left after clipping it to the bitmap; FALSE for a format or bits it
// cannot read. The raster operation matters to a 1-bit source alone, which
// stays a black-and-white image: SRCAND makes it a stencil of its dark
// colour that leaves the page as it is under its white, NOTSRCCOPY inverts
// its colours; every other operation draws it as it is.
bool drawImage(DriverDevice& device, CLIPOBJ* clip, SURFOBJ& source, POINTL origin, LONG width, LONG height,
               const RECTL& target, XLATEOBJ* translation, ROP4 rop = 0xCCCC);

}  // namespace korvipdf
