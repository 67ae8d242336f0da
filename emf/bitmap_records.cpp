// The records that carry bitmaps: block transfers, DIBs drawn and set, and
// pattern brushes. Every header, colour table and bits area is checked
// against the record; a record whose parts do not fit is malformed and
// nothing of it is read. Tables of palette indices take their colours from
// the selected palette.
#include "emf/record_handlers.h"

#include "hostgdi/front/bitmap.h"

#include <algorithm>
#include <cmath>

namespace emf {
namespace {

using hostgdi::Dib;
using hostgdi::PointD;

// The bitmap a record carries: its BITMAPINFO and bits at the offsets and
// sizes the record gives, both inside the record.
struct BitmapRef {
    std::uint32_t usage = 0, offInfo = 0, infoSize = 0, offBits = 0, bitsSize = 0;
};

bool readRef(const RecordReader& r, std::size_t usageAt, std::size_t offInfoAt, BitmapRef& out) {
    return r.u32(usageAt, out.usage) && r.u32(offInfoAt, out.offInfo) && r.u32(offInfoAt + 4, out.infoSize) &&
           r.u32(offInfoAt + 8, out.offBits) && r.u32(offInfoAt + 12, out.bitsSize);
}

// The bitmap, or nothing when it does not fit, cannot be read or passes a
// limit. A bitmap drawn (not copied into a brush) counts towards the page's
// pixels. Tables of palette indices take their colours from `palette`.
std::optional<Dib> bitmapOf(const RecordReader& r, const BitmapRef& ref, bool copy, PlayLimits& limits,
                            std::span<const std::uint32_t> palette, bool allowCoded = false) {
    if (!r.has(ref.offInfo, ref.infoSize) || !r.has(ref.offBits, ref.bitsSize)) return std::nullopt;
    const std::uint8_t* base = r.bytes().data();
    std::string error;
    std::optional<Dib> dib = Dib::read(base + ref.offInfo, ref.infoSize, base + ref.offBits, ref.bitsSize, ref.usage,
                                       copy, &error, allowCoded);
    if (!dib) {
        if (error == hostgdi::kBitmapTooLarge) limits.passed(kPictureSizeLimit);
        return std::nullopt;
    }
    dib->usePalette(palette);
    if (!copy && !limits.drawPixels(std::uint64_t(dib->width()) * std::uint64_t(dib->height()))) return std::nullopt;
    return dib;
}

bool withinSource(std::int64_t v) { return v >= -kMaxSourceCoordinate && v <= kMaxSourceCoordinate; }

// The source rectangle at (x, y) of cx by cy pixels (a negative size
// mirrors); false when a corner lies past kMaxSourceCoordinate.
bool sourceRect(std::int64_t x, std::int64_t y, std::int64_t cx, std::int64_t cy, RECTL& out) {
    if (!withinSource(x) || !withinSource(y) || !withinSource(x + cx) || !withinSource(y + cy)) return false;
    out = RECTL{static_cast<LONG>(x), static_cast<LONG>(y), static_cast<LONG>(x + cx), static_cast<LONG>(y + cy)};
    return true;
}

// The source point through the record's source transform, in pixels.
bool sourcePoint(const RecordReader& r, std::size_t pointAt, std::size_t xformAt, LONG& x, LONG& y) {
    std::int32_t sx, sy;
    float m[6];
    if (!r.i32(pointAt, sx) || !r.i32(pointAt + 4, sy)) return false;
    for (int k = 0; k < 6; ++k)
        if (!r.f32(xformAt + 4 * k, m[k])) return false;
    const double px = std::round(sx * double(m[0]) + sy * double(m[2]) + m[4]);
    const double py = std::round(sx * double(m[1]) + sy * double(m[3]) + m[5]);
    // Not a number fails both comparisons.
    const double limit = double(kMaxSourceCoordinate);
    if (!(std::abs(px) <= limit) || !(std::abs(py) <= limit)) return false;
    x = static_cast<LONG>(px), y = static_cast<LONG>(py);
    return true;
}

// A mask's corner, which the front offsets by source positions.
bool maskPoint(const RecordReader& r, std::size_t at, LONG& x, LONG& y) {
    std::int32_t mx, my;
    if (!r.i32(at, mx) || !r.i32(at + 4, my) || !withinSource(mx) || !withinSource(my)) return false;
    x = mx, y = my;
    return true;
}

struct Dest {
    std::int32_t x = 0, y = 0, cx = 0, cy = 0;
};

bool readDest(const RecordReader& r, Dest& d) {
    return r.i32(24, d.x) && r.i32(28, d.y) && r.i32(32, d.cx) && r.i32(36, d.cy);
}

// BITBLT, STRETCHBLT, ALPHABLEND, TRANSPARENTBLT: a destination, a value at
// 40, the source point and transform, the source bitmap, and (all but
// BITBLT) the source size at 100.
template <std::uint32_t type>
bool playBlt(Playback& p, const RecordReader& r) {
    hostgdi::DrawingContext& dc = p.dc;
    Dest d;
    std::uint32_t value;
    LONG xSrc, ySrc;
    BitmapRef ref;
    if (!readDest(r, d) || !r.u32(40, value) || !sourcePoint(r, 44, 52, xSrc, ySrc) || !readRef(r, 80, 84, ref))
        return false;
    std::int32_t cxSrc = d.cx, cySrc = d.cy;
    if (type != EMR_BITBLT && (!r.i32(100, cxSrc) || !r.i32(104, cySrc))) return false;
    if (ref.infoSize == 0) {  // no source: a pattern or destination operation
        if (type != EMR_BITBLT && type != EMR_STRETCHBLT) return false;
        dc.patBlt(d.x, d.y, d.cx, d.cy, value);
        return true;
    }
    RECTL from;
    if (!sourceRect(xSrc, ySrc, cxSrc, cySrc, from)) return false;
    const std::optional<Dib> dib = bitmapOf(r, ref, false, p.limits, p.objects.selectedPalette());
    if (!dib) return false;
    switch (type) {
        case EMR_BITBLT: dc.bitBlt(d.x, d.y, d.cx, d.cy, &*dib, xSrc, ySrc, value); break;
        case EMR_STRETCHBLT: dc.stretchBlt(d.x, d.y, d.cx, d.cy, &*dib, from, value); break;
        case EMR_ALPHABLEND:
            dc.alphaBlend(d.x, d.y, d.cx, d.cy, *dib, from,
                          hostgdi::Blend{static_cast<BYTE>((value >> 16) & 0xFF), ((value >> 24) & 1) != 0});
            break;
        default: dc.transparentBlt(d.x, d.y, d.cx, d.cy, *dib, from, value & 0xFFFFFF); break;
    }
    return true;
}

// The source rectangle of a DIB call, whose y counts from the lower edge of
// a bottom-up bitmap; false when it lies past kMaxSourceCoordinate.
bool dibSource(const Dib& dib, std::int64_t x, std::int64_t y, std::int64_t cx, std::int64_t cy, RECTL& out) {
    const std::int64_t top = dib.topDown() ? y : dib.height() - y - cy;
    return withinSource(y) && withinSource(cy) && sourceRect(x, top, cx, cy, out);
}

bool playStretchDIBits(Playback& p, const RecordReader& r) {
    hostgdi::DrawingContext& dc = p.dc;
    PlayLimits& limits = p.limits;
    const Palette& palette = p.objects.selectedPalette();
    std::int32_t x, y, xSrc, ySrc, cxSrc, cySrc, cx, cy;
    std::uint32_t offInfo, infoSize, offBits, bitsSize, usage, rop;
    if (!r.i32(24, x) || !r.i32(28, y) || !r.i32(32, xSrc) || !r.i32(36, ySrc) || !r.i32(40, cxSrc) ||
        !r.i32(44, cySrc) || !r.u32(48, offInfo) || !r.u32(52, infoSize) || !r.u32(56, offBits) ||
        !r.u32(60, bitsSize) || !r.u32(64, usage) || !r.u32(68, rop) || !r.i32(72, cx) || !r.i32(76, cy))
        return false;
    if (infoSize == 0) {
        dc.patBlt(x, y, cx, cy, rop);
        return true;
    }
    // These two records alone may carry a JPEG or PNG file as their bits.
    const std::optional<Dib> dib =
        bitmapOf(r, BitmapRef{usage, offInfo, infoSize, offBits, bitsSize}, false, limits, palette, true);
    RECTL from;
    if (!dib || !dibSource(*dib, xSrc, ySrc, cxSrc, cySrc, from)) return false;
    dc.stretchBlt(x, y, cx, cy, &*dib, from, rop);
    return true;
}

bool playSetDIBitsToDevice(Playback& p, const RecordReader& r) {
    hostgdi::DrawingContext& dc = p.dc;
    PlayLimits& limits = p.limits;
    const Palette& palette = p.objects.selectedPalette();
    std::int32_t x, y, xSrc, ySrc, cxSrc, cySrc;
    std::uint32_t offInfo, infoSize, offBits, bitsSize, usage, startScan, scans;
    if (!r.i32(24, x) || !r.i32(28, y) || !r.i32(32, xSrc) || !r.i32(36, ySrc) || !r.i32(40, cxSrc) ||
        !r.i32(44, cySrc) || !r.u32(48, offInfo) || !r.u32(52, infoSize) || !r.u32(56, offBits) ||
        !r.u32(60, bitsSize) || !r.u32(64, usage) || !r.u32(68, startScan) || !r.u32(72, scans))
        return false;
    const std::optional<Dib> dib =
        bitmapOf(r, BitmapRef{usage, offInfo, infoSize, offBits, bitsSize}, false, limits, palette, true);
    if (!dib) return false;
    // The record holds the scan lines from startScan on; ySrc counts from
    // the first line of the whole bitmap.
    const std::int64_t yInRecord = std::int64_t{ySrc} - startScan;
    RECTL from;
    if (!sourceRect(xSrc, yInRecord, cxSrc, cySrc, from)) return false;
    dc.setDIBitsToDevice(x, y, cxSrc, cySrc, *dib, xSrc, static_cast<LONG>(yInRecord));
    return true;
}

bool playMaskBlt(Playback& p, const RecordReader& r) {
    hostgdi::DrawingContext& dc = p.dc;
    PlayLimits& limits = p.limits;
    const Palette& palette = p.objects.selectedPalette();
    Dest d;
    std::uint32_t rop;
    LONG xSrc, ySrc, xMask, yMask;
    BitmapRef src, mask;
    RECTL from;
    if (!readDest(r, d) || !r.u32(40, rop) || !sourcePoint(r, 44, 52, xSrc, ySrc) || !readRef(r, 80, 84, src) ||
        !maskPoint(r, 100, xMask, yMask) || !readRef(r, 108, 112, mask) || !sourceRect(xSrc, ySrc, d.cx, d.cy, from))
        return false;
    std::optional<Dib> source, maskDib;
    if (src.infoSize && !(source = bitmapOf(r, src, false, limits, palette))) return false;
    if (mask.infoSize && !(maskDib = bitmapOf(r, mask, false, limits, palette))) return false;
    dc.maskBlt(d.x, d.y, d.cx, d.cy, source ? &*source : nullptr, xSrc, ySrc, maskDib ? &*maskDib : nullptr, xMask,
               yMask, rop);
    return true;
}

bool playPlgBlt(Playback& p, const RecordReader& r) {
    hostgdi::DrawingContext& dc = p.dc;
    PlayLimits& limits = p.limits;
    const Palette& palette = p.objects.selectedPalette();
    PointD corners[3];
    std::int32_t v, xSrc, ySrc, cxSrc, cySrc;
    LONG xMask, yMask;
    for (int k = 0; k < 3; ++k) {
        if (!r.i32(24 + 8 * k, v)) return false;
        corners[k].x = v;
        if (!r.i32(28 + 8 * k, v)) return false;
        corners[k].y = v;
    }
    BitmapRef src, mask;
    RECTL from;
    if (!r.i32(48, xSrc) || !r.i32(52, ySrc) || !r.i32(56, cxSrc) || !r.i32(60, cySrc) || !readRef(r, 92, 96, src) ||
        !maskPoint(r, 112, xMask, yMask) || !readRef(r, 120, 124, mask) || !sourceRect(xSrc, ySrc, cxSrc, cySrc, from))
        return false;
    const std::optional<Dib> source = bitmapOf(r, src, false, limits, palette);
    if (!source) return false;
    std::optional<Dib> maskDib;
    if (mask.infoSize && !(maskDib = bitmapOf(r, mask, false, limits, palette))) return false;
    dc.plgBlt(corners, *source, from, maskDib ? &*maskDib : nullptr, xMask, yMask);
    return true;
}

// CREATEMONOBRUSH and CREATEDIBPATTERNBRUSHPT: the brush keeps a copy of its bitmap.
template <bool mono>
bool createPatternBrush(Playback& p, const RecordReader& r) {
    std::uint32_t handle;
    BitmapRef ref;
    if (!r.u32(8, handle) || !readRef(r, 12, 16, ref)) return false;
    std::optional<Dib> dib = bitmapOf(r, ref, true, p.limits, p.objects.selectedPalette());
    if (!dib) return false;
    hostgdi::Brush brush;
    // A monochrome brush takes the text and background colours when drawn;
    // a DIB pattern brush has colours of its own.
    brush.monochrome = mono && dib->bitCount() == 1;
    brush.style = brush.monochrome ? hostgdi::BS_PATTERN : hostgdi::BS_DIBPATTERNPT;
    brush.pattern = std::make_shared<const Dib>(std::move(*dib));
    return p.objects.keep(handle, brush, p.limits);
}

constexpr RecordHandler kHandlers[] = {
    {EMR_BITBLT, playBlt<EMR_BITBLT>},
    {EMR_STRETCHBLT, playBlt<EMR_STRETCHBLT>},
    {EMR_ALPHABLEND, playBlt<EMR_ALPHABLEND>},
    {EMR_TRANSPARENTBLT, playBlt<EMR_TRANSPARENTBLT>},
    {EMR_MASKBLT, playMaskBlt},
    {EMR_PLGBLT, playPlgBlt},
    {EMR_SETDIBITSTODEVICE, playSetDIBitsToDevice},
    {EMR_STRETCHDIBITS, playStretchDIBits},
    {EMR_CREATEMONOBRUSH, createPatternBrush<true>},
    {EMR_CREATEDIBPATTERNBRUSHPT, createPatternBrush<false>},
};

}  // namespace

std::span<const RecordHandler> bitmapRecords() { return kHandlers; }

}  // namespace emf
