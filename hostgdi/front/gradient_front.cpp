// GradientFill as the graphics engine draws it for a printer whose driver
// does not hook gradients: each rectangle or triangle is rendered into a
// 24-bit bitmap over the part of its device bounds that can show, at the
// device's resolution (less for a very large shape), and handed to the
// driver's bitmap calls, which downsample it by the image settings. A
// triangle's bitmap is drawn under a clip of the pixels inside it.
#include "hostgdi/front/bitmap.h"
#include "hostgdi/front/drawing_context.h"

#include <algorithm>
#include <cmath>

namespace hostgdi {
namespace {

constexpr BYTE kSrcCopy = 0xCC;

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

// The rendered bitmap's size for a device box: its own, or less past the limit.
void renderedSize(const RECTL& box, LONG& w, LONG& h) {
    const double bw = double(box.right) - box.left, bh = double(box.bottom) - box.top;
    const double f = std::min(1.0, std::sqrt(double(kMaxRenderedPixels) / (bw * bh)));
    w = std::max<LONG>(1, static_cast<LONG>(bw * f));
    h = std::max<LONG>(1, static_cast<LONG>(bh * f));
}

}  // namespace

bool DrawingContext::gradientFill(const std::vector<GradientVertex>& vertices,
                                  const std::vector<std::array<ULONG, 3>>& shapes, UINT mode) {
    if (mode > GRADIENT_FILL_TRIANGLE) return false;
    bool ok = true;
    const int used = mode == GRADIENT_FILL_TRIANGLE ? 3 : 2;
    for (const auto& shape : shapes) {
        if (std::any_of(shape.begin(), shape.begin() + used, [&](ULONG i) { return i >= vertices.size(); })) {
            ok = false;
            continue;
        }
        if (mode == GRADIENT_FILL_TRIANGLE) {
            const GradientVertex v[3] = {vertices[shape[0]], vertices[shape[1]], vertices[shape[2]]};
            ok = gradientTriangle(v) && ok;
        } else {
            ok = gradientRect(vertices[shape[0]], vertices[shape[1]], mode == GRADIENT_FILL_RECT_V) && ok;
        }
    }
    return ok;
}

// The colour runs from the first vertex's edge to the second's, across x
// (or y); which corner is which does not matter.
bool DrawingContext::gradientRect(const GradientVertex& a, const GradientVertex& b, bool vertical) {
    const Matrix m = toDevice();
    const PointD d[2] = {m.apply(a.at), m.apply(b.at)};
    const RECTL box = visiblePart(boundsOf(d, 2, false));
    if (box.right <= box.left || box.bottom <= box.top || (state_.clip && state_.clip->empty())) return true;
    LONG w, h;
    renderedSize(box, w, h);
    const double from = vertical ? d[0].y : d[0].x, to = vertical ? d[1].y : d[1].x;
    const double start = vertical ? box.top : box.left, step = vertical ? double(box.bottom - box.top) / h
                                                                        : double(box.right - box.left) / w;
    // Colour at a device position along the gradient.
    const auto colourAt = [&](LONG k, unsigned char* px) {
        const double at = start + k * step;
        const double t = to == from ? 0 : std::clamp((at - from) / (to - from), 0.0, 1.0);
        px[0] = mix(a.blue, b.blue, t), px[1] = mix(a.green, b.green, t), px[2] = mix(a.red, b.red, t);
    };
    Dib bitmap = Dib::blank(w, h, 24, true);
    for (LONG y = 0; y < h; ++y) {
        unsigned char* row = bitmap.mutableRow(y);
        if (vertical) {
            unsigned char px[3];
            colourAt(y, px);
            for (LONG x = 0; x < w; ++x) std::copy(px, px + 3, row + 3 * x);
        } else if (y == 0) {
            for (LONG x = 0; x < w; ++x) colourAt(x, row + 3 * x);
        } else {
            std::copy(bitmap.row(0), bitmap.row(0) + 3 * w, row);
        }
    }
    // The bitmap's pixels are blue, green, red: as the default 24-bit masks read them.
    return transfer(box, &bitmap, RECTL{0, 0, w, h}, kSrcCopy, &clip_.co);
}

// Each pixel whose centre lies inside the triangle takes the colours of the
// corners weighted by its barycentric coordinates. The runs drawn reach a
// pixel past each side, in the colours the corners give there, so that two
// triangles sharing an edge leave no seam where a viewer smooths their clips.
bool DrawingContext::gradientTriangle(const GradientVertex v[3]) {
    const Matrix m = toDevice();
    const PointD d[3] = {m.apply(v[0].at), m.apply(v[1].at), m.apply(v[2].at)};
    RECTL box = boundsOf(d, 3, true);
    box.left -= 1, box.right += 1;  // room for the reach past the sides
    box = visiblePart(box);
    const double det = (d[1].x - d[0].x) * (d[2].y - d[0].y) - (d[2].x - d[0].x) * (d[1].y - d[0].y);
    if (box.right <= box.left || box.bottom <= box.top || std::abs(det) < 1e-9 || !std::isfinite(det) ||
        (state_.clip && state_.clip->empty()))
        return true;
    LONG w, h;
    renderedSize(box, w, h);
    const double sx = double(box.right - box.left) / w, sy = double(box.bottom - box.top) / h;
    Dib bitmap = Dib::blank(w, h, 24, true);
    std::vector<RECTL> inside;  // one run a row: a triangle crosses each row once
    constexpr double kEdge = -1e-9;
    const auto edgeX = [&](LONG x) { return static_cast<LONG>(std::lround(box.left + x * sx)); };
    const auto edgeY = [&](LONG y) { return static_cast<LONG>(std::lround(box.top + y * sy)); };
    for (LONG y = 0; y < h; ++y) {
        unsigned char* row = bitmap.mutableRow(y);
        const double py = box.top + (y + 0.5) * sy;
        LONG first = -1, last = -1;
        for (LONG x = 0; x < w; ++x) {
            const double px = box.left + (x + 0.5) * sx;
            const double l1 = ((px - d[0].x) * (d[2].y - d[0].y) - (d[2].x - d[0].x) * (py - d[0].y)) / det;
            const double l2 = ((d[1].x - d[0].x) * (py - d[0].y) - (px - d[0].x) * (d[1].y - d[0].y)) / det;
            const double l0 = 1 - l1 - l2;
            if (l0 >= kEdge && l1 >= kEdge && l2 >= kEdge) {
                if (first < 0) first = x;
                last = x;
            }
            const auto channel = [&](std::uint16_t c0, std::uint16_t c1, std::uint16_t c2) {
                return static_cast<unsigned char>(std::clamp(l0 * c0 + l1 * c1 + l2 * c2, 0.0, 65535.0) / 256);
            };
            row[3 * x] = channel(v[0].blue, v[1].blue, v[2].blue);
            row[3 * x + 1] = channel(v[0].green, v[1].green, v[2].green);
            row[3 * x + 2] = channel(v[0].red, v[1].red, v[2].red);
        }
        if (first < 0) continue;
        const RECTL run{edgeX(std::max<LONG>(0, first - 1)), edgeY(y), edgeX(std::min(w, last + 2)), edgeY(y + 1)};
        if (run.left >= run.right || run.top >= run.bottom) continue;
        // Rows cut alike by the visible part (a page-wide background) make one rectangle.
        if (!inside.empty() && inside.back().left == run.left && inside.back().right == run.right &&
            inside.back().bottom == run.top)
            inside.back().bottom = run.bottom;
        else
            inside.push_back(run);
    }
    if (inside.empty()) return true;
    return drawKept(box, bitmap, RECTL{0, 0, w, h}, inside);
}

}  // namespace hostgdi
