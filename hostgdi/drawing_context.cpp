/*
 * Turns GDI-style figure calls into paths in 28.4 device coordinates and hands them to a printer
 * driver's stroke and fill entry points. A figure method asks target() for a path, adds points
 * through fix() and ends in finish(): inside a path bracket the points collect in path_ and
 * nothing is drawn, otherwise draw() runs at once. A bracketed path must be ended before it can be
 * stroked, filled or made the clip, and each of these uses it up. State_ holds the transforms,
 * pen, brush, position and clip, and is what save() and restore() copy. The device matrix and the
 * driver's clip object are derived from state_, so changes to it are followed by
 * transformChanged() or updateClipObject().
 */
#include "hostgdi/drawing_context.h"

#include "hostgdi/driver_brush.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace hostgdi {
namespace {

constexpr double kPi = std::numbers::pi;
// Fixed point keeps to coordinates a 32-bit device can address.
constexpr double kFixLimit = 1e8;

// Sixteenths of a pixel, rounded to nearest: 10.03 becomes 160.48, then 160. The clamp comes
// before lround so that a huge coordinate cannot overflow LONG; the limit is 6,250,000 pixels
// either way.
LONG toFix(double v) { return static_cast<LONG>(std::lround(std::clamp(v * 16.0, -kFixLimit, kFixLimit))); }

// Style elements of the cosmetic pen styles, in the units the driver reads.
std::vector<LONG> cosmeticStyle(UINT style) {
    // Lengths alternate between dash and gap, starting with a dash. An empty list means unstyled,
    // which is also the result for solid, alternate and user styles; draw() deals with the last
    // two itself.
    switch (style) {
        case PS_DASH: return {3, 1};
        case PS_DOT: return {1, 1};
        case PS_DASHDOT: return {3, 1, 1, 1};
        case PS_DASHDOTDOT: return {3, 1, 1, 1, 1, 1};
        default: return {};
    }
}

// The points of a figure's curves, each Bézier flattened into straight pieces.
std::vector<std::vector<std::pair<double, double>>> flatten(const HostPath& path) {
    std::vector<std::vector<std::pair<double, double>>> out;
    for (const PathFigure& f : path.figures) {
        std::vector<std::pair<double, double>> poly;
        // Undoes the scaling of toFix, so the polygons are in whole-pixel units with fractions.
        auto at = [](POINTFIX p) { return std::pair<double, double>{p.x / 16.0, p.y / 16.0}; };
        poly.push_back(at(f.start));
        for (const PathRun& r : f.runs) {
            if (!r.bezier) {
                for (POINTFIX p : r.points) poly.push_back(at(p));
                continue;
            }
            // A curve starts where the polygon ends so far, so p0 must be read before the inner
            // loop appends to poly. Control points come in threes; an incomplete last group is
            // ignored.
            for (std::size_t k = 0; k + 2 < r.points.size(); k += 3) {
                const auto p0 = poly.back(), p1 = at(r.points[k]), p2 = at(r.points[k + 1]), p3 = at(r.points[k + 2]);
                for (int s = 1; s <= 16; ++s) {
                    // Cubic Bernstein weights. At s = 8, t is 0.5 and the four points weigh 1/8,
                    // 3/8, 3/8 and 1/8. The loop starts at 1 because the start point is already in
                    // poly.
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

// Compares in order, and lists of different length are unequal. The same area cut into other
// rectangles therefore counts as different.
bool sameRects(const RectList& a, const RectList& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const RECTL& x, const RECTL& y) {
        return x.left == y.left && x.top == y.top && x.right == y.right && x.bottom == y.bottom;
    });
}

}  // namespace

// Points are row vectors, so this matrix applies first and n second. Doubling and then shifting by
// 10 takes x = 3 to 16; the other order gives 26.
Matrix Matrix::then(const Matrix& n) const {
    return Matrix{m11 * n.m11 + m12 * n.m21, m11 * n.m12 + m12 * n.m22, m21 * n.m11 + m22 * n.m21,
                  m21 * n.m12 + m22 * n.m22, dx * n.m11 + dy * n.m21 + n.dx, dx * n.m12 + dy * n.m22 + n.dy};
}

// An infinite or NaN coefficient makes the determinant non-finite, so testing det covers the four
// linear terms; the offsets need their own test.
bool Matrix::invertible() const {
    const double det = m11 * m22 - m12 * m21;
    return std::isfinite(det) && std::abs(det) > 1e-12 && std::isfinite(dx) && std::isfinite(dy);
}

DrawingContext::DrawingContext(PrinterDC& dc) : dc_(dc) {
    // A device that reports no resolution is taken as 600 dpi, about 23.62 pixels per millimetre.
    // The horizontal value serves both axes until setReference() is called.
    const double dpi = dc.caps().ulLogPixelsX ? dc.caps().ulLogPixelsX : 600;
    setReference(dpi / 25.4, dpi / 25.4, Matrix{});
    updateClipObject();
}

DrawingContext::~DrawingContext() = default;

void DrawingContext::setReference(double pxPerMmX, double pxPerMmY, const Matrix& toSurface) {
    // A scale that is not positive falls back to 1, because pageTransform() divides by these
    // values in the isotropic mode.
    pixelsPerMmX_ = pxPerMmX > 0 ? pxPerMmX : 1;
    pixelsPerMmY_ = pxPerMmY > 0 ? pxPerMmY : 1;
    toSurface_ = toSurface;
    transformChanged();
}

void DrawingContext::resetState() {
    // The reference scale and toSurface_ are not part of State, so they survive a reset. Saved
    // states and any path, recorded or in progress, are dropped.
    state_ = State{};
    transformChanged();
    saved_.clear();
    path_.reset();
    recording_ = figureOpen_ = false;
    updateClipObject();
}

// ---- Transforms ----------------------------------------------------------

bool DrawingContext::setWorldTransform(const Matrix& m) {
    // A refused matrix leaves the previous world transform in force.
    if (!m.invertible()) return false;
    state_.world = m;
    transformChanged();
    return true;
}

bool DrawingContext::modifyWorldTransform(const Matrix& m, int mode) {
    Matrix next;
    switch (mode) {
        case MWT_IDENTITY: next = Matrix{}; break;
        // Left multiplication applies m before the existing world transform, right multiplication
        // after it. The result goes through setWorldTransform(), so a product that has become
        // singular is refused too.
        case MWT_LEFTMULTIPLY: next = m.then(state_.world); break;
        case MWT_RIGHTMULTIPLY: next = state_.world.then(m); break;
        case MWT_SET: next = m; break;
        default: return false;
    }
    return setWorldTransform(next);
}

void DrawingContext::setMapMode(int mode) {
    if (mode < MM_TEXT || mode > MM_ANISOTROPIC) return;
    // The extents outlive a change of mode: MM_ANISOTROPIC starts from whatever was set last,
    // while MM_ISOTROPIC overwrites them below.
    state_.mapMode = mode;
    transformChanged();
    if (mode == MM_ISOTROPIC) {
        // As GDI does: isotropic starts from the metric units of MM_LOMETRIC.
        state_.windowExt = {10, 10};
        // At 600 dpi this is 23.62 pixels for 10 units, or 2.362 pixels per tenth of a millimetre,
        // with y growing upward.
        state_.viewportExt = {pixelsPerMmX_, -pixelsPerMmY_};
    }
}

void DrawingContext::setWindowOrg(double x, double y) {
    state_.windowOrg = {x, y};
    transformChanged();
}

void DrawingContext::setViewportOrg(double x, double y) {
    state_.viewportOrg = {x, y};
    transformChanged();
}

void DrawingContext::setWindowExt(double cx, double cy) {
    // The fixed modes ignore extents; the comparison works because the two scalable modes have the
    // highest numbers. Zero is refused since pageTransform() divides by the window extent, and a
    // zero viewport extent would flatten the drawing.
    if (state_.mapMode >= MM_ISOTROPIC && cx != 0 && cy != 0) state_.windowExt = {cx, cy};
    transformChanged();
}

void DrawingContext::setViewportExt(double cx, double cy) {
    if (state_.mapMode >= MM_ISOTROPIC && cx != 0 && cy != 0) state_.viewportExt = {cx, cy};
    transformChanged();
}

void DrawingContext::scaleWindowExt(double xn, double xd, double yn, double yd) {
    // All four factors must be nonzero, or neither axis changes. An extent of 10 scaled by 3/2
    // becomes 15. Going through the setter keeps its rule that the fixed modes ignore extents.
    if (xd != 0 && yd != 0 && xn != 0 && yn != 0)
        setWindowExt(state_.windowExt.x * xn / xd, state_.windowExt.y * yn / yd);
}

void DrawingContext::scaleViewportExt(double xn, double xd, double yn, double yd) {
    if (xd != 0 && yd != 0 && xn != 0 && yn != 0)
        setViewportExt(state_.viewportExt.x * xn / xd, state_.viewportExt.y * yn / yd);
}

// Maps page units to pixels. The fixed metric and English modes have a negative y scale because
// their y axis points up; MM_TEXT keeps the default of one pixel per unit.
Matrix DrawingContext::pageTransform() const {
    double sx = 1, sy = 1;
    switch (state_.mapMode) {
        case MM_LOMETRIC: sx = pixelsPerMmX_ / 10, sy = -pixelsPerMmY_ / 10; break;
        case MM_HIMETRIC: sx = pixelsPerMmX_ / 100, sy = -pixelsPerMmY_ / 100; break;
        case MM_LOENGLISH: sx = pixelsPerMmX_ * 0.254, sy = -pixelsPerMmY_ * 0.254; break;
        case MM_HIENGLISH: sx = pixelsPerMmX_ * 0.0254, sy = -pixelsPerMmY_ * 0.0254; break;
        // A twip is 1/1440 inch, so at 600 dpi one unit is 600/1440, about 0.417 pixels.
        case MM_TWIPS: sx = pixelsPerMmX_ * 25.4 / 1440, sy = -pixelsPerMmY_ * 25.4 / 1440; break;
        case MM_ISOTROPIC:
        case MM_ANISOTROPIC:
            sx = state_.viewportExt.x / state_.windowExt.x;
            sy = state_.viewportExt.y / state_.windowExt.y;
            if (state_.mapMode == MM_ISOTROPIC) {
                // The smaller scale in both directions, each keeping its sign.
                const double s = std::min(std::abs(sx) * pixelsPerMmY_ / pixelsPerMmX_, std::abs(sy));
                // s is measured in vertical pixels, so it is converted back for x. With 20 by 10
                // pixels per millimetre, sx = 4 and sy = 3, s is min(4 * 10 / 20, 3) = 2, giving
                // sx = 4 and sy = 2: 0.2 mm per unit on both axes.
                sx = std::copysign(s * pixelsPerMmX_ / pixelsPerMmY_, sx);
                sy = std::copysign(s, sy);
            }
            break;
        default: break;
    }
    // The offsets put the window origin exactly on the viewport origin. With window 100, viewport
    // 50 and sx = 2 the offset is -150, and x = 100 lands on 200 - 150 = 50.
    return Matrix{sx, 0, 0, sy, state_.viewportOrg.x - state_.windowOrg.x * sx,
                  state_.viewportOrg.y - state_.windowOrg.y * sy};
}

// Composed in the order world, page, surface. The product is kept until deviceKnown_ is cleared,
// so any setter that alters one of its inputs has to call transformChanged().
Matrix DrawingContext::toDevice() const {
    if (!deviceKnown_) {
        device_ = state_.world.then(pageTransform()).then(surfaceMap());
        deviceKnown_ = true;
    }
    return device_;
}

Matrix DrawingContext::surfaceMap() const {
    if (!(state_.layout & LAYOUT_RTL)) return toSurface_;
    const double width = dc_.surface() ? dc_.surface()->sizlBitmap.cx : 0;
    // Mirrors after toSurface_, so the flip is in surface pixels: on a surface 4800 wide, x = 0
    // goes to 4799 and 4799 to 0.
    return toSurface_.then(Matrix{-1, 0, 0, 1, width - 1, 0});
}

void DrawingContext::setLayout(DWORD layout) {
    // Other bits are dropped. Only the right-to-left bit affects the transform.
    state_.layout = layout & (LAYOUT_RTL | LAYOUT_BITMAPORIENTATIONPRESERVED);
    transformChanged();
}

// Points are converted when they are added, so a later change of transform does not move what a
// path already holds.
POINTFIX DrawingContext::fix(PointD logical) const {
    const PointD d = toDevice().apply(logical);
    return POINTFIX{toFix(d.x), toFix(d.y)};
}

// ---- Saved states --------------------------------------------------------

int DrawingContext::save() {
    // Zero reports failure, which is unambiguous because a successful save returns the new depth,
    // at least 1. That number can be given to restore().
    if (saved_.size() >= kMaxSaveDepth) return 0;
    saved_.push_back(state_);
    return static_cast<int>(saved_.size());
}

bool DrawingContext::restore(int which) {
    const long depth = static_cast<long>(saved_.size());
    // Negative numbers count back from the newest state, positive ones from the oldest. With three
    // saved, -1 gives index 2 and 1 gives index 0.
    const long index = which < 0 ? depth + which : which - 1;  // the state to return to
    if (which == 0 || index < 0 || index >= depth) return false;
    state_ = saved_[index];
    transformChanged();
    // Drops the restored state along with those saved after it, so it can be restored only once.
    // The copy above must therefore come first.
    saved_.resize(index);
    updateClipObject();
    return true;
}

// ---- Paths ---------------------------------------------------------------

void DrawingContext::beginPath() {
    // Replaces any earlier path, whether it was finished or still being recorded.
    path_ = std::make_unique<HostPath>();
    recording_ = true;
    figureOpen_ = false;
}

void DrawingContext::endPath() {
    // The path stays in path_, ready for a stroke, fill or clip call.
    if (recording_ && path_) path_->finish();
    recording_ = false;
}

void DrawingContext::closeFigure() {
    if (recording_ && path_) path_->closeFigure();
    // The next connected segment then starts a new figure at the current position.
    figureOpen_ = false;
}

void DrawingContext::abortPath() {
    path_.reset();
    recording_ = false;
}

bool DrawingContext::strokePath() {
    if (recording_ || !path_) return false;
    // Moving the path out consumes it even when the driver call fails.
    std::unique_ptr<HostPath> path = std::move(path_);
    return draw(*path, true, false);
}

bool DrawingContext::fillPath() {
    if (recording_ || !path_) return false;
    std::unique_ptr<HostPath> path = std::move(path_);
    for (PathFigure& f : path->figures) f.closed = true;  // filling closes every figure
    return draw(*path, false, true);
}

bool DrawingContext::strokeAndFillPath() {
    if (recording_ || !path_) return false;
    std::unique_ptr<HostPath> path = std::move(path_);
    // Closing matters to the pen as well: the edge back to each figure's start gets stroked.
    for (PathFigure& f : path->figures) f.closed = true;
    return draw(*path, true, true);
}

bool DrawingContext::selectClipPath(RegionOp op) {
    if (recording_ || !path_) return true;  // no path: the clip stays
    std::unique_ptr<HostPath> path = std::move(path_);
    const std::optional<Region> region =
        Region::fromPolygons(flatten(*path), state_.fillMode == WINDING, sheetRegion().bounds());
    // The clip stays unchanged when no region can be built, but the path has been used up by then.
    if (!region) return false;
    applyClip(*region, op);
    return true;
}

// ---- Figures -------------------------------------------------------------

HostPath& DrawingContext::target(std::unique_ptr<HostPath>& local) {
    // While recording, local stays null. finish() reads that null as "recorded, nothing to draw".
    if (recording_ && path_) return *path_;
    // The path of the last call, emptied: one path object serves every call.
    local = spare_ ? std::move(spare_) : std::make_unique<HostPath>();
    local->clear();
    return *local;
}

bool DrawingContext::ensureFigure(HostPath& path) {
    // Needed when no figure is open, the path is empty or its last figure was closed. An open
    // figure simply continues, so connected calls share one figure.
    if (!figureOpen_ || path.empty() || path.figures.back().closed) path.moveTo(fix(state_.position));
    figureOpen_ = true;
    return true;
}

// Outside a path bracket the figure is drawn at once.
bool DrawingContext::finishOpen(std::unique_ptr<HostPath>& local) { return finish(local, false); }
bool DrawingContext::finishClosed(std::unique_ptr<HostPath>& local) { return finish(local, true); }

bool DrawingContext::finish(std::unique_ptr<HostPath>& local, bool fill) {
    // The points went into the bracketed path, which is drawn later or not at all.
    if (!local) return true;
    const bool ok = draw(*local, true, fill);
    // Handed back even after a failed draw; target() clears it before the next use.
    spare_ = std::move(local);
    return ok;
}

void DrawingContext::addPolyline(HostPath& path, const std::vector<PointD>& points, bool close) {
    if (points.empty()) return;
    path.moveTo(fix(points[0]));
    for (std::size_t k = 1; k < points.size(); ++k) path.lineTo(fix(points[k]));
    if (close) path.closeFigure();
    // The current position is untouched, so a following lineTo() starts from there and not from
    // the end of this polyline.
    figureOpen_ = false;
}

void DrawingContext::moveTo(PointD p) {
    // Adds nothing to the path. The figure begins with the first segment, so repeated moves leave
    // no empty figures behind.
    state_.position = p;
    figureOpen_ = false;
}

bool DrawingContext::lineTo(PointD p) { return polylineTo({p}); }

// Segments drawn on from the current position, which ends at `end`.
template <typename AddSegments>
bool DrawingContext::continueFigure(PointD end, AddSegments addSegments) {
    std::unique_ptr<HostPath> local;
    HostPath& path = target(local);
    // A local path holds none of the figure a bracket may have left open, so the flag is cleared
    // before and after its use.
    if (local) figureOpen_ = false;
    ensureFigure(path);
    addSegments(path);
    // Must follow ensureFigure(), which starts the figure from the old position.
    state_.position = end;
    if (local) figureOpen_ = false;
    return finishOpen(local);
}

bool DrawingContext::polylineTo(const std::vector<PointD>& points) {
    if (points.empty()) return true;
    return continueFigure(points.back(), [&](HostPath& path) {
        for (const PointD& p : points) path.lineTo(fix(p));
    });
}

bool DrawingContext::polyline(const std::vector<PointD>& points) {
    if (points.size() < 2) return false;
    std::unique_ptr<HostPath> local;
    addPolyline(target(local), points, false);
    return finishOpen(local);
}

bool DrawingContext::polyPolyline(const std::vector<std::vector<PointD>>& lines) {
    std::unique_ptr<HostPath> local;
    HostPath& path = target(local);
    for (const auto& line : lines) addPolyline(path, line, false);
    return finishOpen(local);
}

bool DrawingContext::polyBezier(const std::vector<PointD>& points) {
    // One start point plus three per curve: 4, 7, 10 and so on.
    if (points.size() < 4 || (points.size() - 1) % 3 != 0) return false;
    std::unique_ptr<HostPath> local;
    HostPath& path = target(local);
    path.moveTo(fix(points[0]));
    for (std::size_t k = 1; k + 2 < points.size(); k += 3)
        path.bezierTo(fix(points[k]), fix(points[k + 1]), fix(points[k + 2]));
    figureOpen_ = false;
    return finishOpen(local);
}

bool DrawingContext::polyBezierTo(const std::vector<PointD>& points) {
    // Three points per curve, since the current position serves as the start.
    if (points.empty() || points.size() % 3 != 0) return false;
    return continueFigure(points.back(), [&](HostPath& path) {
        for (std::size_t k = 0; k + 2 < points.size(); k += 3)
            path.bezierTo(fix(points[k]), fix(points[k + 1]), fix(points[k + 2]));
    });
}

bool DrawingContext::polygon(const std::vector<PointD>& points) {
    if (points.size() < 2) return false;
    std::unique_ptr<HostPath> local;
    addPolyline(target(local), points, true);
    return finishClosed(local);
}

bool DrawingContext::polyPolygon(const std::vector<std::vector<PointD>>& polygons) {
    std::unique_ptr<HostPath> local;
    // All polygons share one path and one driver call, so the fill mode decides how overlaps and
    // holes come out.
    HostPath& path = target(local);
    for (const auto& p : polygons) addPolyline(path, p, true);
    return finishClosed(local);
}

bool DrawingContext::rectangle(double l, double t, double r, double b) {
    // GDI orders the corners: the figure starts at the top-left going right.
    if (l > r) std::swap(l, r);
    if (t > b) std::swap(t, b);
    return polygon({{l, t}, {r, t}, {r, b}, {l, b}});
}

// kind 0 arc, 1 arc-to, 2 chord, 3 pie. The arc runs from the radial through
// `start` to the radial through `end` in the arc direction, one Bézier per
// quarter turn or less.
void DrawingContext::addArc(HostPath& path, double l, double t, double r, double b, PointD start, PointD end, int kind) {
    const double cx = (l + r) / 2, cy = (t + b) / 2, a = std::abs(r - l) / 2, e = std::abs(b - t) / 2;
    // A box without width or height has no arc and would divide by zero below. Nothing is added to
    // the path.
    if (a == 0 || e == 0) return;
    // Angles on the unit circle, counterclockwise as seen with y downward.
    const double a0 = std::atan2(-(start.y - cy) / e, (start.x - cx) / a);
    // Dividing by the half axes maps the ellipse to a unit circle, so the radial's crossing point
    // is found correctly for unequal axes too.
    const double a1 = std::atan2(-(end.y - cy) / e, (end.x - cx) / a);
    double sweep = a1 - a0;
    if (state_.arcDirection == AD_CLOCKWISE) {
        // Adding two turns makes the value positive before fmod. From the right (0) to the top (a
        // quarter turn), clockwise gives minus three quarters of a turn and counterclockwise plus
        // one quarter. Coinciding radials mean a full turn, not an empty arc.
        sweep = std::fmod(a0 - a1 + 4 * kPi, 2 * kPi);
        sweep = -(sweep <= 1e-9 ? 2 * kPi : sweep);
    } else {
        sweep = std::fmod(sweep + 4 * kPi, 2 * kPi);
        if (sweep <= 1e-9) sweep = 2 * kPi;
    }
    addArcSweep(path, cx, cy, a, e, a0, sweep, kind);
}

void DrawingContext::addArcSweep(HostPath& path, double cx, double cy, double a, double e, double a0, double sweep,
                                 int kind) {
    auto point = [&](double ang) { return PointD{cx + a * std::cos(ang), cy - e * std::sin(ang)}; };
    // The derivative of point() by angle, which gives the tangent direction at the ends of a
    // piece.
    auto slope = [&](double ang) { return PointD{-a * std::sin(ang), -e * std::cos(ang)}; };
    const PointD first = point(a0);
    // A pie begins at the centre with a line to the arc; closing the figure adds the second
    // radius. Arc-to instead draws a line from the current position to the arc's start.
    if (kind == 3) {
        path.moveTo(fix({cx, cy}));
        path.lineTo(fix(first));
    } else if (kind == 1) {
        ensureFigure(path);
        path.lineTo(fix(first));
    } else {
        path.moveTo(fix(first));
    }
    // The small subtraction keeps rounding noise from adding a piece: an exact quarter turn stays
    // 1, and three quarters give 3.
    const int pieces = std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / (kPi / 2) - 1e-9)));
    // Control points lie k tangents from the ends, about 0.5523 for a quarter turn. A clockwise
    // sweep makes step and k negative, which turns the tangents the right way.
    const double step = sweep / pieces, k = 4.0 / 3.0 * std::tan(step / 4);
    for (int n = 0; n < pieces; ++n) {
        const double s = a0 + n * step, f = s + step;
        const PointD p0 = point(s), p3 = point(f), d0 = slope(s), d3 = slope(f);
        path.bezierTo(fix({p0.x + k * d0.x, p0.y + k * d0.y}), fix({p3.x - k * d3.x, p3.y - k * d3.y}), fix(p3));
    }
    if (kind >= 2) path.closeFigure();
    if (kind == 1) {
        // Only arc-to moves the current position, and it leaves the figure open for the next
        // segment.
        state_.position = point(a0 + sweep);
    } else {
        figureOpen_ = false;
    }
}

bool DrawingContext::arc(double l, double t, double r, double b, PointD start, PointD end) {
    std::unique_ptr<HostPath> local;
    addArc(target(local), l, t, r, b, start, end, 0);
    return finishOpen(local);
}

bool DrawingContext::arcTo(double l, double t, double r, double b, PointD start, PointD end) {
    std::unique_ptr<HostPath> local;
    HostPath& path = target(local);
    if (local) figureOpen_ = false;
    addArc(path, l, t, r, b, start, end, 1);
    if (local) figureOpen_ = false;
    return finishOpen(local);
}

bool DrawingContext::chord(double l, double t, double r, double b, PointD start, PointD end) {
    std::unique_ptr<HostPath> local;
    addArc(target(local), l, t, r, b, start, end, 2);
    return finishClosed(local);
}

bool DrawingContext::pie(double l, double t, double r, double b, PointD start, PointD end) {
    std::unique_ptr<HostPath> local;
    addArc(target(local), l, t, r, b, start, end, 3);
    return finishClosed(local);
}

bool DrawingContext::ellipse(double l, double t, double r, double b) {
    const double cy = (t + b) / 2;
    const PointD right{std::max(l, r), cy};
    // Equal start and end radials make addArc() sweep a full turn in either arc direction.
    return chord(l, t, r, b, right, right);
}

bool DrawingContext::roundRect(double l, double t, double r, double b, double width, double height) {
    if (l > r) std::swap(l, r);
    if (t > b) std::swap(t, b);
    // A corner ellipse cannot exceed the box: a width of 50 in a box 30 wide gives rx = 15.
    const double rx = std::min(std::abs(width), r - l) / 2, ry = std::min(std::abs(height), b - t) / 2;
    if (rx == 0 || ry == 0) return rectangle(l, t, r, b);
    std::unique_ptr<HostPath> local;
    HostPath& path = target(local);
    const int direction = state_.arcDirection;
    // addArc() reads the direction from state_, and the corners below are listed counterclockwise
    // from the right side. The caller's direction is put back before any return.
    state_.arcDirection = AD_COUNTERCLOCKWISE;
    // Four quarter arcs joined by the straight sides, closed.
    HostPath corners;
    addArc(corners, r - 2 * rx, t, r, t + 2 * ry, {r, t + ry}, {r - rx, t}, 0);
    addArc(corners, l, t, l + 2 * rx, t + 2 * ry, {l + rx, t}, {l, t + ry}, 0);
    addArc(corners, l, b - 2 * ry, l + 2 * rx, b, {l, b - ry}, {l + rx, b}, 0);
    addArc(corners, r - 2 * rx, b - 2 * ry, r, b, {r - rx, b}, {r, b - ry}, 0);
    state_.arcDirection = direction;
    // A corner box that collapses to zero size adds no figure. Nothing has reached path yet, so
    // falling back to a plain rectangle is still possible.
    if (corners.figures.size() != 4) return rectangle(l, t, r, b);
    path.moveTo(corners.figures[0].start);
    for (std::size_t c = 0; c < corners.figures.size(); ++c) {
        // The corner points were already converted by addArc(), so they are copied without another
        // fix().
        if (c > 0) path.lineTo(corners.figures[c].start);
        for (const PathRun& run : corners.figures[c].runs)
            for (std::size_t k = 0; k + 2 < run.points.size(); k += 3)
                path.bezierTo(run.points[k], run.points[k + 1], run.points[k + 2]);
    }
    path.closeFigure();
    figureOpen_ = false;
    return finishClosed(local);
}

// ---- Clipping ------------------------------------------------------------

// Clip regions keep to the sheet (the surface and the margins around it), so
// a picture placed on the whole sheet is clipped only where it asks to be.
Region DrawingContext::sheetRegion() const {
    const POINTL offset = dc_.caps().ptlPhysOffset;
    const SIZEL size = dc_.caps().szlPhysSize;
    // Surface coordinates start at the printable area, so the sheet begins at negative values:
    // offset 100 and size 5100 give -100 to 5000.
    return Region(RECTL{-offset.x, -offset.y, size.cx - offset.x, size.cy - offset.y});
}

// The clip kept is the clip region within the meta region: combined with
// the meta region's part of `region`, the operations that can reach past
// the clip stay inside the meta region.
void DrawingContext::applyClip(const Region& region, RegionOp op) {
    // No clip at all counts as the whole sheet, so excluding a rectangle works without an earlier
    // clip.
    const Region current = state_.clip ? *state_.clip : sheetRegion();
    const bool widens = op == RegionOp::Copy || op == RegionOp::Or || op == RegionOp::Xor;
    const Region part = state_.meta && widens ? region.combine(*state_.meta, RegionOp::And) : region;
    Region next = (op == RegionOp::Copy ? part : current.combine(part, op)).combine(sheetRegion(), RegionOp::And);
    // A fresh object each time, because saved states may share the old one.
    state_.clip = std::make_shared<const Region>(std::move(next));
    state_.clipIsMeta = false;
    updateClipObject();
}

void DrawingContext::removeClip() {
    // Falls back to the meta region; without one the clip becomes null, meaning unclipped.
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
    // All four corners are mapped and their bounding box taken, so mirrored or rotated input still
    // gives an ordered rectangle. A square of side 10 turned by 45 degrees yields one about 14
    // wide.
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
    // An empty list with Copy removes the clip instead of selecting an empty one.
    if (op == RegionOp::Copy && rects.empty()) {
        removeClip();
        return;
    }
    applyClip(surfaceRegion(rects), op);
}

void DrawingContext::updateClipObject() {
    // Comparing pointers is enough, since a clip region is never changed in place. The second half
    // lets a null clip through while clip_ is not yet trivial.
    if (state_.clip == clipShown_ && (state_.clip || clip_.co.iDComplexity == DC_TRIVIAL)) return;
    clipShown_ = state_.clip;
    if (!state_.clip)
        clip_.setTrivial();
    else if (RectList rects = state_.clip->rects(); clip_.co.iDComplexity == DC_TRIVIAL || !sameRects(clip_.rects, rects))
        clip_.setRegion(rects);  // a new identifier only for a new region
}

// ---- The driver's path calls ----------------------------------------------

bool DrawingContext::draw(HostPath& path, bool stroke, bool fill, bool withMix) {
    path.finish();
    // The low byte is the foreground mix and the high byte the background mix; both get the same
    // operation, so R2_COPYPEN (13) gives 0x0D0D.
    const MIX mix = withMix ? MIX(state_.rop2 | state_.rop2 << 8) : MIX(R2_COPYPEN | R2_COPYPEN << 8);
    const Pen& pen = state_.pen;
    const Brush& brush = state_.brush;
    stroke = stroke && (pen.style & PS_STYLE_MASK) != PS_NULL;
    fill = fill && brush.style != BS_NULL;
    // Having nothing to draw counts as success and makes no driver call.
    if (path.empty() || (!stroke && !fill)) return true;
    if (state_.clip && state_.clip->empty()) return true;  // nothing visible
    SURFOBJ* so = dc_.surface();
    const DriverLibrary& driver = dc_.driver();
    const FLONG hooks = surfaceHooks(so->hsurf);

    DriverBrush fillBrush(brush, state_.textColor, state_.bkMode, state_.bkColor, driver, so);

    // The pen: cosmetic (one device pixel, fixed styles) or geometric.
    HostBrush penBrush;
    penBrush.bo.iSolidColor = pen.color & 0xFFFFFF;
    HostXform& xform = xform_;
    const Matrix m = toDevice();
    xform.m = XFORML{float(m.m11), float(m.m12), float(m.m21), float(m.m22), float(m.dx), float(m.dy)};
    // The square root of the area factor, a mean of both directions: scales of 4 and 1 give 2.
    const double scale = std::sqrt(std::abs(m.m11 * m.m22 - m.m12 * m.m21));
    const UINT style = pen.style & PS_STYLE_MASK;
    // Three cases are cosmetic: no width, an extended pen of cosmetic type, and a plain dashed or
    // dotted pen at most 1 wide.
    const bool cosmetic = pen.width <= 0 || (pen.extended && (pen.style & PS_TYPE_MASK) == PS_COSMETIC) ||
                          (!pen.extended && style != PS_SOLID && style != PS_INSIDEFRAME && pen.width <= 1);
    LINEATTRS la{};
    std::vector<FLOAT_LONG> styles;
    const UINT join = pen.extended ? pen.style & PS_JOIN_MASK : PS_JOIN_ROUND;
    const UINT cap = pen.extended ? pen.style & PS_ENDCAP_MASK : PS_ENDCAP_ROUND;
    la.iJoin = join == PS_JOIN_BEVEL ? JOIN_BEVEL : join == PS_JOIN_MITER ? JOIN_MITER : JOIN_ROUND;
    la.iEndCap = cap == PS_ENDCAP_SQUARE ? ENDCAP_SQUARE : cap == PS_ENDCAP_FLAT ? ENDCAP_BUTT : ENDCAP_ROUND;
    la.eMiterLimit = static_cast<FLOATL>(state_.miterLimit);
    if (cosmetic) {
        // elWidth is a union: cosmetic lines use the integer member, geometric ones the float.
        la.elWidth.l = 1;
        if (style == PS_ALTERNATE) la.fl |= LA_ALTERNATE;
        for (LONG v : cosmeticStyle(style)) styles.push_back(FLOAT_LONG{.l = v});
        if (!styles.empty()) la.fl |= LA_STYLED;
    } else {
        la.fl = LA_GEOMETRIC;
        // In logical units; the transform passed with the call carries the scale.
        la.elWidth.e = static_cast<FLOATL>(pen.width);
        // Styles of wide pens only when made by ExtCreatePen, as GDI draws them.
        std::vector<double> lengths;
        if (pen.extended && style == PS_USERSTYLE) lengths = pen.userStyle;
        else if (pen.extended)
            for (LONG v : cosmeticStyle(style)) lengths.push_back(v * pen.width);
        // The driver reads a geometric style element e as e * 96 / R points:
        // 3/4 of a device length gives that length.
        for (double v : lengths) styles.push_back(FLOAT_LONG{.e = static_cast<FLOATL>(v * scale * 0.75)});
        if (!styles.empty()) la.fl |= LA_STYLED;
    }
    la.cstyle = static_cast<ULONG>(styles.size());
    // la only points into styles, which must stay alive and unchanged until the driver calls
    // return.
    la.pstyle = styles.empty() ? nullptr : styles.data();

    POINTL origin = state_.brushOrigin;
    // Cleared only when a hooked call has no driver entry or returns false.
    bool ok = true;
    if (stroke && fill && clip_.co.iDComplexity == DC_TRIVIAL && (hooks & HOOK_STROKEANDFILLPATH)) {
        auto* call = driver.entry<decltype(DrvStrokeAndFillPath)>(INDEX_DrvStrokeAndFillPath);
        ok = call && call(so, &path.po, &clip_.co, &xform.xo, &penBrush.bo, &la, fillBrush.object(), &origin, mix,
                          state_.fillMode == WINDING ? FP_WINDINGMODE : FP_ALTERNATEMODE);
    } else {
        // The stroke-and-fill call takes no clip: under a clip, fill then stroke.
        if (fill && (hooks & HOOK_FILLPATH)) {
            auto* call = driver.entry<decltype(DrvFillPath)>(INDEX_DrvFillPath);
            ok = call && call(so, &path.po, &clip_.co, fillBrush.object(), &origin, mix,
                              state_.fillMode == WINDING ? FP_WINDINGMODE : FP_ALTERNATEMODE);
        }
        if (stroke && (hooks & HOOK_STROKEPATH)) {
            auto* call = driver.entry<decltype(DrvStrokePath)>(INDEX_DrvStrokePath);
            // The call stands before "&& ok" so that a failed fill does not suppress the stroke,
            // yet still fails the whole draw.
            ok = (call && call(so, &path.po, &clip_.co, &xform.xo, &penBrush.bo, &origin, &la, mix)) && ok;
        }
    }
    if (!ok) ++failedCalls_;
    return ok;
}

}  // namespace hostgdi
