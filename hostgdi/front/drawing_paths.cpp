// The drawing front's paths and figures: the path bracket, lines, Béziers,
// arcs (as GDI builds them, one Bézier per quarter turn or less), closed
// shapes, PolyDraw and AngleArc, all in 28.4 fixed point device
// coordinates; and the driver's path calls that draw them with the pen and
// brush.
#include "hostgdi/front/drawing_context.h"

#include "hostgdi/front/pen_and_brush.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace hostgdi {
namespace {

constexpr double kPi = std::numbers::pi;

}  // namespace

// ---- Paths ---------------------------------------------------------------

void DrawingContext::beginPath() {
    // A new bracket replaces any earlier path, finished or not. While `recording_` is set,
    // `target` hands this path to the figure calls and nothing reaches the driver.
    path_ = std::make_unique<HostPath>();
    recording_ = true;
    figureOpen_ = false;
}

// The finished path stays in `path_` until a stroke, fill or clip call takes it. Calling this
// without an open bracket leaves a kept path as it was.
void DrawingContext::endPath() {
    if (recording_ && path_) path_->finish();
    recording_ = false;
}

void DrawingContext::closeFigure() {
    // Clearing `figureOpen_` makes the next line or curve start a new figure at the current
    // position instead of extending the closed one.
    if (recording_ && path_) path_->closeFigure();
    figureOpen_ = false;
}

void DrawingContext::abortPath() {
    path_.reset();
    recording_ = false;
}

bool DrawingContext::strokePath() {
    // The bracket must be ended first. The path is moved out before drawing, so it is used up even
    // when the driver refuses it, and a second call returns false.
    if (recording_ || !path_) return false;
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
    // Closing comes before the stroke as well, so the outline includes the closing side of each
    // figure, which `strokePath` alone leaves out.
    for (PathFigure& f : path->figures) f.closed = true;
    return draw(*path, true, true);
}

// ---- Figures -------------------------------------------------------------

HostPath& DrawingContext::target(std::unique_ptr<HostPath>& local) {
    // In a bracket `local` stays null, and callers rely on that: a non-null `local` means the
    // figure is drawn at once by `finish`, a null one that it was only recorded.
    if (recording_ && path_) return *path_;
    // The path of the last call, emptied: one path object serves every call.
    local = spare_ ? std::move(spare_) : std::make_unique<HostPath>();
    local->clear();
    return *local;
}

// Starts a figure at the current position unless one can be extended. The flag alone is not
// enough: the path may be empty, or its last figure already closed.
bool DrawingContext::ensureFigure(HostPath& path) {
    if (!figureOpen_ || path.empty() || path.figures.back().closed) path.moveTo(fix(state_.position));
    figureOpen_ = true;
    return true;
}

// Outside a path bracket the figure is drawn at once.
bool DrawingContext::finishOpen(std::unique_ptr<HostPath>& local) { return finish(local, false); }
bool DrawingContext::finishClosed(std::unique_ptr<HostPath>& local) { return finish(local, true); }

bool DrawingContext::finish(std::unique_ptr<HostPath>& local, bool fill) {
    // The figure went into the recorded path, so there is nothing to draw yet and the call counts
    // as done.
    if (!local) return true;
    const bool ok = draw(*local, true, fill);
    // The path object goes back for the next `target` call, which empties it before use.
    spare_ = std::move(local);
    return ok;
}

// Adds the points as a figure of their own. The current position is neither read nor changed, and
// the cleared flag keeps a later line from being joined to the last point here.
void DrawingContext::addPolyline(HostPath& path, const std::vector<PointD>& points, bool close) {
    if (points.empty()) return;
    path.moveTo(fix(points[0]));
    for (std::size_t k = 1; k < points.size(); ++k) path.lineTo(fix(points[k]));
    if (close) path.closeFigure();
    figureOpen_ = false;
}

void DrawingContext::moveTo(PointD p) {
    // Only the position is noted. `ensureFigure` starts the figure when something is drawn, so
    // several moves in a row leave no empty figures in the path.
    state_.position = p;
    figureOpen_ = false;
}

bool DrawingContext::lineTo(PointD p) { return polylineTo({p}); }

// Segments drawn on from the current position, which ends at `end`.
template <typename AddSegments>
bool DrawingContext::continueFigure(PointD end, AddSegments addSegments) {
    std::unique_ptr<HostPath> local;
    HostPath& path = target(local);
    // A local path holds nothing of an earlier figure, so an open flag must neither carry into it
    // nor, below, survive it.
    if (local) figureOpen_ = false;
    ensureFigure(path);
    addSegments(path);
    // The position changes only after `ensureFigure` has read the old one as the start of the
    // figure.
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
    // One start point and three points per curve: 4, 7 or 10 points pass, 5 or 6 do not.
    if (points.size() < 4 || (points.size() - 1) % 3 != 0) return false;
    std::unique_ptr<HostPath> local;
    HostPath& path = target(local);
    path.moveTo(fix(points[0]));
    // With 7 points, `k` is 1 and then 4: each curve takes two control points and an end point,
    // and starts where the one before ended.
    for (std::size_t k = 1; k + 2 < points.size(); k += 3)
        path.bezierTo(fix(points[k]), fix(points[k + 1]), fix(points[k + 2]));
    figureOpen_ = false;
    return finishOpen(local);
}

bool DrawingContext::polyBezierTo(const std::vector<PointD>& points) {
    // The current position serves as the start point, so the count is a plain multiple of three,
    // unlike in `polyBezier`.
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
    // A box without width or height adds nothing and leaves the position alone. It also keeps the
    // divisions below from dividing by zero.
    if (a == 0 || e == 0) return;
    // Angles on the unit circle, counterclockwise as seen with y downward.
    const double a0 = std::atan2(-(start.y - cy) / e, (start.x - cx) / a);
    // Dividing by the half axes turns the ellipse into a unit circle. With half axes 100 and 50, a
    // point 100 right of and 50 below the centre gives -45 degrees, though its real direction is
    // flatter.
    const double a1 = std::atan2(-(end.y - cy) / e, (end.x - cx) / a);
    double sweep = a1 - a0;
    if (state_.arcDirection == AD_CLOCKWISE) {
        // The added two turns keep the `fmod` argument positive. From 0 to 90 degrees clockwise: 0
        // - 90 + 720 = 630, which leaves 270, negated to -270 because angles grow
        // counterclockwise.
        sweep = std::fmod(a0 - a1 + 4 * kPi, 2 * kPi);
        sweep = -(sweep <= 1e-9 ? 2 * kPi : sweep);
    } else {
        sweep = std::fmod(sweep + 4 * kPi, 2 * kPi);
        // Radials at the same angle mean a full turn, not an empty arc. `ellipse` depends on this.
        if (sweep <= 1e-9) sweep = 2 * kPi;
    }
    addArcSweep(path, cx, cy, a, e, a0, sweep, kind);
}

void DrawingContext::addArcSweep(HostPath& path, double cx, double cy, double a, double e, double a0, double sweep,
                                 int kind) {
    auto point = [&](double ang) { return PointD{cx + a * std::cos(ang), cy - e * std::sin(ang)}; };
    // The derivative of `point` by the angle, which gives the tangent along which the Bézier
    // control points are placed.
    auto slope = [&](double ang) { return PointD{-a * std::sin(ang), -e * std::cos(ang)}; };
    const PointD first = point(a0);
    // A pie starts at the centre and runs along the first radial. Closing the figure later draws
    // the second radial.
    if (kind == 3) {
        path.moveTo(fix({cx, cy}));
        path.lineTo(fix(first));
    } else if (kind == 1) {
        // An arc-to extends the open figure, or starts one at the current position, with a
        // straight line to the beginning of the arc.
        ensureFigure(path);
        path.lineTo(fix(first));
    } else {
        path.moveTo(fix(first));
    }
    // The small tolerance keeps a quarter turn that rounding made slightly too long from being
    // split in two. A sweep of 100 degrees gives two pieces of 50, and a zero sweep still gives
    // one.
    const int pieces = std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / (kPi / 2) - 1e-9)));
    // `k` is the control point distance as a share of the tangent, about 0.5523 for a quarter
    // turn. A clockwise step is negative and so is `k`, which points the controls the right way.
    const double step = sweep / pieces, k = 4.0 / 3.0 * std::tan(step / 4);
    for (int n = 0; n < pieces; ++n) {
        const double s = a0 + n * step, f = s + step;
        const PointD p0 = point(s), p3 = point(f), d0 = slope(s), d3 = slope(f);
        path.bezierTo(fix({p0.x + k * d0.x, p0.y + k * d0.y}), fix({p3.x - k * d3.x, p3.y - k * d3.y}), fix(p3));
    }
    if (kind >= 2) path.closeFigure();
    if (kind == 1) {
        // Only an arc-to moves the current position and leaves its figure open for more segments.
        // The other kinds stand alone.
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
    // The same point for both radials makes `addArc` go a full turn, and drawing it as a chord
    // closes and fills it.
    const PointD right{std::max(l, r), cy};
    return chord(l, t, r, b, right, right);
}

bool DrawingContext::roundRect(double l, double t, double r, double b, double width, double height) {
    if (l > r) std::swap(l, r);
    if (t > b) std::swap(t, b);
    // A corner ellipse is at most as large as the rectangle: a width of 40 on a rectangle 30 wide
    // gives a radius of 15, and the top and bottom sides shrink to nothing.
    const double rx = std::min(std::abs(width), r - l) / 2, ry = std::min(std::abs(height), b - t) / 2;
    if (rx == 0 || ry == 0) return rectangle(l, t, r, b);
    std::unique_ptr<HostPath> local;
    HostPath& path = target(local);
    const int direction = state_.arcDirection;
    // The corners below run top right, top left, bottom left, bottom right, which is
    // counterclockwise. `addArc` reads the direction from the state, so it is set for these calls
    // and put back afterwards.
    state_.arcDirection = AD_COUNTERCLOCKWISE;
    // Four quarter arcs joined by the straight sides, closed.
    HostPath corners;
    addArc(corners, r - 2 * rx, t, r, t + 2 * ry, {r, t + ry}, {r - rx, t}, 0);
    addArc(corners, l, t, l + 2 * rx, t + 2 * ry, {l + rx, t}, {l, t + ry}, 0);
    addArc(corners, l, b - 2 * ry, l + 2 * rx, b, {l, b - ry}, {l + rx, b}, 0);
    addArc(corners, r - 2 * rx, b - 2 * ry, r, b, {r - rx, b}, {r, b - ry}, 0);
    state_.arcDirection = direction;
    // Each arc starts one figure in `corners` unless its box has no extent, so any other count
    // means a corner is missing.
    if (corners.figures.size() != 4) return rectangle(l, t, r, b);
    path.moveTo(corners.figures[0].start);
    for (std::size_t c = 0; c < corners.figures.size(); ++c) {
        // Draws the side from the end of the previous corner to the start of this one. The right
        // side comes from closing the figure.
        if (c > 0) path.lineTo(corners.figures[c].start);
        for (const PathRun& run : corners.figures[c].runs)
            for (std::size_t k = 0; k + 2 < run.points.size(); k += 3)
                path.bezierTo(run.points[k], run.points[k + 1], run.points[k + 2]);
    }
    path.closeFigure();
    figureOpen_ = false;
    return finishClosed(local);
}

// ---- PolyDraw and AngleArc -------------------------------------------------

bool DrawingContext::polyDraw(const std::vector<PointD>& points, const std::vector<BYTE>& types) {
    if (points.size() != types.size()) return false;
    // GDI draws nothing of a list it cannot take whole: check it first.
    for (std::size_t k = 0; k < types.size(); ++k) {
        // The close flag may be combined with a line or curve type, so it is masked off. The move
        // test below uses the unmasked type, so a move carrying the flag is rejected.
        const BYTE kind = types[k] & ~PT_CLOSEFIGURE;
        if (kind == PT_BEZIERTO) {
            if (k + 2 >= types.size() || (types[k + 1] & ~PT_CLOSEFIGURE) != PT_BEZIERTO ||
                (types[k + 2] & ~PT_CLOSEFIGURE) != PT_BEZIERTO)
                return false;
            // Together with the loop's own increment this passes over all three entries of the
            // curve.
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
            // As in `moveTo`, no figure starts until a line or curve follows.
            state_.position = points[k];
            figureOpen_ = false;
            continue;
        }
        ensureFigure(path);
        if (kind == PT_LINETO) {
            path.lineTo(fix(points[k]));
        } else {
            path.bezierTo(fix(points[k]), fix(points[k + 1]), fix(points[k + 2]));
            // `k` now stands on the end point of the curve, so the position and the close flag
            // below are taken from the third entry.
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
    // Written as a negated comparison so that a NaN radius fails too.
    if (!(radius >= 0) || !std::isfinite(radius) || !std::isfinite(startDegrees) || !std::isfinite(sweepDegrees))
        return false;
    const double sweep = std::clamp(sweepDegrees, -kMostDegrees, kMostDegrees) * std::numbers::pi / 180;
    // Whole turns are dropped from the start angle, which keeps its sine and cosine accurate for
    // large values.
    const double start = std::fmod(startDegrees, 360) * std::numbers::pi / 180;
    std::unique_ptr<HostPath> local;
    HostPath& path = target(local);
    if (local) figureOpen_ = false;
    // Counterclockwise for a positive sweep, whatever the arc direction.
    addArcSweep(path, centre.x, centre.y, radius, radius, start, sweep, 1);
    if (local) figureOpen_ = false;
    return finishOpen(local);
}

// ---- The driver's path calls ----------------------------------------------

bool DrawingContext::draw(HostPath& path, bool stroke, bool fill, bool withMix) {
    path.finish();
    // The low byte is the foreground mix and the next byte the background mix, both set to the
    // same operation. Without `withMix` the brush simply replaces what is there.
    const MIX mix = withMix ? MIX(state_.rop2 | state_.rop2 << 8) : MIX(R2_COPYPEN | R2_COPYPEN << 8);
    const Pen& pen = state_.pen;
    const Brush& brush = state_.brush;
    // A null pen or brush drops its half of the work, so a polygon with a null brush is only
    // outlined. With both gone the call succeeds without reaching the driver.
    stroke = stroke && (pen.style & PS_STYLE_MASK) != PS_NULL;
    fill = fill && brush.style != BS_NULL;
    if (path.empty() || (!stroke && !fill)) return true;
    if (state_.clip && state_.clip->empty()) return true;  // nothing visible
    SURFOBJ* so = dc_.surface();
    const DriverLibrary& driver = dc_.driver();
    const FLONG hooks = surfaceHooks(so->hsurf);

    DriverBrush fillBrush(brush, state_.textColor, state_.bkMode, state_.bkColor, driver, so);
    DriverPen linePen(pen, state_.miterLimit);
    // The pen's width and dash lengths are logical: the driver scales them by
    // the transform to the device.
    const Matrix m = toDevice();
    xform_.m = XFORML{float(m.m11), float(m.m12), float(m.m21), float(m.m22), float(m.dx), float(m.dy)};

    POINTL origin = state_.brushOrigin;
    bool ok = true;
    // The combined call needs both parts, a trivial clip and the surface's hook for it. Otherwise
    // the two parts go out separately, the fill first so that the outline lies on top.
    if (stroke && fill && clip_.co.iDComplexity == DC_TRIVIAL && (hooks & HOOK_STROKEANDFILLPATH)) {
        auto* call = driver.entry<decltype(DrvStrokeAndFillPath)>(INDEX_DrvStrokeAndFillPath);
        // A driver without an entry for the hooked call is treated like one that returned false.
        ok = call && call(so, &path.po, &clip_.co, &xform_.xo, linePen.brush(), linePen.attributes(),
                          fillBrush.object(), &origin, mix, state_.fillMode == WINDING ? FP_WINDINGMODE : FP_ALTERNATEMODE);
        if (!ok) refused("DrvStrokeAndFillPath");
    } else {
        // The stroke-and-fill call takes no clip: under a clip, fill then stroke.
        if (fill && (hooks & HOOK_FILLPATH)) {
            auto* call = driver.entry<decltype(DrvFillPath)>(INDEX_DrvFillPath);
            ok = call && call(so, &path.po, &clip_.co, fillBrush.object(), &origin, mix,
                              state_.fillMode == WINDING ? FP_WINDINGMODE : FP_ALTERNATEMODE);
            if (!ok) refused("DrvFillPath");
        }
        if (stroke && (hooks & HOOK_STROKEPATH)) {
            auto* call = driver.entry<decltype(DrvStrokePath)>(INDEX_DrvStrokePath);
            const bool stroked = call && call(so, &path.po, &clip_.co, &xform_.xo, linePen.brush(), &origin,
                                              linePen.attributes(), mix);
            if (!stroked) refused("DrvStrokePath");
            // The stroke is tried even after a refused fill, and a refusal of either makes the
            // result false.
            ok = stroked && ok;
        }
    }
    return ok;
}

}  // namespace hostgdi
