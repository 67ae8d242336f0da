// Sources that come as whole JPEG or PNG files (the bits of a BMF_JPEG or
// BMF_PNG surface) drawn as pictures of the page: the part drawn and the
// size the threshold rule writes it at go to the engine with the data,
// which keeps a JPEG as it is where nothing about it changes and decodes
// everything else once.
#pragma once

#include "gfxdriver/driver_device.h"

namespace korvipdf {

// As drawImage: `width` by `height` source pixels from `origin` onto the
// target rectangle, clipped by `clip`. FALSE for data the engine cannot
// draw, or whose own size is not the surface's.
bool drawPicture(DriverDevice& device, CLIPOBJ* clip, const SURFOBJ& source, POINTL origin, LONG width, LONG height,
                 const RECTL& target);

}  // namespace korvipdf
