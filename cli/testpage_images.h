// The pictures, brush tiles and band labels of the printer's test page, shared by the
// page drawn through the engine alone and the page printed through the
// driver, so the two carry the same pixels.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace cli {

// One image: its pixels (24 bits as red, green, blue; else palette indices,
// rows packed from the top) and its place, a box `size` points wide whose
// top-left corner is (left, top) from the sheet's top-left corner.
struct TestImage {
    int width = 0, height = 0, bits = 0;
    bool gray = false;
    std::vector<std::uint32_t> palette;  // red in the low byte
    int compression = 0;                 // the engine-only page's filter
    std::function<void(int y, std::uint8_t* row)> row;
    double left = 0, top = 0, size = 0;
};

// A photograph-like gradient (twice more further down), a grey ramp, a
// bitonal pattern and a 4-bit palette image, from `top` down.
std::vector<TestImage> testPageImages(double top);

// The label under each band: its baseline from the sheet's top, and its words.
struct BandLabel {
    double y = 0;
    const char16_t* words = nullptr;
};
std::vector<BandLabel> testPageLabels();

// The colours of the colour-management strip's swatches.
std::vector<std::uint32_t> colourStripSwatches();

// An 8 by 8 tile of one bit a pixel: its two colours and its rows, the
// leftmost pixel in the top bit of each row's first byte.
struct TestTile {
    std::vector<std::uint32_t> palette;
    std::uint8_t rows[8];
};
// A blue and yellow checker, and a diagonal hatch whose 0 bits paint.
TestTile checkerTile();
TestTile hatchTile();

}  // namespace cli
