// The records of path drawing, region painting and clipping beside the
// plain shapes: ANGLEARC, POLYDRAW and POLYDRAW16, FILLRGN, FRAMERGN,
// PAINTRGN, EXTSELECTCLIPRGN, SETPIXELV, OFFSETCLIPRGN and SETROP2. Region
// data is checked rectangle by rectangle against the record.
#include "emf/record_handlers.h"

#include <vector>

namespace emf {
namespace {

using hostgdi::PointD;

// Region data: a header of 32 bytes (its size, type 1, the rectangle count,
// the rectangles' size, the bounds), then the rectangles.
constexpr std::size_t kRegionHeader = 32;

// POLYDRAW and POLYDRAW16: bounds, count, the points (32- or 16-bit), then
// one type byte per point.
template <bool small>
bool polyDraw(Playback& p, const RecordReader& r) {
    const std::span<const std::uint8_t> bytes = r.bytes();
    std::uint32_t count;
    const std::size_t each = small ? 4 : 8;
    if (!r.u32(24, count) || count > r.size() / (each + 1) || !r.has(28, std::size_t(count) * (each + 1)))
        return false;
    std::vector<PointD> points(count);
    std::vector<BYTE> types(count);
    for (std::size_t k = 0; k < count; ++k) {
        if (small) {
            std::int16_t x, y;
            r.i16(28 + 4 * k, x), r.i16(30 + 4 * k, y);
            points[k] = {double(x), double(y)};
        } else {
            std::int32_t x, y;
            r.i32(28 + 8 * k, x), r.i32(32 + 8 * k, y);
            points[k] = {double(x), double(y)};
        }
    }
    // The type bytes follow the points; the size check above covers them.
    const std::size_t typesAt = 28 + std::size_t(count) * each;
    for (std::size_t k = 0; k < count; ++k) types[k] = bytes[typesAt + k];
    // A list GDI refuses is drawn by nothing, as GDI draws nothing of it.
    p.dc.polyDraw(points, types);
    return true;
}

// The rectangles of region data of `size` bytes at `at`, each checked against
// the data and the record; no more than kMaxRegionRects.
bool regionRects(const RecordReader& r, std::size_t at, std::uint32_t size, std::vector<RECTL>& out,
                 PlayLimits& limits) {
    std::uint32_t count;
    if (size < kRegionHeader || !r.has(at, size) || !r.u32(at + 8, count) || count > (size - kRegionHeader) / 16)
        return false;
    if (count > kMaxRegionRects) return limits.passed(kRegionRectsLimit);
    out.clear();
    out.reserve(count);
    for (std::size_t k = 0; k < count; ++k) {
        std::int32_t v[4];
        for (int c = 0; c < 4; ++c) r.i32(at + kRegionHeader + 16 * k + 4 * c, v[c]);
        out.push_back(RECTL{v[0], v[1], v[2], v[3]});
    }
    return true;
}

bool setRop2(Playback& p, const RecordReader& r) {
    std::uint32_t mode;
    if (!r.u32(8, mode) || mode < hostgdi::R2_BLACK || mode > hostgdi::R2_WHITE) return false;
    p.dc.setRop2(static_cast<int>(mode));
    return true;
}

bool setPixel(Playback& p, const RecordReader& r) {
    std::int32_t x, y;
    std::uint32_t colour;
    if (!r.i32(8, x) || !r.i32(12, y) || !r.u32(16, colour)) return false;
    p.dc.setPixel({double(x), double(y)}, colour);
    return true;
}

bool angleArc(Playback& p, const RecordReader& r) {
    std::int32_t x, y;
    std::uint32_t radius;
    float start, sweep;
    if (!r.i32(8, x) || !r.i32(12, y) || !r.u32(16, radius) || !r.f32(20, start) || !r.f32(24, sweep) ||
        radius > 0x7FFFFFFF)
        return false;
    p.dc.angleArc({double(x), double(y)}, radius, start, sweep);
    return true;
}

bool paintRegion(Playback& p, const RecordReader& r) {
    std::uint32_t size;
    std::vector<RECTL> rects;
    return r.u32(24, size) && regionRects(r, 28, size, rects, p.limits) && (p.dc.paintRegion(rects), true);
}

// FILLRGN and FRAMERGN: bounds, the data's size, a brush, (FRAMERGN) the
// frame's width and height, then the region data.
template <bool frame>
bool brushRegion(Playback& p, const RecordReader& r) {
    std::uint32_t size, handle;
    std::vector<RECTL> rects;
    if (!r.u32(24, size) || !r.u32(28, handle) || !regionRects(r, frame ? 40 : 32, size, rects, p.limits))
        return false;
    const std::optional<hostgdi::Brush> brush = p.objects.brush(handle);
    if (!brush) return false;
    if (!frame) {
        p.dc.fillRegion(rects, *brush);
        return true;
    }
    std::int32_t width, height;
    return r.i32(32, width) && r.i32(36, height) && (p.dc.frameRegion(rects, *brush, width, height), true);
}

bool extSelectClipRgn(Playback& p, const RecordReader& r) {
    std::uint32_t size, mode;
    if (!r.u32(8, size) || !r.u32(12, mode) || mode < 1 || mode > 5) return false;
    if (size == 0) {
        if (mode != 5) return false;  // only RGN_COPY may name no region: the clip removed
        p.dc.removeClip();
        return true;
    }
    std::vector<RECTL> rects;
    if (!regionRects(r, 16, size, rects, p.limits)) return false;
    p.dc.selectClipRegion(rects, hostgdi::RegionOp(mode));
    return true;
}

constexpr RecordHandler kHandlers[] = {
    {EMR_SETROP2, setRop2},
    {EMR_SETPIXELV, setPixel},
    {EMR_OFFSETCLIPRGN,
     [](Playback& p, const RecordReader& r) {
         std::int32_t x, y;
         return r.i32(8, x) && r.i32(12, y) && (p.dc.offsetClip(x, y), true);
     }},
    {EMR_ANGLEARC, angleArc},
    {EMR_POLYDRAW, polyDraw<false>},
    {EMR_POLYDRAW16, polyDraw<true>},
    {EMR_PAINTRGN, paintRegion},
    {EMR_FILLRGN, brushRegion<false>},
    {EMR_FRAMERGN, brushRegion<true>},
    {EMR_EXTSELECTCLIPRGN, extSelectClipRgn},
};

}  // namespace

std::span<const RecordHandler> regionRecords() { return kHandlers; }

}  // namespace emf
