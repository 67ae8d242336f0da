// Pens and brushes made by the records that describe them, and objects of
// every kind selected and deleted through the one object table. (Fonts are
// made in text_records.cpp, pattern brushes in bitmap_records.cpp, palettes
// in palette_records.cpp.)
#include "emf/record_handlers.h"

#include <cmath>

namespace emf {
namespace {

using hostgdi::Brush;
using hostgdi::Pen;

// The entries of a user-styled pen's dash pattern ExtCreatePen takes at most.
constexpr std::uint32_t kMaxStyleEntries = 16;

bool createPen(Playback& p, const RecordReader& r) {
    std::uint32_t handle, style, color;
    std::int32_t width;
    if (!r.u32(8, handle) || !r.u32(12, style) || !r.i32(16, width) || !r.u32(24, color)) return false;
    // Some producers write the pens of ExtCreatePen here, type, caps and join included.
    const bool geometric = (style & hostgdi::PS_TYPE_MASK) == hostgdi::PS_GEOMETRIC;
    return p.objects.keep(handle, Pen{style, std::abs(double(width)), p.objects.resolve(color), geometric, {}},
                          p.limits);
}

bool extCreatePen(Playback& p, const RecordReader& r) {
    std::uint32_t handle, style, width, brushStyle, color, count;
    if (!r.u32(8, handle) || !r.u32(28, style) || !r.u32(32, width) || !r.u32(36, brushStyle) ||
        !r.u32(40, color) || !r.u32(48, count))
        return false;
    Pen pen{style, double(width), p.objects.resolve(color), true, {}};
    if ((style & hostgdi::PS_STYLE_MASK) == hostgdi::PS_USERSTYLE) {
        // GDI makes no pen of more entries; each would be written with every line drawn.
        if (count > kMaxStyleEntries || !r.has(52, std::size_t(count) * 4)) return false;
        for (std::uint32_t k = 0; k < count; ++k) {
            std::uint32_t length;
            r.u32(52 + 4 * std::size_t(k), length);
            pen.userStyle.push_back(length);
        }
    }
    // A pen of a pattern brush strokes as a null pen until patterns come.
    if (brushStyle != hostgdi::BS_SOLID && brushStyle != hostgdi::BS_HATCHED) pen.style = hostgdi::PS_NULL;
    return p.objects.keep(handle, pen, p.limits);
}

bool createBrushIndirect(Playback& p, const RecordReader& r) {
    std::uint32_t handle, style, color, hatch;
    if (!r.u32(8, handle) || !r.u32(12, style) || !r.u32(16, color) || !r.u32(20, hatch)) return false;
    if (style != hostgdi::BS_SOLID && style != hostgdi::BS_NULL && style != hostgdi::BS_HATCHED)
        style = hostgdi::BS_NULL;
    if (style == hostgdi::BS_HATCHED && hatch > hostgdi::HS_DITHEREDBKCLR) return false;
    return p.objects.keep(handle, Brush{style, p.objects.resolve(color), hatch, nullptr, false}, p.limits);
}

constexpr RecordHandler kHandlers[] = {
    {EMR_CREATEPEN, createPen},
    {EMR_EXTCREATEPEN, extCreatePen},
    {EMR_CREATEBRUSHINDIRECT, createBrushIndirect},
    {EMR_SELECTOBJECT,
     [](Playback& p, const RecordReader& r) {
         std::uint32_t handle;
         return r.u32(8, handle) && p.objects.select(handle, p.dc);
     }},
    {EMR_DELETEOBJECT,
     [](Playback& p, const RecordReader& r) {
         std::uint32_t handle;
         return r.u32(8, handle) && (p.objects.erase(handle), true);
     }},
};

}  // namespace

std::span<const RecordHandler> objectRecords() { return kHandlers; }

}  // namespace emf
