// What every source drawn as an image of the page shares, a bitmap or a
// picture coded as a file: the part of the source that exists, the class
// settings of the device, the size the threshold rule writes it at, and
// the placement of the target rectangle.
#pragma once

#include "gfxdriver/downsample_plan.h"
#include "gfxdriver/driver_device.h"

namespace korvipdf {

struct SourceArea {
    LONG x = 0;
    LONG y = 0;
    LONG width = 0;
    LONG height = 0;
};

// The part of `width` by `height` pixels from `origin` that lies inside a
// source of `size` (the target rectangle stays as it is); false when nothing
// of it does.
bool sourceInside(POINTL origin, LONG width, LONG height, SIZEL size, SourceArea& area);

// The three class settings of the device's record.
struct DeviceClassSettings {
    const ImageClassSettings* colour;
    const ImageClassSettings* grey;
    const ImageClassSettings* mono;
};
DeviceClassSettings classSettingsOf(const DriverDevice& device);

// The size the area is written at, drawn over the target rectangle.
DownsamplePlan planFor(const DriverDevice& device, const ImageClassSettings& settings, const SourceArea& area,
                       const RECTL& target);

// The image's unit square onto the target rectangle (a target given right
// to left or bottom to top mirrors).
ImagePlacement placementOf(const DriverDevice& device, const RECTL& target);

// The target rectangle with its corners in order.
RECTL orderedBounds(const RECTL& target);

}  // namespace korvipdf
