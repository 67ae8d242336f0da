// The drawing front's region painting (fill, paint and frame a region, move
// the clip region), single pixels, PolyDraw and AngleArc.
#include "hostgdi/drawing_context.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace hostgdi {
namespace {

// The pixels of `region` whose neighbours up to `reach` pixels away along one
// axis are all inside it: the intersection of the region moved by every
// distance in [-reach, reach], built by doubling the covered distance.
Region erode(const Region& region, LONG reach, bool vertical) {
    auto moved = [vertical](const Region& r, LONG d) { return vertical ? r.offset(0, -d) : r.offset(-d, 0); };
    const LONG span = 2 * reach;
    Region eroded = region;  // pixels whose [0, covered] neighbours are inside
    for (LONG covered = 0; covered < span && !eroded.empty();) {
        const LONG step = std::min(covered + 1, span - covered);
        eroded = eroded.combine(moved(eroded, step), RegionOp::And);
        covered += step;
    }
    return vertical ? eroded.offset(0, reach) : eroded.offset(reach, 0);
}

// The frame's widths beyond which a frame is the whole region on any sheet.
constexpr double kWidestFrame = 1 << 20;

}  // namespace

// ---- Regions --------------------------------------------------------------

Region DrawingContext::surfaceRegion(const std::vector<RECTL>& rects) const {
    std::vector<RECTL> device;
    device.reserve(rects.size());
    for (const RECTL& r : rects) device.push_back(surfaceRect(surfaceMap(), r.left, r.top, r.right, r.bottom));
    return Region::fromRects(device);
}

bool DrawingContext::fillDeviceRegion(const Region& region, const Brush& brush, bool withMix) {
    // The rectangles never overlap, so either fill rule covers their union.
    HostPath path;
    appendRegionPath(path, region.rects());
    const Brush kept = state_.brush;
    state_.brush = brush;
    const bool ok = draw(path, false, true, withMix);
    state_.brush = kept;
    return ok;
}

bool DrawingContext::fillRegion(const std::vector<RECTL>& rects, const Brush& brush) {
    return fillDeviceRegion(surfaceRegion(rects), brush, false);
}

bool DrawingContext::paintRegion(const std::vector<RECTL>& rects) {
    return fillDeviceRegion(surfaceRegion(rects), state_.brush, true);
}

bool DrawingContext::frameRegion(const std::vector<RECTL>& rects, const Brush& brush, double width, double height) {
    // The frame's width and height are logical lengths.
    const Matrix m = toDevice();
    const double w = std::abs(width) * std::hypot(m.m11, m.m12), h = std::abs(height) * std::hypot(m.m21, m.m22);
    if (!std::isfinite(w) || !std::isfinite(h)) return false;
    auto pixels = [](double v) { return static_cast<LONG>(std::max(1.0, std::round(std::min(v, kWidestFrame)))); };
    const Region region = surfaceRegion(rects);
    // The inside keeps the pixels at least the frame's width from every edge.
    const Region inside = erode(erode(region, pixels(w), false), pixels(h), true);
    return fillDeviceRegion(region.combine(inside, RegionOp::Diff), brush, false);
}

bool DrawingContext::setPixel(PointD p, COLORREF color) {
    const PointD d = toDevice().apply(p);
    if (!std::isfinite(d.x) || !std::isfinite(d.y) || std::abs(d.x) > 1e7 || std::abs(d.y) > 1e7) return false;
    const LONG x = static_cast<LONG>(std::floor(d.x)), y = static_cast<LONG>(std::floor(d.y));
    return fillDeviceRegion(Region(RECTL{x, y, x + 1, y + 1}), Brush{BS_SOLID, color & 0xFFFFFF, 0, nullptr, false}, false);
}

bool DrawingContext::offsetClip(double dx, double dy) {
    if (!state_.clip || state_.clipIsMeta) return true;  // no clip region: nothing to move
    const Matrix m = toDevice();
    const double x = dx * m.m11 + dy * m.m21, y = dx * m.m12 + dy * m.m22;
    if (!std::isfinite(x) || !std::isfinite(y) || std::abs(x) > 1e7 || std::abs(y) > 1e7) return false;
    applyClip(state_.clip->offset(static_cast<LONG>(std::lround(x)), static_cast<LONG>(std::lround(y))),
              RegionOp::Copy);
    return true;
}

// ---- PolyDraw and AngleArc -------------------------------------------------

bool DrawingContext::polyDraw(const std::vector<PointD>& points, const std::vector<BYTE>& types) {
    if (points.size() != types.size()) return false;
    // GDI draws nothing of a list it cannot take whole: check it first.
    for (std::size_t k = 0; k < types.size(); ++k) {
        const BYTE kind = types[k] & ~PT_CLOSEFIGURE;
        if (kind == PT_BEZIERTO) {
            if (k + 2 >= types.size() || (types[k + 1] & ~PT_CLOSEFIGURE) != PT_BEZIERTO ||
                (types[k + 2] & ~PT_CLOSEFIGURE) != PT_BEZIERTO)
                return false;
            k += 2;
        } else if (kind != PT_LINETO && types[k] != PT_MOVETO) {
            return false;
        }
    }
    std::unique_ptr<HostPath> local;
    HostPath& path = target(local);
    if (local) figureOpen_ = false;
    for (std::size_t k = 0; k < points.size(); ++k) {
        const BYTE kind = types[k] & ~PT_CLOSEFIGURE;
        if (types[k] == PT_MOVETO) {
            state_.position = points[k];
            figureOpen_ = false;
            continue;
        }
        ensureFigure(path);
        if (kind == PT_LINETO) {
            path.lineTo(fix(points[k]));
        } else {
            path.bezierTo(fix(points[k]), fix(points[k + 1]), fix(points[k + 2]));
            k += 2;
        }
        state_.position = points[k];
        if (types[k] & PT_CLOSEFIGURE) {
            path.closeFigure();
            figureOpen_ = false;
        }
    }
    if (local) figureOpen_ = false;
    return finishOpen(local);
}

bool DrawingContext::angleArc(PointD centre, double radius, double startDegrees, double sweepDegrees) {
    // More than a few turns draw nothing new; the limit keeps the curve short.
    constexpr double kMostDegrees = 360 * 4;
    if (!(radius >= 0) || !std::isfinite(radius) || !std::isfinite(startDegrees) || !std::isfinite(sweepDegrees))
        return false;
    const double sweep = std::clamp(sweepDegrees, -kMostDegrees, kMostDegrees) * std::numbers::pi / 180;
    const double start = std::fmod(startDegrees, 360) * std::numbers::pi / 180;
    std::unique_ptr<HostPath> local;
    HostPath& path = target(local);
    if (local) figureOpen_ = false;
    // Counterclockwise for a positive sweep, whatever the arc direction.
    addArcSweep(path, centre.x, centre.y, radius, radius, start, sweep, 1);
    if (local) figureOpen_ = false;
    return finishOpen(local);
}

}  // namespace hostgdi
