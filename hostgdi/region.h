// Device-space regions as GDI keeps them: horizontal bands, each with sorted
// spans that do not touch, so that the rectangles never overlap and an
// even-odd clip of them is their union.
#pragma once

#include "hostgdi/drawing_objects.h"

#include <utility>
#include <vector>

namespace hostgdi {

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
    // the rows of `within`.
    static Region fromPolygons(const std::vector<std::vector<std::pair<double, double>>>& polygons, bool winding,
                               const RECTL& within);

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
