// Device-space regions as GDI keeps them: horizontal bands, each with sorted
// spans that do not touch, so that the rectangles never overlap and an
// even-odd clip of them is their union.
#pragma once

#include "hostgdi/services/drawing_objects.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace hostgdi {

// Device coordinates of regions are held within this, so that sums and
// differences of two never overflow.
constexpr std::int64_t kMaxCoordinate = std::int64_t{1} << 29;
// Work of scanning one set of polygons into a region (edges met, summed over
// the rows): a clip path of many edges that all cross the whole sheet would
// otherwise take hours. A page's real clip paths take a few thousandths of it.
constexpr std::uint64_t kMaxScanWork = std::uint64_t{1} << 27;

enum class RegionOp { And = 1, Or = 2, Xor = 3, Diff = 4, Copy = 5 };

struct Band {
    LONG top = 0;
    LONG bottom = 0;
    std::vector<std::pair<LONG, LONG>> spans;  // [left, right)
};

class Region {
public:
    Region() = default;
    explicit Region(const RECTL& r);
    static Region fromRects(const std::vector<RECTL>& rects);
    // The area a polygon set covers by the fill rule (alternate or winding),
    // sampled at pixel centres as the graphics engine fills a path, within
    // the rows of `within`; nothing past kMaxScanWork.
    static std::optional<Region> fromPolygons(const std::vector<std::vector<std::pair<double, double>>>& polygons,
                                              bool winding, const RECTL& within);

    Region combine(const Region& other, RegionOp op) const;
    bool empty() const { return bands_.empty(); }
    bool operator==(const Region& other) const;
    RectList rects() const;
    RECTL bounds() const;
    Region offset(LONG dx, LONG dy) const;

private:
    void coalesce();
    std::vector<Band> bands_;
};

}  // namespace hostgdi
