// The drawing front's state: the reference device, world transform and
// mapping modes, layout, and saved states. Paths and figures are in
// drawing_paths.cpp, clipping and regions in drawing_regions.cpp.
#include "hostgdi/front/drawing_context.h"

#include <algorithm>
#include <cmath>

namespace hostgdi {
namespace {

// Fixed point keeps to coordinates a 32-bit device can address.
constexpr double kFixLimit = 1e8;

// 28.4 fixed point counts sixteenths of a pixel, so 1.5 becomes 24. The clamp acts after the
// scaling and so holds coordinates to 6.25 million pixels either way.
LONG toFix(double v) { return roundToLong(std::clamp(v * 16.0, -kFixLimit, kFixLimit)); }

}  // namespace

DrawingContext::DrawingContext(PrinterDC& dc) : dc_(dc) {
    const double dpi = dc.caps().ulLogPixelsX ? dc.caps().ulLogPixelsX : 600;
    setReference(dpi / 25.4, dpi / 25.4, Matrix{});
    updateClipObject();
}

DrawingContext::~DrawingContext() = default;

// Densities that are not positive become 1, since the isotropic mode divides by them.
void DrawingContext::setReference(double pxPerMmX, double pxPerMmY, const Matrix& toSurface) {
    pixelsPerMmX_ = pxPerMmX > 0 ? pxPerMmX : 1;
    pixelsPerMmY_ = pxPerMmY > 0 ? pxPerMmY : 1;
    toSurface_ = toSurface;
    transformChanged();
}

// The reference device, render budget and failure counts are not part of State and survive. The
// clip object is rebuilt last, once the state without a clip is in place.
void DrawingContext::resetState() {
    state_ = State{};
    transformChanged();
    saved_.clear();
    path_.reset();
    recording_ = figureOpen_ = false;
    updateClipObject();
}

bool DrawingContext::mayRender(double pixels) const {
    if (!renderBudget_) return true;
    // Not a number, or more than any page: the most.
    const double most = 0x1p62;
    // The range is tested before the cast because converting a NaN, negative or too large double
    // to an integer is undefined. NaN fails both comparisons and so asks for the most.
    return renderBudget_->render(pixels >= 0 && pixels < most ? static_cast<std::uint64_t>(pixels)
                                                              : static_cast<std::uint64_t>(most));
}

// ---- Transforms ----------------------------------------------------------

bool DrawingContext::setWorldTransform(const Matrix& m) {
    if (!m.invertible()) return false;
    state_.world = m;
    transformChanged();
    return true;
}

// The matrix before then() applies first, so a left multiply puts m ahead of the current world
// transform and a right multiply puts it after. The product goes through setWorldTransform(), so
// one that cannot be inverted is refused and the old transform stays.
bool DrawingContext::modifyWorldTransform(const Matrix& m, int mode) {
    Matrix next;
    switch (mode) {
        case MWT_IDENTITY: next = Matrix{}; break;
        case MWT_LEFTMULTIPLY: next = m.then(state_.world); break;
        case MWT_RIGHTMULTIPLY: next = state_.world.then(m); break;
        case MWT_SET: next = m; break;
        default: return false;
    }
    return setWorldTransform(next);
}

void DrawingContext::setMapMode(int mode) {
    if (mode < MM_TEXT || mode > MM_ANISOTROPIC) return;
    state_.mapMode = mode;
    transformChanged();
    if (mode == MM_ISOTROPIC) {
        // As GDI does: isotropic starts from the metric units of MM_LOMETRIC.
        state_.windowExt = {10, 10};
        // Ten logical units span one millimetre, with y growing upwards. Setting this after
        // transformChanged() is fine, as that only clears a flag and computes nothing.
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
    // The fixed modes ignore extents, and a zero in either direction leaves both as they were:
    // pageTransform() divides by the window extent, and a zero viewport extent would flatten the
    // page.
    if (state_.mapMode >= MM_ISOTROPIC && cx != 0 && cy != 0) state_.windowExt = {cx, cy};
    transformChanged();
}

void DrawingContext::setViewportExt(double cx, double cy) {
    if (state_.mapMode >= MM_ISOTROPIC && cx != 0 && cy != 0) state_.viewportExt = {cx, cy};
    transformChanged();
}

void DrawingContext::scaleWindowExt(double xn, double xd, double yn, double yd) {
    if (xd != 0 && yd != 0 && xn != 0 && yn != 0)
        setWindowExt(state_.windowExt.x * xn / xd, state_.windowExt.y * yn / yd);
}

void DrawingContext::scaleViewportExt(double xn, double xd, double yn, double yd) {
    if (xd != 0 && yd != 0 && xn != 0 && yn != 0)
        setViewportExt(state_.viewportExt.x * xn / xd, state_.viewportExt.y * yn / yd);
}

Matrix DrawingContext::pageTransform() const {
    double sx = 1, sy = 1;
    switch (state_.mapMode) {
        case MM_LOMETRIC: sx = pixelsPerMmX_ / 10, sy = -pixelsPerMmY_ / 10; break;
        case MM_HIMETRIC: sx = pixelsPerMmX_ / 100, sy = -pixelsPerMmY_ / 100; break;
        case MM_LOENGLISH: sx = pixelsPerMmX_ * 0.254, sy = -pixelsPerMmY_ * 0.254; break;
        case MM_HIENGLISH: sx = pixelsPerMmX_ * 0.0254, sy = -pixelsPerMmY_ * 0.0254; break;
        case MM_TWIPS: sx = pixelsPerMmX_ * 25.4 / 1440, sy = -pixelsPerMmY_ * 25.4 / 1440; break;
        case MM_ISOTROPIC:
        case MM_ANISOTROPIC:
            sx = state_.viewportExt.x / state_.windowExt.x;
            sy = state_.viewportExt.y / state_.windowExt.y;
            // The scales are compared in vertical pixels so that a unit has the same physical
            // length both ways. With twice the density across, sx = 2 and sy = -1.5 give s =
            // min(1, 1.5) = 1, hence sx = 2 and sy = -1.
            if (state_.mapMode == MM_ISOTROPIC) {
                // The smaller scale in both directions, each keeping its sign.
                const double s = std::min(std::abs(sx) * pixelsPerMmY_ / pixelsPerMmX_, std::abs(sy));
                sx = std::copysign(s * pixelsPerMmX_ / pixelsPerMmY_, sx);
                sy = std::copysign(s, sy);
            }
            break;
        default: break;
    }
    // The offset makes the window origin land exactly on the viewport origin.
    return Matrix{sx, 0, 0, sy, state_.viewportOrg.x - state_.windowOrg.x * sx,
                  state_.viewportOrg.y - state_.windowOrg.y * sy};
}

// Logical points go through the world transform, then the mapping mode, then the reference
// device's place on the surface. The product is kept until transformChanged(), so code that alters
// any of these inputs must call it.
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
    // Mirrors pixel columns, not edges: on a surface 1000 wide, column 0 becomes 999 and 999
    // becomes 0.
    return toSurface_.then(Matrix{-1, 0, 0, 1, width - 1, 0});
}

void DrawingContext::setLayout(DWORD layout) {
    state_.layout = layout & (LAYOUT_RTL | LAYOUT_BITMAPORIENTATIONPRESERVED);
    transformChanged();
}

POINTFIX DrawingContext::fix(PointD logical) const {
    const PointD d = toDevice().apply(logical);
    return POINTFIX{toFix(d.x), toFix(d.y)};
}

// ---- Saved states --------------------------------------------------------

int DrawingContext::save() {
    // The answer is the depth after the push, so the first level is 1 and 0 is free to mean
    // failure.
    if (saved_.size() >= kMaxSaveDepth) return 0;
    saved_.push_back(state_);
    return static_cast<int>(saved_.size());
}

bool DrawingContext::restore(int which) {
    const long depth = static_cast<long>(saved_.size());
    // Negative values count back from the newest state and positive ones name a level from save().
    // With three saved, -1 and 3 both give index 2, and 1 gives index 0.
    const long index = which < 0 ? depth + which : which - 1;  // the state to return to
    if (which == 0 || index < 0 || index >= depth) return false;
    state_ = saved_[index];
    transformChanged();
    // Drops the restored state and those saved after it, so a level can be restored only once. The
    // copy into state_ has to come first, as this destroys its source.
    saved_.resize(index);
    updateClipObject();
    return true;
}

}  // namespace hostgdi
