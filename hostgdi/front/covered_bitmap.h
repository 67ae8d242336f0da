// Bitmaps drawn under a clip of the pixels they keep: what transparent,
// masked, blended, turned and gradient bitmaps leave out is left out by the
// clip, as a printer cannot read the page back to combine pixels with it.
#pragma once

#include "hostgdi/front/bitmap.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace hostgdi {

// The device rectangles covered by the source pixels `keep` accepts, drawn
// from `from` onto `target`: runs of each row, rows that round to nothing
// left out, so the rectangles never overlap. A row with the runs of the row
// above widens that row's rectangles, so a shape is as few rectangles as it
// has distinct rows.
// `columns(y, first, end)` may narrow the source columns of row y looked at.
template <typename Keep, typename Columns>
std::vector<RECTL> keptRects(const RECTL& target, const RECTL& from, Keep keep, Columns columns) {
    std::vector<RECTL> out;
    const double sx = double(target.right - target.left) / (from.right - from.left);
    const double sy = double(target.bottom - target.top) / (from.bottom - from.top);
    const auto edgeX = [&](LONG x) { return static_cast<LONG>(std::lround(target.left + (x - from.left) * sx)); };
    const auto edgeY = [&](LONG y) { return static_cast<LONG>(std::lround(target.top + (y - from.top) * sy)); };
    std::size_t above = 0;  // where the rectangles of the row above begin
    for (LONG y = from.top; y < from.bottom; ++y) {
        LONG top = edgeY(y), bottom = edgeY(y + 1);
        if (top > bottom) std::swap(top, bottom);
        if (top == bottom) continue;
        const std::size_t rowStart = out.size();
        LONG first = from.left, last = from.right;
        columns(y, first, last);
        for (LONG x = first; x < last;) {
            if (!keep(x, y)) {
                ++x;
                continue;
            }
            LONG end = x + 1;
            while (end < last && keep(end, y)) ++end;
            LONG left = edgeX(x), right = edgeX(end);
            if (left > right) std::swap(left, right);
            if (left < right) out.push_back(RECTL{left, top, right, bottom});
            x = end;
        }
        // Mirrored rows run right to left: keep each row's spans in order.
        std::sort(out.begin() + static_cast<std::ptrdiff_t>(rowStart), out.end(),
                  [](const RECTL& a, const RECTL& b) { return a.left < b.left; });
        const std::size_t runs = out.size() - rowStart;
        const bool sameAsAbove =
            runs > 0 && rowStart - above == runs &&
            std::equal(out.begin() + static_cast<std::ptrdiff_t>(above),
                       out.begin() + static_cast<std::ptrdiff_t>(rowStart),
                       out.begin() + static_cast<std::ptrdiff_t>(rowStart), [top](const RECTL& a, const RECTL& b) {
                           return a.left == b.left && a.right == b.right && a.bottom == top;
                       });
        if (sameAsAbove) {
            for (std::size_t k = above; k < rowStart; ++k) out[k].bottom = bottom;
            out.resize(rowStart);
        } else if (runs > 0) {
            above = rowStart;
        }
    }
    return out;
}

template <typename Keep>
std::vector<RECTL> keptRects(const RECTL& target, const RECTL& from, Keep keep) {
    return keptRects(target, from, keep, [](LONG, LONG&, LONG&) {});
}

// A 24-bit bitmap (top-down, blue, green, red) that the front renders
// itself, with a mark for each pixel it covers (the kinds of mark are the
// renderer's; zero is none).
class CoveredBitmap {
public:
    CoveredBitmap(LONG width, LONG height);

    LONG width() const { return bitmap_.width(); }
    LONG height() const { return bitmap_.height(); }
    unsigned char* row(LONG y) { return bitmap_.mutableRow(y); }
    std::uint8_t mark(LONG x, LONG y) const { return marks_[index(x, y)]; }
    void setMark(LONG x, LONG y, std::uint8_t mark) {
        marks_[index(x, y)] = mark;
        Columns& c = marked_[std::size_t(y)];
        c.first = std::min(c.first, x), c.end = std::max(c.end, x + 1);
    }

    // The device rectangles the marked pixels cover when the bitmap is drawn onto `target`.
    std::vector<RECTL> markedRects(const RECTL& target) const;
    // Gives each unmarked pixel within kEdgeReach of a marked one the colour
    // of the nearest (along rows and columns) and drops the marks. The clip
    // leaves those pixels out, but the driver's downsampling averages them
    // into the edges of what shows, and a lossy coder rings at an edge
    // there: a black surround would draw a dark seam.
    const Dib& extendEdges();
    // As far as downsampling to a twentieth of the device's resolution, or a
    // coder's blocks, reach.
    static constexpr LONG kEdgeReach = 32;

private:
    std::size_t index(LONG x, LONG y) const { return std::size_t(y) * std::size_t(width()) + std::size_t(x); }

    struct Columns {
        LONG first, end;  // none when first >= end
    };
    Dib bitmap_;
    std::vector<std::uint8_t> marks_;
    std::vector<Columns> marked_;  // each row's marked columns lie in [first, end)
};

}  // namespace hostgdi
