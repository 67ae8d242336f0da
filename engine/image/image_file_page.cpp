#include "engine/image/image_file_page.h"

#include <cmath>
#include <cstdio>

namespace korvi {

namespace {

// JPEG cannot code more pixels each way; the row buffer and the engine's
// 32-bit sizes are then far from their limits too.
constexpr std::uint32_t kMaxSide = 65500;
// The largest page a PDF reader shows: 200 inches.
constexpr double kMaxPagePoints = 14400;
// The smallest side a page may have.
constexpr double kMinPagePoints = 1;
// Used when the file names no resolution, or a useless one.
constexpr double kFallbackDpi = 96;

// To a tenth: files that store whole pixels per metre say 299.9994 for the
// 300 dpi they were written with. 0 when it cannot be used.
double tenths(double dpi) {
    const double value = std::isfinite(dpi) ? std::round(dpi * 10) / 10 : 0;
    return value > 0 ? value : 0;
}

std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", value);
    return text;
}

// The matrix [a b c d e f] of the unit square, with e and f from the page's
// lower left corner, for each orientation; w and h are the page's size.
ImagePlacement orientedMatrix(int orientation, double w, double h) {
    switch (orientation) {
    case 2: return {-w, 0, 0, h, w, 0};    // mirrored
    case 3: return {-w, 0, 0, -h, w, h};   // half round
    case 4: return {w, 0, 0, -h, 0, h};    // upside down
    case 5: return {0, -h, -w, 0, w, h};   // rows and columns exchanged
    case 6: return {0, -h, w, 0, 0, h};    // the first row on the right
    case 7: return {0, h, w, 0, 0, 0};
    case 8: return {0, h, -w, 0, w, 0};    // the first row on the left
    default: return {w, 0, 0, h, 0, 0};
    }
}

}  // namespace

bool placeImageFile(const platform::ImageFrame& frame, ImageFilePage& page, std::string& error) {
    if (frame.width == 0 || frame.height == 0) {
        error = "the image has no pixels";
        return false;
    }
    if (frame.width > kMaxSide || frame.height > kMaxSide) {
        error = "the image is " + std::to_string(frame.width) + " by " + std::to_string(frame.height) +
                " pixels; at most " + std::to_string(kMaxSide) + " pixels each way can be converted";
        return false;
    }
    double dpiX = tenths(frame.dpiX), dpiY = tenths(frame.dpiY);
    double across = dpiX > 0 ? frame.width * (1.0 / dpiX) * 72.0 : 0;
    double down = dpiY > 0 ? frame.height * (1.0 / dpiY) * 72.0 : 0;
    if (across < kMinPagePoints || down < kMinPagePoints) {
        // No resolution given; a picture of one pixel still makes a point.
        dpiX = std::fmin(kFallbackDpi, 72.0 * frame.width);
        dpiY = std::fmin(kFallbackDpi, 72.0 * frame.height);
        across = frame.width * (1.0 / dpiX) * 72.0;
        down = frame.height * (1.0 / dpiY) * 72.0;
    }
    const bool turned = frame.orientation >= 5 && frame.orientation <= 8;
    page.width = turned ? down : across;
    page.height = turned ? across : down;
    if (page.width > kMaxPagePoints || page.height > kMaxPagePoints) {
        error = "at its resolution the image is " + number(page.width / 72) + " by " + number(page.height / 72) +
                " inches, larger than a PDF page can be (200 inches)";
        return false;
    }
    page.placement = orientedMatrix(frame.orientation, page.width, page.height);
    // The placement measures f down from the top of the page.
    page.placement.f = page.height - page.placement.f;
    return true;
}

}  // namespace korvi
