/*
 * Works out which source pixels of an image exist, how to downsample them and where they land on
 * the page. planFor takes an area as sourceInside fills it and one of the settings classSettingsOf
 * points to. No state is kept between calls.
 */
#include "gfxdriver/image_target.h"

#include "common/driver_devmode.h"
#include "gfxdriver/draw_pieces.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>

using velmocommon::DriverSettings;

namespace korvipdf {

// classSettingsOf casts into the record in place, so its groups must lie exactly one
// ImageClassSettings apart.
static_assert(offsetof(DriverSettings, grayDownsampleMethod) - offsetof(DriverSettings, colorDownsampleMethod) ==
              sizeof(ImageClassSettings));
static_assert(offsetof(DriverSettings, monoDownsampleMethod) - offsetof(DriverSettings, grayDownsampleMethod) ==
              sizeof(ImageClassSettings));

bool sourceInside(POINTL origin, LONG width, LONG height, SIZEL size, SourceArea& area) {
    LONG x = origin.x, y = origin.y, w = width, h = height;
    // The overhang comes off the width: x -10, width 50 becomes x 0, width 40, then 30 if the
    // source is 30 wide.
    if (x < 0) w += x, x = 0;
    if (y < 0) h += y, y = 0;
    w = std::min<LONG>(w, size.cx - x);
    h = std::min<LONG>(h, size.cy - y);
    area = SourceArea{x, y, w, h};
    return w > 0 && h > 0;
}

// The pointers reach into the device's own record and are valid only while it lives.
DeviceClassSettings classSettingsOf(const DriverDevice& device) {
    const DriverSettings& s = device.settings->settings;
    return {reinterpret_cast<const ImageClassSettings*>(&s.colorDownsampleMethod),
            reinterpret_cast<const ImageClassSettings*>(&s.grayDownsampleMethod),
            reinterpret_cast<const ImageClassSettings*>(&s.monoDownsampleMethod)};
}

DownsamplePlan planFor(const DriverDevice& device, const ImageClassSettings& settings, const SourceArea& area,
                       const RECTL& target) {
    const DeviceToPoints to(device);
    // A resolution of zero or less counts as 1, keeping the divisions finite.
    const double r = to.resolution() > 0 ? to.resolution() : 1;
    return planDownsampling(settings, area.width, area.height, std::abs(target.right - target.left) / r,
                            std::abs(target.bottom - target.top) / r);
}

ImagePlacement placementOf(const DriverDevice& device, const RECTL& target) {
    // Differences stay signed here, unlike in planFor: left 100, right 40 gives -60, which
    // mirrors.
    const DeviceToPoints to(device);
    return ImagePlacement{to.lengthAtDevice(target.right - target.left), 0, 0,
                          to.lengthAtDevice(target.bottom - target.top), to.atDevice(target.left),
                          to.atDevice(target.bottom)};
}

RECTL orderedBounds(const RECTL& target) {
    return RECTL{std::min(target.left, target.right), std::min(target.top, target.bottom),
                 std::max(target.left, target.right), std::max(target.top, target.bottom)};
}

}  // namespace korvipdf
