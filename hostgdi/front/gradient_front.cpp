// GradientFill as the graphics engine draws it for a printer whose driver
// does not hook gradients: the shapes of a call (or of consecutive calls
// gathered in a GradientBatch) are rendered into one 24-bit bitmap over the
// part of their device bounds that can show, at the device's resolution
// (less for a very large one), and handed to the driver's bitmap calls,
// which downsample it by the image settings, under a clip of the pixels the
// shapes cover. A gradient of a hundred thousand triangles is one image.
#include "hostgdi/front/bitmap.h"
#include "hostgdi/front/drawing_context.h"
#include "hostgdi/front/covered_bitmap.h"

#include <algorithm>
#include <cmath>

namespace hostgdi {
namespace {

// A channel between two 16-bit values at t (0 to 1), as 8 bits.
unsigned char mix(std::uint16_t a, std::uint16_t b, double t) {
    return static_cast<unsigned char>(std::clamp(a + (double(b) - a) * t, 0.0, 65535.0) / 256);
}

// The device bounds of points, whole pixels, within the fixed-point range.
RECTL boundsOf(const PointD* p, int n, bool outward) {
    double x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (int k = 1; k < n; ++k)
        x0 = std::min(x0, p[k].x), x1 = std::max(x1, p[k].x), y0 = std::min(y0, p[k].y), y1 = std::max(y1, p[k].y);
    const auto at = [outward](double v, bool up) {
        v = std::clamp(v, -1e7, 1e7);
        return static_cast<LONG>(outward ? (up ? std::ceil(v) : std::floor(v)) : std::lround(v));
    };
    return RECTL{at(x0, false), at(y0, false), at(x1, true), at(y1, true)};
}

bool emptyBox(const RECTL& r) { return r.right <= r.left || r.bottom <= r.top; }

double areaOf(const RECTL& r) { return emptyBox(r) ? 0 : double(r.right - r.left) * double(r.bottom - r.top); }

RECTL unite(const RECTL& a, const RECTL& b) {
    if (emptyBox(a)) return b;
    return RECTL{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                 std::max(a.bottom, b.bottom)};
}

// The rendered bitmap's size for a device box: its own, or less past the limit.
struct Size {
    LONG w, h;
};
Size renderedSize(const RECTL& box) {
    const double bw = double(box.right) - box.left, bh = double(box.bottom) - box.top;
    const double f = std::min(1.0, std::sqrt(double(kMaxRenderedPixels) / (bw * bh)));
    return {std::max<LONG>(1, static_cast<LONG>(bw * f)), std::max<LONG>(1, static_cast<LONG>(bh * f))};
}

double renderedPixels(const RECTL& box) {
    if (emptyBox(box)) return 0;
    const Size size = renderedSize(box);
    return double(size.w) * double(size.h);
}

// Twice the signed area of a triangle; zero (or not a number) for one that covers nothing.
double twiceArea(const PointD d[3]) {
    return (d[1].x - d[0].x) * (d[2].y - d[0].y) - (d[2].x - d[0].x) * (d[1].y - d[0].y);
}

// The bitmap of a batch, its pixels marked inside a shape, or only in a
// triangle's reach past its sides.
class GradientCanvas {
public:
    enum : std::uint8_t { kNone = 0, kReach = 1, kInside = 2 };

    explicit GradientCanvas(const RECTL& box)
        : box_(box), canvas_(renderedSize(box).w, renderedSize(box).h),
          sx_(double(box.right - box.left) / canvas_.width()), sy_(double(box.bottom - box.top) / canvas_.height()) {}

    // A rectangle's colour runs from its first corner's edge to its second's,
    // across x (or down y); which corner is which does not matter.
    void rectangle(const GradientVertex& a, const GradientVertex& b, const RECTL& shape, bool vertical) {
        LONG x0, x1, y0, y1;
        if (!pixelsOf(shape, x0, x1, y0, y1)) return;
        const double from = vertical ? a.at.y : a.at.x, to = vertical ? b.at.y : b.at.x;
        // The colour at a device position along the gradient.
        const auto colourAt = [&](double at, unsigned char* px) {
            const double t = to == from ? 0 : std::clamp((at - from) / (to - from), 0.0, 1.0);
            px[0] = mix(a.blue, b.blue, t), px[1] = mix(a.green, b.green, t), px[2] = mix(a.red, b.red, t);
        };
        // Positions are the pixels' leading edges. Across, every row is the first one.
        for (LONG y = y0; y < y1; ++y) {
            unsigned char* row = canvas_.row(y);
            if (!vertical && y > y0) {
                std::copy(canvas_.row(y0) + 3 * x0, canvas_.row(y0) + 3 * x1, row + 3 * x0);
            } else {
                unsigned char px[3];
                if (vertical) colourAt(box_.top + y * sy_, px);
                for (LONG x = x0; x < x1; ++x) {
                    if (!vertical) colourAt(box_.left + x * sx_, px);
                    std::copy(px, px + 3, row + 3 * x);
                }
            }
            for (LONG x = x0; x < x1; ++x) canvas_.setMark(x, y, kInside);
        }
    }

    // Each pixel whose centre lies inside the triangle takes the colours of
    // the corners weighted by its barycentric coordinates. A pixel past each
    // side of a row is covered too, in the colours the corners give there,
    // unless a shape covers it already: two triangles of separate calls
    // sharing an edge leave no seam where a viewer smooths the clip.
    void triangle(const GradientVertex v[3], const PointD d[3], double det, const RECTL& shape) {
        LONG x0, x1, y0, y1;
        if (!pixelsOf(shape, x0, x1, y0, y1)) return;
        // The barycentric coordinates l1 and l2 are linear in the pixel's position.
        const double a1 = (d[2].y - d[0].y) / det, b1 = -(d[2].x - d[0].x) / det;
        const double a2 = -(d[1].y - d[0].y) / det, b2 = (d[1].x - d[0].x) / det;
        constexpr double kEdge = -1e-9;
        const auto paint = [&](unsigned char* px, double l1, double l2) {
            const double l0 = 1 - l1 - l2;
            const auto channel = [&](std::uint16_t c0, std::uint16_t c1, std::uint16_t c2) {
                return static_cast<unsigned char>(std::clamp(l0 * c0 + l1 * c1 + l2 * c2, 0.0, 65535.0) / 256);
            };
            px[0] = channel(v[0].blue, v[1].blue, v[2].blue);
            px[1] = channel(v[0].green, v[1].green, v[2].green);
            px[2] = channel(v[0].red, v[1].red, v[2].red);
        };
        for (LONG y = y0; y < y1; ++y) {
            unsigned char* row = canvas_.row(y);
            const double py = box_.top + (y + 0.5) * sy_ - d[0].y;
            const auto at = [&](LONG x, double& l1, double& l2) {
                const double px = box_.left + (x + 0.5) * sx_ - d[0].x;
                l1 = a1 * px + b1 * py, l2 = a2 * px + b2 * py;
            };
            LONG first = -1, last = -1;
            for (LONG x = x0; x < x1; ++x) {
                double l1, l2;
                at(x, l1, l2);
                if (l1 < kEdge || l2 < kEdge || 1 - l1 - l2 < kEdge) continue;
                if (first < 0) first = x;
                last = x;
                paint(row + 3 * x, l1, l2);
                canvas_.setMark(x, y, kInside);
            }
            if (first < 0) continue;
            for (LONG x : {first - 1, last + 1}) {
                if (x < x0 || x >= x1 || canvas_.mark(x, y) != kNone) continue;
                double l1, l2;
                at(x, l1, l2);
                paint(row + 3 * x, l1, l2);
                canvas_.setMark(x, y, kReach);
            }
        }
    }

    CoveredBitmap& canvas() { return canvas_; }

private:
    // The bitmap's pixels whose centres lie in a device box, [x0, x1) by [y0, y1).
    bool pixelsOf(const RECTL& shape, LONG& x0, LONG& x1, LONG& y0, LONG& y1) const {
        const auto first = [](double edge, double origin, double step, LONG n) {
            return static_cast<LONG>(std::clamp(std::ceil((edge - origin) / step - 0.5), 0.0, double(n)));
        };
        x0 = first(shape.left, box_.left, sx_, canvas_.width()), x1 = first(shape.right, box_.left, sx_, canvas_.width());
        y0 = first(shape.top, box_.top, sy_, canvas_.height()), y1 = first(shape.bottom, box_.top, sy_, canvas_.height());
        return x0 < x1 && y0 < y1;
    }

    RECTL box_;
    CoveredBitmap canvas_;
    double sx_, sy_;
};

// The device box a shape renders over, before the part that shows is taken:
// a rectangle's corners rounded, a triangle's bounds outward with room for
// its reach.
RECTL shapeBox(const PointD* d, UINT mode) {
    if (mode != GRADIENT_FILL_TRIANGLE) return boundsOf(d, 2, false);
    RECTL box = boundsOf(d, 3, true);
    box.left -= 1, box.right += 1;
    return box;
}

}  // namespace

bool DrawingContext::addGradient(GradientBatch& batch, const std::vector<GradientVertex>& vertices,
                                 const std::vector<std::array<ULONG, 3>>& shapes, UINT mode) {
    if (mode > GRADIENT_FILL_TRIANGLE) return false;
    if (state_.clip && state_.clip->empty()) return true;  // nothing shows
    const int used = mode == GRADIENT_FILL_TRIANGLE ? 3 : 2;
    const auto base = static_cast<std::uint32_t>(batch.vertices_.size());
    const Matrix m = toDevice();
    std::vector<GradientVertex> device(vertices);
    for (GradientVertex& v : device) v.at = m.apply(v.at);
    bool ok = true;
    std::vector<GradientBatch::Shape> added;
    RECTL box = batch.box_;
    const RECTL bounds = visibleBounds();
    double area = 0;  // of the shapes' boxes that show
    for (const auto& shape : shapes) {
        if (std::any_of(shape.begin(), shape.begin() + used, [&](ULONG i) { return i >= vertices.size(); })) {
            ok = false;
            continue;
        }
        const PointD d[3] = {device[shape[0]].at, device[shape[1]].at, device[shape[used - 1]].at};
        const double det = twiceArea(d);
        if (mode == GRADIENT_FILL_TRIANGLE && !(std::abs(det) >= 1e-9 && std::isfinite(det))) continue;
        const RECTL shown = cutTo(shapeBox(d, mode), bounds);
        if (emptyBox(shown)) continue;
        area += areaOf(shown);
        box = unite(box, shown);
        added.push_back({{base + shape[0], base + shape[1], base + shape[std::size_t(used - 1)]}, mode, shown});
    }
    if (added.empty()) return ok;
    // The work: each shape's pixels at the bitmap's scale, and what the bitmap grows by.
    const double pixels = renderedPixels(box);
    const double cost = area * (pixels / areaOf(box)) + std::max(0.0, pixels - renderedPixels(batch.box_));
    if (!mayRender(cost)) return false;
    batch.vertices_.insert(batch.vertices_.end(), device.begin(), device.end());
    batch.shapes_.insert(batch.shapes_.end(), added.begin(), added.end());
    batch.box_ = box;
    return ok;
}

bool DrawingContext::drawGradients(GradientBatch& batch) {
    const GradientBatch drawn = std::move(batch);
    batch = GradientBatch{};
    if (drawn.empty() || (state_.clip && state_.clip->empty())) return true;
    GradientCanvas canvas(drawn.box_);
    for (const GradientBatch::Shape& shape : drawn.shapes_) {
        const GradientVertex v[3] = {drawn.vertices_[shape.corner[0]], drawn.vertices_[shape.corner[1]],
                                     drawn.vertices_[shape.corner[2]]};
        const PointD d[3] = {v[0].at, v[1].at, v[2].at};
        if (shape.mode == GRADIENT_FILL_TRIANGLE)
            canvas.triangle(v, d, twiceArea(d), shape.shown);
        else
            canvas.rectangle(v[0], v[1], shape.shown, shape.mode == GRADIENT_FILL_RECT_V);
    }
    CoveredBitmap& bitmap = canvas.canvas();
    const auto kept = bitmap.markedRects(drawn.box_);
    if (kept.empty()) return true;
    return drawKept(drawn.box_, bitmap.extendEdges(), RECTL{0, 0, bitmap.width(), bitmap.height()}, kept);
}

bool DrawingContext::gradientFill(const std::vector<GradientVertex>& vertices,
                                  const std::vector<std::array<ULONG, 3>>& shapes, UINT mode) {
    GradientBatch batch;
    const bool added = addGradient(batch, vertices, shapes, mode);
    return drawGradients(batch) && added;
}

}  // namespace hostgdi
