// Rasters of the pages our PDFs render to, read from the binary PPM files
// pdftoppm writes without -png.
#pragma once

#include "tests/support/tool.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace testsupport {

struct Raster {
    int width = 0, height = 0;
    std::string pixels;  // red, green, blue per pixel, rows from the top
    // Red in the low byte; 0xFFFFFFFF outside the picture.
    std::uint32_t at(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return 0xFFFFFFFF;
        const std::size_t k = (static_cast<std::size_t>(y) * width + x) * 3;
        return std::uint8_t(pixels[k]) | std::uint8_t(pixels[k + 1]) << 8 |
               std::uint32_t(std::uint8_t(pixels[k + 2])) << 16;
    }
};

inline Raster readPpm(const std::string& path) {
    const std::string bytes = readFile(path);
    Raster r;
    int maxValue = 0, used = 0;
    if (std::sscanf(bytes.c_str(), "P6 %d %d %d%n", &r.width, &r.height, &maxValue, &used) != 3) return {};
    r.pixels = bytes.substr(used + 1);
    return r;
}

}  // namespace testsupport
