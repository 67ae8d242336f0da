// The size an image is written at, from its class settings and the size it is
// drawn at: only a direction whose resolution is above the threshold is
// reduced, to the target resolution. Bitmaps under 64 pixels in either
// direction are never resampled. The driver decides it when it fills the
// engine's ImageRequest.
#pragma once

#include "engine/image/image_records.h"

#include <algorithm>
#include <cstdint>

namespace korvipdf {

struct DownsamplePlan {
    std::int32_t targetWidth;
    std::int32_t targetHeight;
    std::int32_t method;  // 0 when nothing is resampled
};

inline DownsamplePlan planDownsampling(const ImageClassSettings& settings, std::int32_t sourceWidth,
                                       std::int32_t sourceHeight, double widthInches, double heightInches) {
    DownsamplePlan plan{sourceWidth, sourceHeight, settings.method};
    if (settings.method == 0 || sourceWidth < 64 || sourceHeight < 64) return {sourceWidth, sourceHeight, 0};
    if (widthInches > 0 && sourceWidth / widthInches > settings.threshold)
        plan.targetWidth = static_cast<std::int32_t>(widthInches * settings.target);
    if (heightInches > 0 && sourceHeight / heightInches > settings.threshold)
        plan.targetHeight = static_cast<std::int32_t>(heightInches * settings.target);
    // Never larger than the source, never empty.
    plan.targetWidth = std::clamp(plan.targetWidth, 1, sourceWidth);
    plan.targetHeight = std::clamp(plan.targetHeight, 1, sourceHeight);
    if (plan.targetWidth == sourceWidth && plan.targetHeight == sourceHeight) plan.method = 0;
    return plan;
}

}  // namespace korvipdf
