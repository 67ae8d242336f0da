#include "emf/region_records.h"

namespace emf {
namespace {

using hostgdi::PointD;

enum : std::uint32_t {
    SETPIXELV = 15, SETROP2 = 20, OFFSETCLIPRGN = 26, ANGLEARC = 41, POLYDRAW = 56, FILLRGN = 71, FRAMERGN = 72,
    PAINTRGN = 74, POLYDRAW16 = 92,
};

// Region data: a header of 32 bytes (its size, type 1, the rectangle count,
// the rectangles' size, the bounds), then the rectangles.
constexpr std::size_t kRegionHeader = 32;

// POLYDRAW and POLYDRAW16: bounds, count, the points (32- or 16-bit), then
// one type byte per point.
bool polyDraw(const Record& record, bool small, hostgdi::DrawingContext& dc) {
    const RecordReader r(record);
    const std::span<const std::uint8_t> bytes = record.bytes;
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
    dc.polyDraw(points, types);
    return true;
}

}  // namespace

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

bool playRegionRecord(const Record& record, hostgdi::DrawingContext& dc, const BrushLookup& brushOf,
                      PlayLimits& limits, bool& known) {
    const RecordReader r(record);
    known = true;
    std::uint32_t size, handle;
    std::int32_t x, y;
    std::vector<RECTL> rects;
    switch (record.type) {
        case SETROP2: {
            std::uint32_t mode;
            if (!r.u32(8, mode) || mode < hostgdi::R2_BLACK || mode > hostgdi::R2_WHITE) return false;
            dc.setRop2(static_cast<int>(mode));
            return true;
        }
        case SETPIXELV: {
            std::uint32_t colour;
            if (!r.i32(8, x) || !r.i32(12, y) || !r.u32(16, colour)) return false;
            dc.setPixel({double(x), double(y)}, colour);
            return true;
        }
        case OFFSETCLIPRGN:
            return r.i32(8, x) && r.i32(12, y) && (dc.offsetClip(x, y), true);
        case ANGLEARC: {
            std::uint32_t radius;
            float start, sweep;
            if (!r.i32(8, x) || !r.i32(12, y) || !r.u32(16, radius) || !r.f32(20, start) || !r.f32(24, sweep) ||
                radius > 0x7FFFFFFF)
                return false;
            dc.angleArc({double(x), double(y)}, radius, start, sweep);
            return true;
        }
        case POLYDRAW:
        case POLYDRAW16:
            return polyDraw(record, record.type == POLYDRAW16, dc);
        case PAINTRGN:
            return r.u32(24, size) && regionRects(r, 28, size, rects, limits) && (dc.paintRegion(rects), true);
        case FILLRGN:
        case FRAMERGN: {
            const std::size_t dataAt = record.type == FILLRGN ? 32 : 40;
            if (!r.u32(24, size) || !r.u32(28, handle) || !regionRects(r, dataAt, size, rects, limits)) return false;
            const std::optional<hostgdi::Brush> brush = brushOf(handle);
            if (!brush) return false;
            if (record.type == FILLRGN) {
                dc.fillRegion(rects, *brush);
                return true;
            }
            return r.i32(32, x) && r.i32(36, y) && (dc.frameRegion(rects, *brush, x, y), true);
        }
        default:
            known = false;
            return true;
    }
}

}  // namespace emf
