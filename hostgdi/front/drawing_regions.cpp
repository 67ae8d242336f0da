// The drawing front's clipping and regions: the clip region within the meta
// region, kept to the sheet and handed to the driver as one clip object;
// clip rectangles, regions and paths; and region painting (fill, paint and
// frame a region), single pixels and moving the clip region.
#include "hostgdi/front/drawing_context.h"

#include <algorithm>
#include <cmath>

namespace hostgdi {
namespace {

// The points of a figure's curves, each Bézier flattened into straight pieces.
std::vector<std::vector<std::pair<double, double>>> flatten(const HostPath& path) {
    std::vector<std::vector<std::pair<double, double>>> out;
    for (const PathFigure& f : path.figures) {
        std::vector<std::pair<double, double>> poly;
        auto at = [](POINTFIX p) { return std::pair<double, double>{p.x / 16.0, p.y / 16.0}; };
        poly.push_back(at(f.start));
        for (const PathRun& r : f.runs) {
            if (!r.bezier) {
                for (POINTFIX p : r.points) poly.push_back(at(p));
                continue;
            }
            for (std::size_t k = 0; k + 2 < r.points.size(); k += 3) {
                const auto p0 = poly.back(), p1 = at(r.points[k]), p2 = at(r.points[k + 1]), p3 = at(r.points[k + 2]);
                for (int s = 1; s <= 16; ++s) {
                    const double t = s / 16.0, u = 1 - t;
                    poly.emplace_back(u * u * u * p0.first + 3 * u * u * t * p1.first + 3 * u * t * t * p2.first + t * t * t * p3.first,
                                      u * u * u * p0.second + 3 * u * u * t * p1.second + 3 * u * t * t * p2.second + t * t * t * p3.second);
                }
            }
        }
        out.push_back(std::move(poly));
    }
    return out;
}

bool sameRects(const RectList& a, const RectList& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const RECTL& x, const RECTL& y) {
        return x.left == y.left && x.top == y.top && x.right == y.right && x.bottom == y.bottom;
    });
}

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

// ---- Clipping ------------------------------------------------------------

bool DrawingContext::selectClipPath(RegionOp op) {
    if (recording_ || !path_) return true;  // no path: the clip stays
    std::unique_ptr<HostPath> path = std::move(path_);
    const std::optional<Region> region =
        Region::fromPolygons(flatten(*path), state_.fillMode == WINDING, sheetRegion().bounds());
    if (!region) return false;
    applyClip(*region, op);
    return true;
}

// Clip regions keep to the sheet (the surface and the margins around it), so
// a picture placed on the whole sheet is clipped only where it asks to be.
Region DrawingContext::sheetRegion() const {
    const POINTL offset = dc_.caps().ptlPhysOffset;
    const SIZEL size = dc_.caps().szlPhysSize;
    return Region(RECTL{-offset.x, -offset.y, size.cx - offset.x, size.cy - offset.y});
}

RECTL DrawingContext::visibleBounds() const { return state_.clip ? state_.clip->bounds() : sheetRegion().bounds(); }

RECTL DrawingContext::cutTo(const RECTL& box, const RECTL& bounds) {
    return RECTL{std::max(box.left, bounds.left), std::max(box.top, bounds.top), std::min(box.right, bounds.right),
                 std::min(box.bottom, bounds.bottom)};
}

RECTL DrawingContext::visiblePart(const RECTL& box) const { return cutTo(box, visibleBounds()); }

// The clip kept is the clip region within the meta region: combined with
// the meta region's part of `region`, the operations that can reach past
// the clip stay inside the meta region.
void DrawingContext::applyClip(const Region& region, RegionOp op) {
    const Region current = state_.clip ? *state_.clip : sheetRegion();
    const bool widens = op == RegionOp::Copy || op == RegionOp::Or || op == RegionOp::Xor;
    const Region part = state_.meta && widens ? region.combine(*state_.meta, RegionOp::And) : region;
    Region next = (op == RegionOp::Copy ? part : current.combine(part, op)).combine(sheetRegion(), RegionOp::And);
    state_.clip = std::make_shared<const Region>(std::move(next));
    state_.clipIsMeta = false;
    updateClipObject();
}

void DrawingContext::removeClip() {
    state_.clip = state_.meta;
    state_.clipIsMeta = state_.meta != nullptr;
    updateClipObject();
}

void DrawingContext::setMetaRegion() {
    // The clip stays as it is: it was already within the old meta region.
    if (state_.clip) state_.meta = state_.clip;
    state_.clipIsMeta = state_.meta != nullptr;
}

RECTL DrawingContext::surfaceRect(const Matrix& m, double l, double t, double r, double b) {
    const PointD c[4] = {m.apply({l, t}), m.apply({r, t}), m.apply({r, b}), m.apply({l, b})};
    double x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (const PointD& p : c) x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    auto round = [](double v) { return static_cast<LONG>(std::lround(std::clamp(v, -1e7, 1e7))); };
    return RECTL{round(x0), round(y0), round(x1), round(y1)};
}

void DrawingContext::intersectClipRect(double l, double t, double r, double b) {
    applyClip(Region(surfaceRect(toDevice(), l, t, r, b)), RegionOp::And);
}

void DrawingContext::excludeClipRect(double l, double t, double r, double b) {
    applyClip(Region(surfaceRect(toDevice(), l, t, r, b)), RegionOp::Diff);
}

void DrawingContext::selectClipRegion(const std::vector<RECTL>& rects, RegionOp op) {
    if (op == RegionOp::Copy && rects.empty()) {
        removeClip();
        return;
    }
    applyClip(surfaceRegion(rects), op);
}

void DrawingContext::updateClipObject() {
    if (state_.clip == clipShown_ && (state_.clip || clip_.co.iDComplexity == DC_TRIVIAL)) return;
    clipShown_ = state_.clip;
    if (!state_.clip)
        clip_.setTrivial();
    else if (RectList rects = state_.clip->rects(); clip_.co.iDComplexity == DC_TRIVIAL || !sameRects(clip_.rects, rects))
        clip_.setRegion(rects);  // a new identifier only for a new region
}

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

}  // namespace hostgdi
