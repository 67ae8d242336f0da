// What every target's image decoders share: the sizes of their rows and
// their few warnings.
#include "platform/image_decoder.h"

#include <algorithm>

namespace platform {

namespace {

// A damaged file may repeat one complaint on every row.
constexpr std::size_t kMostWarnings = 4;

}  // namespace

int componentsOf(PixelLayout layout) {
    switch (layout) {
    case PixelLayout::Rgb:
    case PixelLayout::Lab: return 3;
    case PixelLayout::Cmyk: return 4;
    default: return 1;
    }
}

std::size_t rowBytes(PixelLayout layout, std::uint32_t width) {
    if (layout == PixelLayout::BlackAndWhite) return (std::size_t(width) + 7) / 8;
    return std::size_t(width) * static_cast<std::size_t>(componentsOf(layout));
}

void ImageDecoder::warn(const std::string& text) {
    if (warnings_.size() < kMostWarnings && std::find(warnings_.begin(), warnings_.end(), text) == warnings_.end())
        warnings_.push_back(text);
}

}  // namespace platform
