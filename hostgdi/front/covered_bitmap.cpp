/*
 * Works out which device rectangles show a bitmap's marked pixels, and prepares the pixels around
 * them for being drawn under that clip. Both steps read the marks and each row's marked column
 * range. extendEdges() reuses the marks as distances and then frees both, so mark(), setMark() and
 * markedRects() must come before it.
 */
#include "hostgdi/front/covered_bitmap.h"

namespace hostgdi {

// Each row starts with first = width and end = 0, an empty range that setMark() widens by min and
// max: a first mark at x = 5 gives [5, 6).
CoveredBitmap::CoveredBitmap(LONG width, LONG height)
    : bitmap_(Dib::blank(width, height, 24, true)), marks_(std::size_t(width) * std::size_t(height), 0),
      marked_(std::size_t(height), Columns{width, 0}) {}

std::vector<RECTL> CoveredBitmap::markedRects(const RECTL& target) const {
    return keptRects(
        target, RECTL{0, 0, width(), height()}, [&](LONG x, LONG y) { return mark(x, y) != 0; },
        [&](LONG y, LONG& first, LONG& end) { first = marked_[std::size_t(y)].first, end = marked_[std::size_t(y)].end; });
}

const Dib& CoveredBitmap::extendEdges() {
    const LONG w = width(), h = height();
    // The columns of each row within kEdgeReach of a marked pixel, along rows and columns.
    std::vector<Columns> reach(std::size_t(h), Columns{0, 0});
    // With w = 100 and a single mark at column 40 of row 50, rows 18 to 82 get the columns [8,
    // 73); other rows stay empty and are skipped by both passes.
    for (LONG y = 0; y < h; ++y) {
        LONG first = w, end = 0;
        for (LONG k = std::max<LONG>(0, y - kEdgeReach); k <= std::min<LONG>(h - 1, y + kEdgeReach); ++k)
            first = std::min(first, marked_[std::size_t(k)].first), end = std::max(end, marked_[std::size_t(k)].end);
        if (first < end) reach[std::size_t(y)] = {std::max<LONG>(0, first - kEdgeReach), std::min<LONG>(w, end + kEdgeReach)};
    }
    // The marks become each pixel's distance to a marked one, in two passes
    // over those columns: from the left and above, then from the right and below.
    constexpr std::uint8_t kFar = 255;
    for (std::uint8_t& d : marks_) d = d ? 0 : kFar;
    // Takes the neighbour's colour only when that shortens the distance. The sum is unsigned, so a
    // neighbour still at 255 gives 256 and is refused instead of wrapping to 0.
    const auto take = [](std::uint8_t& d, std::uint8_t near, unsigned char* px, const unsigned char* from) {
        if (unsigned(near) + 1 >= d) return;
        d = static_cast<std::uint8_t>(near + 1);
        px[0] = from[0], px[1] = from[1], px[2] = from[2];
    };
    for (LONG y = 0; y < h; ++y) {
        std::uint8_t* d = &marks_[index(0, y)];
        unsigned char* row = bitmap_.mutableRow(y);
        const std::uint8_t* dAbove = y > 0 ? d - w : nullptr;
        const unsigned char* above = y > 0 ? bitmap_.row(y - 1) : nullptr;
        for (LONG x = reach[std::size_t(y)].first; x < reach[std::size_t(y)].end; ++x) {
            if (d[x] == 0) continue;
            if (x > 0) take(d[x], d[x - 1], row + 3 * x, row + 3 * (x - 1));
            if (above) take(d[x], dAbove[x], row + 3 * x, above + 3 * x);
        }
    }
    // Runs bottom up and right to left so that the right and lower neighbours are already final.
    for (LONG y = h - 1; y >= 0; --y) {
        std::uint8_t* d = &marks_[index(0, y)];
        unsigned char* row = bitmap_.mutableRow(y);
        const std::uint8_t* dBelow = y + 1 < h ? d + w : nullptr;
        const unsigned char* below = y + 1 < h ? bitmap_.row(y + 1) : nullptr;
        for (LONG x = reach[std::size_t(y)].end - 1; x >= reach[std::size_t(y)].first; --x) {
            if (d[x] == 0) continue;
            if (x + 1 < w) take(d[x], d[x + 1], row + 3 * x, row + 3 * (x + 1));
            if (below) take(d[x], dBelow[x], row + 3 * x, below + 3 * x);
        }
    }
    marks_ = {};
    marked_ = {};
    return bitmap_;
}

}  // namespace hostgdi
