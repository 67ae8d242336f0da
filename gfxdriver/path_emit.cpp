// Clip emission, path emission with rectangle detection, and the conversion
// of line attributes.
#include "gfxdriver/draw_pieces.h"

#include <bit>
#include <cmath>
#include <type_traits>

namespace api = korvi::api;

namespace korvipdf {

namespace {

// FLOATL is a float in user mode; the 32-bit toolchain's header spells it as
// the float's bits.
template <typename T>
double real(T value) {
    // A FLOATL that is not a float carries a bit pattern: 0x3F800000 has to come out as 1.0, where
    // a plain conversion would give 1065353216.
    if constexpr (std::is_same_v<T, float>)
        return value;
    else
        return std::bit_cast<float>(value);
}

template <typename T>
T fromReal(float value) {
    if constexpr (std::is_same_v<T, float>)
        return value;
    else
        return std::bit_cast<T>(value);
}

// A closed four-point figure from its top-left corner going right.
bool isRectangle(const PATHDATA& record) {
    if (record.count != 4 || (record.flags & PD_BEZIERS) || !(record.flags & PD_CLOSEFIGURE)) return false;
    const POINTFIX* p = record.pptfx;
    // The sides must run horizontal, vertical, horizontal, vertical, so a box that starts downward
    // is written as lines instead. Direction is not tested: one that starts to the left passes
    // too, and emitPath gives it a negative width.
    return p[0].y == p[1].y && p[2].x == p[1].x && p[2].y == p[3].y && p[3].x == p[0].x;
}

}  // namespace

RECTL pathDrawBounds(PATHOBJ* path) {
    RECTFX b{};
    PATHOBJ_vGetBounds(path, &b);
    // FIX has four fraction bits. The shift rounds down, also below zero, and the added 16 puts
    // right and bottom past the last unit touched: 165 (10.3125) gives 10 as a left edge and 11 as
    // a right one.
    return RECTL{b.xLeft >> 4, b.yTop >> 4, (b.xRight + 16) >> 4, (b.yBottom + 16) >> 4};
}

// True only when a clip was set. A PDF clip can be undone only by restoring the state, so the
// drawing calls open their save block first.
bool emitClip(DriverDevice& device, CLIPOBJ* clip, const RECTL* drawBounds) {
    if (!clip) return false;
    switch (clip->iDComplexity) {
        case DC_RECT: {
            const RECTL& c = clip->rclBounds;
            // A clip that encloses the whole drawing cannot change it and is left out. With null
            // drawBounds, as textOut passes, the rectangle is written every time.
            if (drawBounds && drawBounds->left >= c.left && drawBounds->top >= c.top &&
                drawBounds->right <= c.right && drawBounds->bottom <= c.bottom)
                return false;
            const DeviceToPoints to(device);
            api::rectangle(device.engine, to.atDevice(c.left), to.atDevice(c.top),
                         to.lengthAtDevice(double(c.right) - c.left), to.lengthAtDevice(double(c.bottom) - c.top));
            api::clipToPath(device.engine, 0);
            return true;
        }
        case DC_COMPLEX: {
            PATHOBJ* path = CLIPOBJ_ppoGetPath(clip);
            if (!path) return false;
            const bool written = emitPath(device, path);
            // The path from CLIPOBJ_ppoGetPath is the caller's to delete, so this comes before the
            // result is tested.
            EngDeletePath(path);
            if (!written) return false;
            api::clipToPath(device.engine, 0);
            return true;
        }
        default:
            return false;
    }
}

// Only constructs the path; painting, clipping or ending it is the caller's part. After false,
// earlier segments are already in the engine, which is why fillPath and strokePath then call
// endPathUnpainted.
bool emitPath(DriverDevice& device, PATHOBJ* path, POINTL origin) {
    if (!path) return false;
    const DeviceToPoints points(device);
    // Points in points, moved by the origin; lengths as they are.
    struct Moved {
        const DeviceToPoints& to;
        POINTL origin;
        // The origin is in whole device units and v in sixteenths: origin 100 with v = 24 is
        // 101.5.
        double x(FIX v) const { return to.atDevice(origin.x + v / 16.0); }
        double y(FIX v) const { return to.atDevice(origin.y + v / 16.0); }
        double length(FIX v) const { return to.length(v); }
    } to{points, origin};
    KORVI_HANDLE h = device.engine;
    PATHOBJ_vEnumStart(path);
    PATHDATA record{};
    BOOL more = TRUE;
    while (more) {
        // The last record arrives together with FALSE, so the result is kept for the loop test and
        // the record is still drawn.
        more = PATHOBJ_bEnum(path, &record);
        if (record.count == 0 || !record.pptfx) continue;
        const POINTFIX* p = record.pptfx;
        ULONG next = 0;
        // A record without this flag continues the previous record's subpath, so its points all
        // count as segments and next stays 0.
        if (record.flags & PD_BEGINSUBPATH) {
            if (isRectangle(record)) {
                api::rectangle(h, to.x(p[0].x), to.y(p[0].y), to.length(p[2].x - p[0].x), to.length(p[2].y - p[0].y));
                next = record.count;
            } else {
                api::moveTo(h, to.x(p[0].x), to.y(p[0].y));
                next = 1;
            }
        }
        const ULONG remaining = record.count - next;
        if (record.flags & PD_BEZIERS) {
            // Each curve takes three points after the current one: a first record of 7 is a move
            // and two curves, while 5 leaves 4 and is refused.
            if (remaining % 3 != 0) return false;
            for (ULONG k = next; k < record.count; k += 3)
                api::curveTo(h, to.x(p[k].x), to.y(p[k].y), to.x(p[k + 1].x), to.y(p[k + 1].y), to.x(p[k + 2].x),
                           to.y(p[k + 2].y));
        } else {
            for (ULONG k = next; k < record.count; ++k) api::lineTo(h, to.x(p[k].x), to.y(p[k].y));
        }
        if ((record.flags & PD_ENDSUBPATH) && (record.flags & PD_CLOSEFIGURE)) api::closeSubpath(h);
    }
    return true;
}

ConvertedLine convertLine(LINEATTRS& a, XFORMOBJ* transform, const PageGeometry& geometry) {
    ConvertedLine out;
    LineStyle& s = out.style;
    s.join = a.iJoin == JOIN_ROUND ? 1 : a.iJoin == JOIN_BEVEL ? 2 : 0;
    s.cap = a.iEndCap == ENDCAP_ROUND ? 1 : a.iEndCap == ENDCAP_SQUARE ? 2 : 0;
    // Written back into the caller's LINEATTRS, not just the copy in the style.
    if (real(a.eMiterLimit) < 1.0) a.eMiterLimit = fromReal<decltype(a.eMiterLimit)>(1.0f);
    s.miterLimit = real(a.eMiterLimit);
    const bool geometric = (a.fl & LA_GEOMETRIC) != 0;
    if (geometric) {
        // The pen's width and dash lengths are in world units; the
        // transform's scale of the x axis makes them device units, also when
        // the world is rotated or flipped.
        double scale = 1.0;
        XFORML m{};
        // The length of the transformed x unit vector: a quarter turn with eM11 = 0, eM12 = 2
        // gives 2, as does a flip with eM11 = -2. Without a readable transform the scale stays 1.
        if (transform && XFORMOBJ_iGetXform(transform, &m) != DDI_ERROR)
            scale = std::hypot(real(m.eM11), real(m.eM12));
        s.width = geometry.lengthToPoints(real(a.elWidth.e) * scale);
        if (a.cstyle > 0 && a.pstyle) {
            for (ULONG k = 0; k < a.cstyle; ++k)
                out.dashes.push_back(geometry.lengthToPoints(real(a.pstyle[k].e) * scale));
            s.dashPhase = real(a.elStyleState.e);
        }
    } else {
        // Cosmetic lines use the integer member of the union, geometric ones the float; reading
        // the wrong one would take bits for a number.
        s.width = geometry.lengthToPoints(a.elWidth.l);
        if (a.fl & LA_ALTERNATE) {
            out.dashes.push_back(1.0);
            s.dashPhase = a.elStyleState.l;
        } else if ((a.fl & LA_STYLED) && a.cstyle > 0 && a.pstyle) {
            // Cosmetic styles count style steps of four points each.
            for (ULONG k = 0; k < a.cstyle; ++k) out.dashes.push_back(a.pstyle[k].l * 4.0);
            s.dashPhase = a.elStyleState.l * 4.0;
        }
    }
    s.dashCount = static_cast<std::int32_t>(out.dashes.size());
    // Taken after the last push_back, since growth can move the storage. The pointer is good only
    // while the dashes it points into live, so writeLineStyle holds the result until setLineStyle
    // returns.
    s.dashes = out.dashes.empty() ? nullptr : out.dashes.data();
    return out;
}

void writeLineStyle(DriverDevice& device, LINEATTRS* attributes, XFORMOBJ* transform) {
    // Null attributes become a zeroed record: a cosmetic, undashed line of width 0 whose miter
    // limit convertLine raises to 1.
    LINEATTRS none{};
    const ConvertedLine line = convertLine(attributes ? *attributes : none, transform, deviceGeometry(device));
    api::setLineStyle(device.engine, &line.style);
}

void setStrokeColour(DriverDevice& device, BRUSHOBJ* brush) {
    // A missing brush and a pattern brush both stroke in the grey, as neither has a single colour.
    api::setStrokeColour(device.engine,
                         brush && brush->iSolidColor != kNoSolidColor ? brush->iSolidColor : kMiddleGrey);
}

}  // namespace korvipdf
