// PNG's five row filters, shared by the coder that applies them and the
// decoder that undoes them: the guess each makes of a byte from its left,
// upper and upper-left neighbours (0 outside the image).
#pragma once

#include <cstdint>
#include <cstdlib>

namespace korvi::png {

enum Filter : std::uint8_t { kNone = 0, kSub = 1, kUp = 2, kAverage = 3, kPaeth = 4 };

constexpr int guess(Filter kind, int left, int up, int upLeft) {
    switch (kind) {
        case kSub: return left;
        case kUp: return up;
        case kAverage: return (left + up) / 2;
        case kPaeth: {
            const int p = left + up - upLeft;
            const int pa = p > left ? p - left : left - p, pb = p > up ? p - up : up - p,
                      pc = p > upLeft ? p - upLeft : upLeft - p;
            return pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
        }
        default: return 0;
    }
}

}  // namespace korvi::png
