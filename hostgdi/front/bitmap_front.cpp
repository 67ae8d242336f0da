// The drawing front's bitmap calls, reduced to the driver's DrvBitBlt and
// DrvStretchBlt as GDI reduces them for a printer: a transfer that keeps
// the size goes to DrvBitBlt with its raster operation, a scaled copy to
// DrvStretchBlt, a scaled transfer with another operation to DrvBitBlt on a
// copy stretched to the target's size. What a printer cannot read back is
// drawn as GDI draws it there: transparent and masked pixels are left out
// by a clip of the pixels kept, alpha is blended over white paper, and a
// turned picture is turned into a bitmap of the device's axes.
#include "hostgdi/front/bitmap.h"
#include "hostgdi/front/coded_bitmap.h"
#include "hostgdi/front/covered_bitmap.h"
#include "hostgdi/front/drawing_context.h"
#include "hostgdi/front/pen_and_brush.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace hostgdi {
namespace {

constexpr BYTE kSrcCopy = 0xCC;

bool usesSource(BYTE rop3) { return ((rop3 >> 2) ^ rop3) & 0x33; }
bool usesPattern(BYTE rop3) { return ((rop3 >> 4) ^ rop3) & 0x0F; }

RECTL ordered(const RECTL& r) {
    return RECTL{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                 std::max(r.top, r.bottom)};
}

// The source pixels a pixel of a copy n pixels long takes, from `start` of
// a source `length` long: those it covers when the copy is smaller, else the
// one under its centre.
struct Span {
    LONG first, last;  // inclusive
};
Span spanOf(LONG start, LONG length, LONG n, LONG at, bool combine) {
    if (!combine || length <= n) {
        const LONG centre = start + static_cast<LONG>((at + 0.5) * length / n);
        return {centre, centre};
    }
    return {start + static_cast<LONG>(std::int64_t(at) * length / n),
            start + static_cast<LONG>((std::int64_t(at) + 1) * length / n) - 1};
}

// Which of a 1-bit bitmap's two colours lies nearer to a colour.
unsigned nearerIndex(std::uint32_t c, const std::vector<std::uint32_t>& colours) {
    const auto distance = [c](std::uint32_t e) {
        int d = 0;
        for (int k = 0; k < 24; k += 8) d += std::abs(int((c >> k) & 0xFF) - int((e >> k) & 0xFF));
        return d;
    };
    const std::uint32_t first = colours.empty() ? 0 : colours[0], second = colours.size() > 1 ? colours[1] : 0;
    return distance(second) < distance(first) ? 1 : 0;
}

// The part `window` of the source stretched (and mirrored) to w by h
// pixels, 24 bits (a 1-bit source stays 1-bit with its two colours, so that
// a scan stays black and white). Made smaller, each pixel takes the source
// pixels it covers as the stretch mode says, as GDI does: BLACKONWHITE ANDs
// them (dark lines kept on a light ground), WHITEONBLACK ORs them, HALFTONE
// averages them, COLORONCOLOR takes the one under its centre (as every mode
// does when the copy is larger).
Dib stretched(const Dib& source, const RECTL& from, LONG w, LONG h, const RECTL& window, bool mirrorX, bool mirrorY,
              int mode) {
    const bool oneBit = source.bitCount() == 1;
    Dib out = Dib::blank(window.right - window.left, window.bottom - window.top, oneBit ? 1 : 24, true);
    if (oneBit) out.setColours(source.colours());
    const LONG sw = from.right - from.left, sh = from.bottom - from.top;
    const bool combine = mode != COLORONCOLOR;
    const auto clampX = [&](LONG x) { return std::clamp<LONG>(x, 0, source.width() - 1); };
    const auto clampY = [&](LONG y) { return std::clamp<LONG>(y, 0, source.height() - 1); };
    for (LONG y = window.top; y < window.bottom; ++y) {
        const Span rows = spanOf(from.top, sh, h, mirrorY ? h - 1 - y : y, combine);
        unsigned char* row = out.mutableRow(y - window.top);
        for (LONG x = window.left; x < window.right; ++x) {
            const Span columns = spanOf(from.left, sw, w, mirrorX ? w - 1 - x : x, combine);
            std::uint32_t c = mode == BLACKONWHITE ? 0xFFFFFF : 0;
            std::uint64_t sum[3] = {0, 0, 0}, count = 0;
            for (LONG sy = rows.first; sy <= rows.last; ++sy)
                for (LONG sx = columns.first; sx <= columns.last; ++sx) {
                    const std::uint32_t p = source.pixel(clampX(sx), clampY(sy));
                    if (mode == BLACKONWHITE) c &= p;
                    else c |= p;
                    for (int k = 0; k < 3; ++k) sum[k] += (p >> (8 * k)) & 0xFF;
                    ++count;
                }
            if (mode == HALFTONE) {
                c = 0;
                for (int k = 0; k < 3; ++k) c |= std::uint32_t((sum[k] + count / 2) / count) << (8 * k);
            }
            const LONG at = x - window.left;
            if (oneBit)
                row[at / 8] |= static_cast<unsigned char>(nearerIndex(c, out.colours()) << (7 - at % 8));
            else
                row[3 * at] = (c >> 16) & 0xFF, row[3 * at + 1] = (c >> 8) & 0xFF, row[3 * at + 2] = c & 0xFF;
        }
    }
    return out;
}

// The source area inside the bitmap, or an empty one.
RECTL insideSource(const Dib& source, RECTL from) {
    from.left = std::max<LONG>(from.left, 0), from.top = std::max<LONG>(from.top, 0);
    from.right = std::min<LONG>(from.right, source.width()), from.bottom = std::min<LONG>(from.bottom, source.height());
    return from;
}

bool emptyArea(const RECTL& r) { return r.right <= r.left || r.bottom <= r.top; }

// A device coordinate, kept to what 32-bit device arithmetic can address.
LONG deviceAt(double v) { return static_cast<LONG>(std::lround(std::clamp(v, -1e8, 1e8))); }

// The source area of w by h pixels from (x, y); corners past what a bitmap
// can hold are held at its edge, so no sum overflows.
RECTL sourceArea(double x, double y, double w, double h) {
    const double most = double(kMaxBitmapSide) * 2;
    const auto at = [most](double v) { return static_cast<LONG>(std::lround(std::clamp(v, -most, most))); };
    return RECTL{at(x), at(y), at(x + w), at(y + h)};
}

// The share of `whole` (where `from` is drawn) that the part `inside` of
// `from` covers.
RECTL shareOf(const RECTL& whole, const RECTL& from, const RECTL& inside) {
    const double sx = double(whole.right - whole.left) / (from.right - from.left);
    const double sy = double(whole.bottom - whole.top) / (from.bottom - from.top);
    const auto at = [](double v) { return static_cast<LONG>(std::lround(v)); };
    return RECTL{at(whole.left + (inside.left - from.left) * sx), at(whole.top + (inside.top - from.top) * sy),
                 at(whole.left + (inside.right - from.left) * sx), at(whole.top + (inside.bottom - from.top) * sy)};
}

}  // namespace

RECTL DrawingContext::targetRect(double x, double y, double w, double h) const {
    const Matrix m = toDevice();
    const PointD a = m.apply({x, y}), b = m.apply({x + w, y + h});
    RECTL r{deviceAt(a.x), deviceAt(a.y), deviceAt(b.x), deviceAt(b.y)};
    // A mirrored layout that keeps bitmaps' orientation places them unmirrored.
    if ((state_.layout & LAYOUT_BITMAPORIENTATIONPRESERVED) && (state_.layout & LAYOUT_RTL)) std::swap(r.left, r.right);
    return r;
}

bool DrawingContext::driverTakes(const Dib& coded) const {
    const bool jpeg = coded.coding() == BI_JPEG;
    if (!(dc_.devInfo().flGraphicsCaps2 & (jpeg ? GCAPS2_JPEGSRC : GCAPS2_PNGSRC))) return false;
    auto* ask = dc_.driver().entry<decltype(DrvQueryDeviceSupport)>(INDEX_DrvQueryDeviceSupport);
    const std::span<const std::uint8_t> file = coded.codedBytes();
    return ask && ask(dc_.surface(), nullptr, nullptr, jpeg ? QDS_CHECKJPEGFORMAT : QDS_CHECKPNGFORMAT,
                      static_cast<ULONG>(file.size()), const_cast<std::uint8_t*>(file.data()), 0, nullptr);
}

const Dib* DrawingContext::pixelsOf(const Dib* source, std::optional<Dib>& decoded) {
    if (!source || source->coding() == BI_RGB) return source;
    decoded = decodeCoded(*source, nullptr);
    if (!decoded) refused(source->coding() == BI_JPEG ? "decoding the JPEG picture" : "decoding the PNG picture");
    return decoded ? &*decoded : nullptr;
}

bool DrawingContext::transfer(const RECTL& target, const Dib* source, const RECTL& from, BYTE rop3, CLIPOBJ* clip) {
    SURFOBJ* so = dc_.surface();
    const DriverLibrary& driver = dc_.driver();
    const RECTL box = ordered(target);
    if (emptyArea(box) || (state_.clip && state_.clip->empty())) return true;
    const bool withSource = usesSource(rop3);
    if (withSource && (!source || emptyArea(from))) return true;
    const bool scaled = !(box.right - box.left == from.right - from.left &&
                          box.bottom - box.top == from.bottom - from.top && target.left <= target.right &&
                          target.top <= target.bottom);
    // A stretched copy is made only of the part that can show.
    const RECTL part = visiblePart(box);
    const std::int64_t pixels = emptyArea(part) ? 0 : std::int64_t(part.right - part.left) * (part.bottom - part.top);
    const bool copied = !scaled || rop3 == kSrcCopy || pixels > kMaxRenderedPixels;
    // A JPEG or PNG source reaches the driver as it is when the driver takes
    // it and the call copies it; a stretched copy for a raster operation, or
    // a driver that does not take it, needs its pixels.
    std::optional<Dib> decoded;
    if (withSource && source->coding() != BI_RGB && !(copied && driverTakes(*source)) &&
        !(source = pixelsOf(source, decoded)))
        return false;
    bool ok;
    if (withSource && scaled) {
        if (copied) {
            DibSurface surface(*source);
            RECTL dest = target, src = from;
            auto* call = driver.entry<decltype(DrvStretchBlt)>(INDEX_DrvStretchBlt);
            ok = surface.surface() && call &&
                 call(so, surface.surface(), nullptr, clip, surface.translation(), nullptr, nullptr, &dest, &src,
                      nullptr, static_cast<ULONG>(state_.stretchMode));
            if (!ok) refused("DrvStretchBlt");
            return ok;
        }
        if (pixels == 0 || !mayRender(double(pixels))) return true;
        const RECTL window{part.left - box.left, part.top - box.top, part.right - box.left, part.bottom - box.top};
        const Dib copy = stretched(*source, from, box.right - box.left, box.bottom - box.top, window,
                                   target.left > target.right, target.top > target.bottom, state_.stretchMode);
        return transfer(part, &copy, RECTL{0, 0, copy.width(), copy.height()}, rop3, clip);
    }
    std::unique_ptr<DibSurface> surface = withSource ? std::make_unique<DibSurface>(*source) : nullptr;
    std::unique_ptr<DriverBrush> brush;
    if (usesPattern(rop3) || (rop3 & 0xF0) == 0x50)  // the pattern, or the colour PATINVERT arms
        brush = std::make_unique<DriverBrush>(state_.brush, state_.textColor, state_.bkMode, state_.bkColor, driver, so);
    RECTL dest = box;
    POINTL src{from.left, from.top}, origin = state_.brushOrigin;
    auto* call = driver.entry<decltype(DrvBitBlt)>(INDEX_DrvBitBlt);
    ok = call && (!surface || surface->surface()) &&
         call(so, surface ? surface->surface() : nullptr, nullptr, clip, surface ? surface->translation() : nullptr,
              &dest, withSource ? &src : nullptr, nullptr, brush ? brush->object() : nullptr, &origin,
              ROP4(rop3) | ROP4(rop3) << 8);
    if (!ok) refused("DrvBitBlt");
    return ok;
}

// Draws the source where `kept` (device rectangles) lies inside the clip.
bool DrawingContext::drawKept(const RECTL& target, const Dib& source, const RECTL& from,
                              const std::vector<RECTL>& kept) {
    std::vector<RECTL> visible;
    const RectList clipRects = state_.clip ? state_.clip->rects() : RectList{};
    if (!state_.clip) {
        visible = kept;
    } else if (clipRects.size() == 1) {
        for (const RECTL& k : kept) {
            const RECTL& c = clipRects.front();
            const RECTL i{std::max(k.left, c.left), std::max(k.top, c.top), std::min(k.right, c.right),
                          std::min(k.bottom, c.bottom)};
            if (!emptyArea(i)) visible.push_back(i);
        }
    } else {
        // Band by band, not each kept rectangle against each of the clip's.
        visible = Region::fromRects(kept).combine(*state_.clip, RegionOp::And).rects();
    }
    if (visible.empty()) return true;
    HostClip clip;
    clip.setRegion(visible);
    return transfer(target, &source, from, kSrcCopy, &clip.co);
}

bool DrawingContext::bitBlt(double x, double y, double w, double h, const Dib* source, LONG xSrc, LONG ySrc,
                            DWORD rop) {
    // The source area is the destination's logical size in source pixels.
    return stretchBlt(x, y, w, h, source, sourceArea(xSrc, ySrc, std::round(w), std::round(h)), rop);
}

bool DrawingContext::stretchBlt(double x, double y, double w, double h, const Dib* source, const RECTL& from,
                                DWORD rop) {
    const BYTE rop3 = (rop >> 16) & 0xFF;
    const Matrix m = toDevice();
    if (source && usesSource(rop3) && (std::abs(m.m12) > 1e-9 || std::abs(m.m21) > 1e-9)) {
        // A turned or sheared world: the picture is a parallelogram on the device.
        std::optional<Dib> decoded;
        if (!(source = pixelsOf(source, decoded))) return false;
        RECTL src = from;
        if (src.right < src.left) std::swap(src.left, src.right), x += w, w = -w;
        if (src.bottom < src.top) std::swap(src.top, src.bottom), y += h, h = -h;
        const PointD corners[3] = {m.apply({x, y}), m.apply({x + w, y}), m.apply({x, y + h})};
        return drawTurned(corners, *source, src, nullptr, 0, 0);
    }
    RECTL target = targetRect(x, y, w, h);
    RECTL src = from;
    if (source && usesSource(rop3)) {
        // A negative source size mirrors as a negative destination size does.
        if (src.right < src.left) std::swap(src.left, src.right), std::swap(target.left, target.right);
        if (src.bottom < src.top) std::swap(src.top, src.bottom), std::swap(target.top, target.bottom);
        const RECTL inside = insideSource(*source, src);
        if (emptyArea(inside)) return true;
        // Only the part inside the bitmap is drawn, onto its share of the target.
        target = shareOf(target, src, inside);
        src = inside;
    }
    return transfer(target, source, src, rop3, &clip_.co);
}

bool DrawingContext::patBlt(double x, double y, double w, double h, DWORD rop) {
    const BYTE rop3 = (rop >> 16) & 0xFF;
    if (usesSource(rop3)) return false;
    return transfer(targetRect(x, y, w, h), nullptr, RECTL{}, rop3, &clip_.co);
}

bool DrawingContext::setDIBitsToDevice(double x, double y, LONG w, LONG h, const Dib& source, LONG xSrc, LONG ySrc) {
    const Matrix m = toDevice();
    const PointD at = m.apply({x, y});
    const LONG left = deviceAt(at.x), top = deviceAt(at.y);
    // ySrc counts from the bitmap's lower edge for a bottom-up bitmap.
    const RECTL whole = sourceArea(xSrc, source.topDown() ? ySrc : source.height() - double(ySrc) - h, w, h);
    const LONG fromTop = whole.top;
    xSrc = whole.left;
    RECTL from = insideSource(source, whole);
    if (emptyArea(from)) return true;
    const RECTL target{left + (from.left - xSrc), top + (from.top - fromTop), left + (from.right - xSrc),
                       top + (from.bottom - fromTop)};
    return transfer(target, &source, from, kSrcCopy, &clip_.co);
}

bool DrawingContext::maskBlt(double x, double y, double w, double h, const Dib* source, LONG xSrc, LONG ySrc,
                             const Dib* mask, LONG xMask, LONG yMask, DWORD rop) {
    const DWORD fore = rop & 0xFFFFFF, back = (rop >> 8) & 0xFF0000;
    if (!mask || fore == back) return bitBlt(x, y, w, h, source, xSrc, ySrc, fore);
    // The background first (unless it leaves the page alone), then the
    // foreground where the mask's bits are 1.
    bool ok = true;
    if (back >> 16 != 0xAA) ok = bitBlt(x, y, w, h, source, xSrc, ySrc, back);
    if (!source || !usesSource((fore >> 16) & 0xFF)) return bitBlt(x, y, w, h, source, xSrc, ySrc, fore) && ok;
    const RECTL from = insideSource(*source, sourceArea(xSrc, ySrc, std::round(w), std::round(h)));
    if (emptyArea(from)) return ok;
    const RECTL part = targetRect(x + (from.left - xSrc), y + (from.top - ySrc), from.right - from.left,
                                  from.bottom - from.top);
    const auto kept = keptRects(part, from, [&](LONG sx, LONG sy) {
        const LONG mx = xMask + sx - xSrc, my = yMask + sy - ySrc;
        return mx >= 0 && my >= 0 && mx < mask->width() && my < mask->height() && (mask->pixel(mx, my) & 0xFFFFFF);
    });
    return drawKept(part, *source, from, kept) && ok;
}

// A parallelogram that does not follow the device's axes, as GDI draws it
// for a printer: the source turned into a bitmap over the parallelogram's
// bounds that can show (at the device's resolution, or less for a very
// large one), drawn under a clip of the pixels inside it (and inside the
// mask).
bool DrawingContext::drawTurned(const PointD d[3], const Dib& source, const RECTL& from, const Dib* mask,
                                LONG xMask, LONG yMask) {
    const double ux = d[1].x - d[0].x, uy = d[1].y - d[0].y, vx = d[2].x - d[0].x, vy = d[2].y - d[0].y;
    const double det = ux * vy - uy * vx;
    const LONG sw = from.right - from.left, sh = from.bottom - from.top;
    if (std::abs(det) < 1e-9 || sw <= 0 || sh <= 0) return true;
    const double xs[4] = {d[0].x, d[1].x, d[2].x, d[1].x + vx}, ys[4] = {d[0].y, d[1].y, d[2].y, d[1].y + vy};
    const auto clampRound = [](double v, bool up) {
        return static_cast<LONG>(std::clamp(up ? std::ceil(v) : std::floor(v), -1e8, 1e8));
    };
    const RECTL box = visiblePart(RECTL{clampRound(*std::min_element(xs, xs + 4), false),
                                        clampRound(*std::min_element(ys, ys + 4), false),
                                        clampRound(*std::max_element(xs, xs + 4), true),
                                        clampRound(*std::max_element(ys, ys + 4), true)});
    if (emptyArea(box)) return true;
    const double area = double(box.right - box.left) * (box.bottom - box.top);
    const double f = std::min(1.0, std::sqrt(double(kMaxRenderedPixels) / area));
    const LONG tw = std::max<LONG>(1, static_cast<LONG>((box.right - box.left) * f)),
               th = std::max<LONG>(1, static_cast<LONG>((box.bottom - box.top) * f));
    if (!mayRender(double(tw) * th)) return true;
    // The source pixel under a pixel of the turned bitmap, or none.
    const double stepX = double(box.right - box.left) / tw, stepY = double(box.bottom - box.top) / th;
    const double inverse = 1 / det;
    const auto sourceAt = [&](LONG tx, LONG ty, LONG& sx, LONG& sy) {
        const double px = box.left + (tx + 0.5) * stepX - d[0].x;
        const double py = box.top + (ty + 0.5) * stepY - d[0].y;
        const double u = (px * vy - py * vx) * inverse, v = (ux * py - uy * px) * inverse;
        if (u < 0 || v < 0 || u >= 1 || v >= 1) return false;
        sx = from.left + static_cast<LONG>(u * sw), sy = from.top + static_cast<LONG>(v * sh);
        if (sx < 0 || sy < 0 || sx >= source.width() || sy >= source.height()) return false;
        if (!mask) return true;
        const LONG mx = xMask + sx - from.left, my = yMask + sy - from.top;
        return mx >= 0 && my >= 0 && mx < mask->width() && my < mask->height() && (mask->pixel(mx, my) & 0xFFFFFF);
    };
    // Along a row u and v change linearly: only the columns between where
    // both enter [0, 1) and where either leaves it (and one more each side,
    // for rounding) can lie inside.
    const auto columns = [&](LONG ty, LONG& first, LONG& end) {
        const double py = box.top + (ty + 0.5) * stepY - d[0].y, px = box.left + 0.5 * stepX - d[0].x;
        double lo = 0, hi = tw;
        const auto within = [&](double at, double slope) {  // at + slope * tx in [0, 1)
            if (slope == 0) {
                if (!(at >= 0 && at < 1)) hi = lo;
                return;
            }
            const double a = -at / slope, b = (1 - at) / slope;
            lo = std::max(lo, std::floor(std::min(a, b)) - 1), hi = std::min(hi, std::ceil(std::max(a, b)) + 1);
        };
        within((px * vy - py * vx) * inverse, stepX * vy * inverse);
        within((ux * py - uy * px) * inverse, -uy * stepX * inverse);
        // Not a number compares false: the whole row.
        first = lo > 0 ? static_cast<LONG>(std::min(lo, double(tw))) : 0;
        end = hi < tw ? static_cast<LONG>(std::max(hi, double(first))) : tw;
    };
    CoveredBitmap turned(tw, th);
    for (LONG ty = 0; ty < th; ++ty) {
        unsigned char* row = turned.row(ty);
        LONG first, end;
        columns(ty, first, end);
        for (LONG tx = first; tx < end; ++tx) {
            LONG sx, sy;
            if (!sourceAt(tx, ty, sx, sy)) continue;
            const std::uint32_t c = source.pixel(sx, sy);
            row[3 * tx] = (c >> 16) & 0xFF, row[3 * tx + 1] = (c >> 8) & 0xFF, row[3 * tx + 2] = c & 0xFF;
            turned.setMark(tx, ty, 1);
        }
    }
    const auto kept = turned.markedRects(box);
    return drawKept(box, turned.extendEdges(), RECTL{0, 0, tw, th}, kept);
}

bool DrawingContext::plgBlt(const PointD corners[3], const Dib& source, const RECTL& from, const Dib* mask,
                            LONG xMask, LONG yMask) {
    const Matrix m = toDevice();
    const PointD a = m.apply(corners[0]), b = m.apply(corners[1]), c = m.apply(corners[2]);
    if (std::abs(a.y - b.y) > 0.5 || std::abs(a.x - c.x) > 0.5) {
        const PointD device[3] = {a, b, c};
        return drawTurned(device, source, from, mask, xMask, yMask);
    }
    const RECTL target{deviceAt(a.x), deviceAt(a.y), deviceAt(b.x), deviceAt(c.y)};
    const RECTL src = insideSource(source, from);
    if (emptyArea(src) || src.left != from.left || src.top != from.top || src.right != from.right ||
        src.bottom != from.bottom)
        return emptyArea(src) ? true : transfer(target, &source, src, kSrcCopy, &clip_.co);
    if (!mask) return transfer(target, &source, src, kSrcCopy, &clip_.co);
    const auto kept = keptRects(target, src, [&](LONG sx, LONG sy) {
        const LONG mx = xMask + sx - src.left, my = yMask + sy - src.top;
        return mx >= 0 && my >= 0 && mx < mask->width() && my < mask->height() && (mask->pixel(mx, my) & 0xFFFFFF);
    });
    return drawKept(target, source, src, kept);
}

bool DrawingContext::transparentBlt(double x, double y, double w, double h, const Dib& source, const RECTL& from,
                                    COLORREF transparent) {
    const RECTL src = insideSource(source, from);
    if (emptyArea(src) || from.right <= from.left || from.bottom <= from.top) return true;
    const RECTL target = shareOf(targetRect(x, y, w, h), from, src);
    const auto kept =
        keptRects(target, src, [&](LONG px, LONG py) { return source.pixel(px, py) != (transparent & 0xFFFFFF); });
    return drawKept(target, source, src, kept);
}

bool DrawingContext::alphaBlend(double x, double y, double w, double h, const Dib& source, const RECTL& from,
                                Blend blend) {
    const RECTL src = insideSource(source, from);
    if (emptyArea(src) || from.right <= from.left || from.bottom <= from.top) return true;
    // The source over white paper: a pixel's colour (premultiplied when it
    // carries alpha) scaled by the constant alpha, plus white where it lets
    // the paper through; pixels that let all of it through are left out.
    const LONG sw = src.right - src.left, sh = src.bottom - src.top;
    if (!mayRender(double(sw) * sh)) return true;
    Dib blended = Dib::blank(sw, sh, 24, true);
    std::vector<bool> opaque(static_cast<std::size_t>(sw) * sh);
    const bool perPixel = blend.sourceAlpha && source.bitCount() == 32;
    for (LONG py = 0; py < sh; ++py) {
        unsigned char* row = blended.mutableRow(py);
        for (LONG px = 0; px < sw; ++px) {
            const std::uint32_t c = source.pixel(src.left + px, src.top + py, true);
            const unsigned alpha = perPixel ? c >> 24 : 255;
            const unsigned a = alpha * blend.constantAlpha / 255;
            opaque[static_cast<std::size_t>(py) * sw + px] = a > 0;
            for (int k = 0; k < 3; ++k) {
                const unsigned v = (c >> (8 * k)) & 0xFF;
                const unsigned colour = perPixel ? v * blend.constantAlpha / 255 : v * a / 255;
                row[3 * px + 2 - k] = static_cast<unsigned char>(std::min(255u, colour + (255 - a)));
            }
        }
    }
    const RECTL target = shareOf(targetRect(x, y, w, h), from, src);
    const RECTL all{0, 0, sw, sh};
    const auto kept = keptRects(target, all, [&](LONG px, LONG py) { return bool(opaque[std::size_t(py) * sw + px]); });
    return drawKept(target, blended, all, kept);
}

}  // namespace hostgdi
