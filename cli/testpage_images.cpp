/*
 * Supplies the test page's contents as plain data, so that a drawing routine needs only to place
 * and paint them. Pictures are not stored: each carries a function that computes one row of pixels
 * from formulas when asked. The caller passes that function a zeroed buffer of one packed row,
 * since the 1-bit and 4-bit pictures only OR bits in.
 */
#include "cli/testpage_images.h"

#include <algorithm>
#include <cmath>

namespace cli {
namespace {

constexpr std::uint32_t rgb(int r, int g, int b) {
    return std::uint32_t(r) | std::uint32_t(g) << 8 | std::uint32_t(b) << 16;
}

}  // namespace

// Two columns and three rows at a pitch of 48 points: with top = 398 the rows start at 398, 446
// and 494.
std::vector<TestImage> testPageImages(double top) {
    const double left = 184, size = 42, gap = 6;
    auto photo = [](int y, std::uint8_t* row) {
        for (int x = 0; x < 160; ++x) {
            const double d = std::hypot(x - 60.0, y - 50.0);
            // Red fades with distance from (60, 50). The farthest pixel, (159, 159), gives about
            // 235.6, within the clamp that keeps the byte from wrapping.
            row[3 * x] = static_cast<std::uint8_t>(255 - std::min(d * 1.6, 255.0));
            // Swings between 20 and 220 at most, so it fits a byte.
            row[3 * x + 1] = static_cast<std::uint8_t>(120 + 100 * std::sin(x / 25.0) * std::cos(y / 30.0));
            row[3 * x + 2] = static_cast<std::uint8_t>(y * 255 / 159);
        }
    };
    std::vector<std::uint32_t> ramp;
    for (std::uint32_t v = 0; v < 256; ++v) ramp.push_back(rgb(v, v, v));
    std::vector<std::uint32_t> sixteen;
    for (int k = 0; k < 16; ++k) sixteen.push_back(rgb(k * 17, 255 - k * 12, (k * 97) % 256));
    std::vector<TestImage> out;
    out.push_back({160, 160, 24, false, {}, 2, photo, left, top, size});
    out.push_back({256, 256, 8, true, ramp, 1,
                   [](int y, std::uint8_t* row) {
                       // The ramp runs dark to light in the top half and back in the bottom half.
                       for (int x = 0; x < 256; ++x) row[x] = static_cast<std::uint8_t>(y < 128 ? x : 255 - x);
                   },
                   left + size + gap, top, size});
    out.push_back({200, 200, 1, false, {rgb(0, 0, 0), rgb(255, 255, 255)}, 2,
                   [](int y, std::uint8_t* row) {
                       for (int x = 0; x < 200; ++x) {
                           const bool ring = static_cast<int>(std::hypot(x - 100.0, y - 100.0)) / 12 % 2 == 0;
                           const bool check = (x / 25 + y / 25) % 2 == 0;
                           // White where rings 12 pixels wide and squares of 25 disagree; the
                           // leftmost pixel takes the top bit.
                           if (ring != check) row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
                       }
                   },
                   left, top + size + gap, size});
    out.push_back({64, 64, 4, false, sixteen, 1,
                   [](int y, std::uint8_t* row) {
                       for (int x = 0; x < 64; ++x) {
                           // Cells of 16 pixels show all sixteen entries: (40, 20) gives 2 + 1 * 4
                           // = 6.
                           const int index = (x / 16 + (y / 16) * 4) % 16;
                           // Two pixels share a byte, the even one in the high half.
                           row[x / 2] |= static_cast<std::uint8_t>(x % 2 ? index : index << 4);
                       }
                   },
                   left + size + gap, top + size + gap, size});
    out.push_back({160, 160, 24, false, {}, 2, photo, left, top + 2 * (size + gap), size});
    out.push_back({160, 160, 24, false, {}, 2, photo, left + size + gap, top + 2 * (size + gap), size});
    return out;
}

std::vector<std::uint32_t> colourStripSwatches() {
    return {rgb(255, 0, 0),   rgb(0, 255, 0),   rgb(0, 0, 255),     rgb(0, 255, 255),
            rgb(255, 0, 255), rgb(255, 255, 0), rgb(128, 128, 128), rgb(90, 40, 20)};
}

TestTile checkerTile() { return {{rgb(0, 60, 200), rgb(255, 220, 0)}, {0xF0, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F, 0x0F}}; }

// The 0 bit moves one pixel right on each row, so repeated tiles join into unbroken diagonals.
TestTile hatchTile() { return {{rgb(0, 0, 0), rgb(255, 255, 255)}, {0x7F, 0xBF, 0xDF, 0xEF, 0xF7, 0xFB, 0xFD, 0xFE}}; }

// The first five baselines sit 7 or 8 points above the rules drawn by drawTestPageFront.
std::vector<BandLabel> testPageLabels() {
    return {{142, u"Line joins (miter, round, bevel) and caps"},
            {238, u"Dash patterns"},
            {378, u"Fill rules: nonzero and even-odd"},
            {538, u"Clipping and images"},
            {652, u"Colours and a grey ramp"},
            {800, u"Line widths from 0.1 to 8 points"}};
}

}  // namespace cli
