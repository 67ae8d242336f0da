// The pixels the image benchmarks code: a photograph-like row of 24-bit RGB,
// smooth gradients with some texture.
#pragma once

#include <cmath>
#include <vector>

namespace bench {

inline void makeRow(int y, int width, std::vector<unsigned char>& row) {
    for (int x = 0; x < width; ++x) {
        row[3 * x] = static_cast<unsigned char>(128 + 100 * std::sin(x / 97.0) * std::cos(y / 53.0));
        row[3 * x + 1] = static_cast<unsigned char>((x + y) / 30 % 256);
        row[3 * x + 2] = static_cast<unsigned char>(((x * 7) ^ (y * 3)) & 0x3F) | 0x80;
    }
}

}  // namespace bench
