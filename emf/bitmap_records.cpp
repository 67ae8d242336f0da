#include "emf/bitmap_records.h"

#include "hostgdi/bitmap.h"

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

// The bitmap, or nothing when it does not fit or cannot be read.
std::optional<Dib> bitmapOf(const Record& record, const BitmapRef& ref, bool copy,
                            std::span<const std::uint32_t> palette) {
    const RecordReader r(record);
    if (!r.has(ref.offInfo, ref.infoSize) || !r.has(ref.offBits, ref.bitsSize)) return std::nullopt;
    const std::uint8_t* base = record.bytes.data();
    std::optional<Dib> dib =
        Dib::read(base + ref.offInfo, ref.infoSize, base + ref.offBits, ref.bitsSize, ref.usage, copy, nullptr);
    if (dib) dib->usePalette(palette);
    return dib;
}

// The source point through the record's source transform, in pixels.
bool sourcePoint(const RecordReader& r, std::size_t pointAt, std::size_t xformAt, LONG& x, LONG& y) {
    std::int32_t sx, sy;
    float m[6];
    if (!r.i32(pointAt, sx) || !r.i32(pointAt + 4, sy)) return false;
    for (int k = 0; k < 6; ++k)
        if (!r.f32(xformAt + 4 * k, m[k])) return false;
    x = static_cast<LONG>(std::lround(sx * m[0] + sy * m[2] + m[4]));
    y = static_cast<LONG>(std::lround(sx * m[1] + sy * m[3] + m[5]));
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
bool playBlt(const Record& record, hostgdi::DrawingContext& dc, std::span<const std::uint32_t> palette) {
    const RecordReader r(record);
    Dest d;
    std::uint32_t value;
    LONG xSrc, ySrc;
    BitmapRef ref;
    if (!readDest(r, d) || !r.u32(40, value) || !sourcePoint(r, 44, 52, xSrc, ySrc) || !readRef(r, 80, 84, ref))
        return false;
    std::int32_t cxSrc = d.cx, cySrc = d.cy;
    if (record.type != BITBLT && (!r.i32(100, cxSrc) || !r.i32(104, cySrc))) return false;
    const RECTL from{xSrc, ySrc, xSrc + cxSrc, ySrc + cySrc};
    if (ref.infoSize == 0) {  // no source: a pattern or destination operation
        if (record.type != BITBLT && record.type != STRETCHBLT) return false;
        dc.patBlt(d.x, d.y, d.cx, d.cy, value);
        return true;
    }
    const std::optional<Dib> dib = bitmapOf(record, ref, false, palette);
    if (!dib) return false;
    switch (record.type) {
        case BITBLT: dc.bitBlt(d.x, d.y, d.cx, d.cy, &*dib, xSrc, ySrc, value); break;
        case STRETCHBLT: dc.stretchBlt(d.x, d.y, d.cx, d.cy, &*dib, from, value); break;
        case ALPHABLEND:
            dc.alphaBlend(d.x, d.y, d.cx, d.cy, *dib, from,
                          hostgdi::Blend{static_cast<BYTE>((value >> 16) & 0xFF), ((value >> 24) & 1) != 0});
            break;
        default: dc.transparentBlt(d.x, d.y, d.cx, d.cy, *dib, from, value & 0xFFFFFF); break;
    }
    return true;
}

// The source rectangle of a DIB call, whose y counts from the lower edge of
// a bottom-up bitmap.
RECTL dibSource(const Dib& dib, std::int32_t x, std::int32_t y, std::int32_t cx, std::int32_t cy) {
    const LONG top = dib.topDown() ? y : dib.height() - y - cy;
    return RECTL{x, top, x + cx, top + cy};
}

bool playStretchDIBits(const Record& record, hostgdi::DrawingContext& dc, std::span<const std::uint32_t> palette) {
    const RecordReader r(record);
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
    const std::optional<Dib> dib = bitmapOf(record, BitmapRef{usage, offInfo, infoSize, offBits, bitsSize}, false, palette);
    if (!dib) return false;
    dc.stretchBlt(x, y, cx, cy, &*dib, dibSource(*dib, xSrc, ySrc, cxSrc, cySrc), rop);
    return true;
}

bool playSetDIBitsToDevice(const Record& record, hostgdi::DrawingContext& dc, std::span<const std::uint32_t> palette) {
    const RecordReader r(record);
    std::int32_t x, y, xSrc, ySrc, cxSrc, cySrc;
    std::uint32_t offInfo, infoSize, offBits, bitsSize, usage, startScan, scans;
    if (!r.i32(24, x) || !r.i32(28, y) || !r.i32(32, xSrc) || !r.i32(36, ySrc) || !r.i32(40, cxSrc) ||
        !r.i32(44, cySrc) || !r.u32(48, offInfo) || !r.u32(52, infoSize) || !r.u32(56, offBits) ||
        !r.u32(60, bitsSize) || !r.u32(64, usage) || !r.u32(68, startScan) || !r.u32(72, scans))
        return false;
    const std::optional<Dib> dib = bitmapOf(record, BitmapRef{usage, offInfo, infoSize, offBits, bitsSize}, false, palette);
    if (!dib) return false;
    // The record holds the scan lines from startScan on; ySrc counts from
    // the first line of the whole bitmap.
    const LONG yInRecord = static_cast<LONG>(ySrc) - static_cast<LONG>(std::min<std::uint32_t>(startScan, 1u << 30));
    dc.setDIBitsToDevice(x, y, cxSrc, cySrc, *dib, xSrc, yInRecord);
    return true;
}

bool playMaskBlt(const Record& record, hostgdi::DrawingContext& dc, std::span<const std::uint32_t> palette) {
    const RecordReader r(record);
    Dest d;
    std::uint32_t rop;
    LONG xSrc, ySrc;
    std::int32_t xMask, yMask;
    BitmapRef src, mask;
    if (!readDest(r, d) || !r.u32(40, rop) || !sourcePoint(r, 44, 52, xSrc, ySrc) || !readRef(r, 80, 84, src) ||
        !r.i32(100, xMask) || !r.i32(104, yMask) || !readRef(r, 108, 112, mask))
        return false;
    std::optional<Dib> source, maskDib;
    if (src.infoSize && !(source = bitmapOf(record, src, false, palette))) return false;
    if (mask.infoSize && !(maskDib = bitmapOf(record, mask, false, palette))) return false;
    dc.maskBlt(d.x, d.y, d.cx, d.cy, source ? &*source : nullptr, xSrc, ySrc, maskDib ? &*maskDib : nullptr, xMask,
               yMask, rop);
    return true;
}

bool playPlgBlt(const Record& record, hostgdi::DrawingContext& dc, std::span<const std::uint32_t> palette) {
    const RecordReader r(record);
    PointD corners[3];
    std::int32_t v, xSrc, ySrc, cxSrc, cySrc, xMask, yMask;
    for (int k = 0; k < 3; ++k) {
        if (!r.i32(24 + 8 * k, v)) return false;
        corners[k].x = v;
        if (!r.i32(28 + 8 * k, v)) return false;
        corners[k].y = v;
    }
    BitmapRef src, mask;
    if (!r.i32(48, xSrc) || !r.i32(52, ySrc) || !r.i32(56, cxSrc) || !r.i32(60, cySrc) || !readRef(r, 92, 96, src) ||
        !r.i32(112, xMask) || !r.i32(116, yMask) || !readRef(r, 120, 124, mask))
        return false;
    const std::optional<Dib> source = bitmapOf(record, src, false, palette);
    if (!source) return false;
    std::optional<Dib> maskDib;
    if (mask.infoSize && !(maskDib = bitmapOf(record, mask, false, palette))) return false;
    dc.plgBlt(corners, *source, RECTL{xSrc, ySrc, xSrc + cxSrc, ySrc + cySrc}, maskDib ? &*maskDib : nullptr, xMask,
              yMask);
    return true;
}

}  // namespace

bool isBitmapTransfer(std::uint32_t type) {
    switch (type) {
        case BITBLT: case STRETCHBLT: case MASKBLT: case PLGBLT: case SETDIBITSTODEVICE: case STRETCHDIBITS:
        case ALPHABLEND: case TRANSPARENTBLT:
            return true;
        default:
            return false;
    }
}

bool playBitmapTransfer(const Record& record, hostgdi::DrawingContext& dc, std::span<const std::uint32_t> palette) {
    switch (record.type) {
        case STRETCHDIBITS: return playStretchDIBits(record, dc, palette);
        case SETDIBITSTODEVICE: return playSetDIBitsToDevice(record, dc, palette);
        case MASKBLT: return playMaskBlt(record, dc, palette);
        case PLGBLT: return playPlgBlt(record, dc, palette);
        default: return playBlt(record, dc, palette);
    }
}

bool readPatternBrush(const Record& record, std::uint32_t& handle, hostgdi::Brush& brush,
                      std::span<const std::uint32_t> palette) {
    const RecordReader r(record);
    BitmapRef ref;
    if (!r.u32(8, handle) || !readRef(r, 12, 16, ref)) return false;
    std::optional<Dib> dib = bitmapOf(record, ref, true, palette);
    if (!dib) return false;
    brush = hostgdi::Brush{};
    // A monochrome brush takes the text and background colours when drawn;
    // a DIB pattern brush has colours of its own.
    brush.monochrome = record.type == CREATEMONOBRUSH && dib->bitCount() == 1;
    brush.style = brush.monochrome ? hostgdi::BS_PATTERN : hostgdi::BS_DIBPATTERNPT;
    brush.pattern = std::make_shared<const Dib>(std::move(*dib));
    return true;
}

}  // namespace emf
