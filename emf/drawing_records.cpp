// The drawing context's state (modes, colours, transforms, saved states),
// paths, lines, curves, shapes and clip rectangles, each record handed to
// the drawing front as the GDI call it recorded.
#include "emf/record_handlers.h"

#include <cmath>
#include <vector>

namespace emf {
namespace {

using hostgdi::DrawingContext;
using hostgdi::PointD;

// Reads `count` points starting at offset `at`, each 4 bytes when `small` and 8 otherwise. The
// count is first compared with size / each, so a huge count can neither overflow the product nor
// make the reserve larger than the record could fill. A count of zero succeeds and leaves `out`
// empty.
bool pointList(const RecordReader& r, std::size_t at, std::size_t count, bool small, std::vector<PointD>& out) {
    const std::size_t each = small ? 4 : 8;
    if (count > r.size() / each || !r.has(at, count * each)) return false;
    out.clear();
    out.reserve(count);
    for (std::size_t k = 0; k < count; ++k) {
        if (small) {
            // The whole range was checked above, so the results of these reads can be ignored.
            std::int16_t x, y;
            r.i16(at + 4 * k, x), r.i16(at + 4 * k + 2, y);
            out.push_back({double(x), double(y)});
        } else {
            std::int32_t x, y;
            r.i32(at + 8 * k, x), r.i32(at + 8 * k + 4, y);
            out.push_back({double(x), double(y)});
        }
    }
    return true;
}

// The points of a poly record after its bounds: a count, then the points,
// 32- or 16-bit.
bool points(const RecordReader& r, bool small, std::vector<PointD>& out) {
    std::uint32_t count;
    // Bytes 8 to 23 are the bounds, which are not used. Three points need 28 + 3 * 8 = 52 bytes in
    // the 32-bit form and 28 + 3 * 4 = 40 in the 16-bit one.
    return r.u32(24, count) && pointList(r, 28, count, small, out);
}

// POLYPOLYLINE and POLYPOLYGON: bounds, the counts of polygons and points,
// each polygon's count, then all the points.
bool polyPoly(const RecordReader& r, bool small, std::vector<std::vector<PointD>>& out) {
    std::uint32_t polys, total;
    // The counts start at 32 and the points follow them, so with two polygons the points start at
    // 32 + 2 * 4 = 40. Limiting `polys` by the record's size first keeps the products small.
    if (!r.u32(24, polys) || !r.u32(28, total) || polys > r.size() / 4 || !r.has(32, std::size_t(polys) * 4))
        return false;
    std::vector<PointD> all;
    if (!pointList(r, 32 + std::size_t(polys) * 4, total, small, all)) return false;
    // Points handed out so far; it never exceeds all.size(), so the subtraction below cannot wrap.
    // With 7 points, counts 3 and 4 take points 0 to 2 and 3 to 6, while counts 3 and 5 fail
    // because only 4 are left. Points beyond the sum of the counts are dropped.
    std::size_t used = 0;
    out.clear();
    for (std::uint32_t k = 0; k < polys; ++k) {
        std::uint32_t n;
        r.u32(32 + 4 * std::size_t(k), n);
        if (n > all.size() - used) return false;
        out.emplace_back(all.begin() + used, all.begin() + used + n);
        used += n;
    }
    return true;
}

// Four values in record order, kept as doubles, which hold every 32-bit integer exactly.
struct Box {
    double l = 0, t = 0, r = 0, b = 0;
};

// Reads 16 bytes at `at`. `out` is written only once all four values are in, and their order is
// not normalised: left may be greater than right.
bool box(const RecordReader& r, std::size_t at, Box& out) {
    std::int32_t v[4];
    for (int k = 0; k < 4; ++k)
        if (!r.i32(at + 4 * k, v[k])) return false;
    out = {double(v[0]), double(v[1]), double(v[2]), double(v[3])};
    return true;
}

bool point(const RecordReader& r, std::size_t at, PointD& p) {
    std::int32_t x, y;
    if (!r.i32(at, x) || !r.i32(at + 4, y)) return false;
    p = {double(x), double(y)};
    return true;
}

// Reads six floats, 24 bytes. Since f32 refuses infinities and NaN, one such element fails the
// whole record before a matrix is built from it.
bool xform(const RecordReader& r, std::size_t at, hostgdi::Matrix& m) {
    float v[6];
    for (int k = 0; k < 6; ++k)
        if (!r.f32(at + 4 * k, v[k])) return false;
    m = hostgdi::Matrix{v[0], v[1], v[2], v[3], v[4], v[5]};
    return true;
}

// The poly records, 32- and 16-bit: one drawing call with their points.
template <bool (DrawingContext::*draw)(const std::vector<PointD>&), bool small>
bool poly(Playback& p, const RecordReader& r) {
    std::vector<PointD> pts;
    // The comma expression drops the front's own result: false from here means a malformed record,
    // so a drawing call that fails still counts as played. The && keeps the call from being made
    // with points that were not read.
    return points(r, small, pts) && ((p.dc.*draw)(pts), true);
}

template <bool (DrawingContext::*draw)(const std::vector<std::vector<PointD>>&), bool small>
bool polyPolygons(Playback& p, const RecordReader& r) {
    std::vector<std::vector<PointD>> polys;
    return polyPoly(r, small, polys) && ((p.dc.*draw)(polys), true);
}

// Records of one point at offset 8.
template <void (DrawingContext::*set)(double, double)>
bool pointState(Playback& p, const RecordReader& r) {
    PointD q;
    return point(r, 8, q) && ((p.dc.*set)(q.x, q.y), true);
}

// Records of one 32-bit value at offset 8.
template <void (DrawingContext::*set)(int)>
bool modeState(Playback& p, const RecordReader& r) {
    std::int32_t i;
    // The value is handed over as recorded, with no range check here.
    return r.i32(8, i) && ((p.dc.*set)(i), true);
}

// Records of a box at offset 8: extents scaled, clip rectangles, shapes.
template <auto call>
bool boxCall(Playback& p, const RecordReader& r) {
    // For the two scaling records these are not edges but the numerator and denominator for x,
    // then for y, passed on in that same order.
    Box b;
    return box(r, 8, b) && ((p.dc.*call)(b.l, b.t, b.r, b.b), true);
}

// ARC, ARCTO, CHORD and PIE: the box, then the radials' start and end points.
template <bool (DrawingContext::*arc)(double, double, double, double, PointD, PointD)>
bool arcShape(Playback& p, const RecordReader& r) {
    Box b;
    PointD start, end;
    // The box fills bytes 8 to 23, the start point 24 to 31 and the end point 32 to 39, so a
    // record under 40 bytes draws nothing.
    return box(r, 8, b) && point(r, 24, start) && point(r, 32, end) &&
           ((p.dc.*arc)(b.l, b.t, b.r, b.b, start, end), true);
}

// Records with no parameters.
template <auto call>
bool bare(Playback& p, const RecordReader&) {
    (p.dc.*call)();
    return true;
}

bool setMiterLimit(Playback& p, const RecordReader& r) {
    // Written as a float by most producers, as an integer by some.
    std::uint32_t u;
    float f;
    if (!r.u32(8, u)) return false;
    // Small values are taken as integers, because as float bits they would be next to zero: 10
    // gives 10.0, while the float 10.0 is stored as 0x41200000 and goes through f32. An infinity
    // or NaN falls back to 10.0, GDI's default limit.
    p.dc.setMiterLimit(u < 0x10000 ? double(u) : (r.f32(8, f) ? double(f) : 10.0));
    return true;
}

// The context and the playback's objects keep separate stacks of saved states. The objects are
// saved only after the context has accepted the save, so both stay at the same depth; a refused
// save is reported under the depth limit instead.
bool saveDC(Playback& p, const RecordReader&) {
    if (p.dc.save() <= 0) return p.limits.passed(kSaveDepthLimit);
    p.objects.save();
    return true;
}

bool restoreDC(Playback& p, const RecordReader& r) {
    std::int32_t which;
    if (!r.i32(8, which)) return false;
    // The same level goes to both stacks, and the objects follow only if the context restored. A
    // level the context refuses changes neither, and the record still counts as played.
    if (p.dc.restore(which)) p.objects.restore(which);
    return true;
}

bool selectClipPath(Playback& p, const RecordReader& r) {
    std::int32_t mode;
    // 1 to 5 are GDI's region modes, RGN_AND to RGN_COPY. The check has to come before the cast
    // below, which would accept any number.
    if (!r.i32(8, mode) || mode < 1 || mode > 5) return false;
    return p.dc.selectClipPath(hostgdi::RegionOp(mode)) || p.limits.passed(kClipWorkLimit);
}

// Each type may appear once here and in no other module's table, because handlerTable asserts one
// handler a type. The templates cover the common record layouts; lambdas without captures, which
// convert to plain function pointers, cover the rest.
constexpr RecordHandler kHandlers[] = {
    {EMR_POLYBEZIER, poly<&DrawingContext::polyBezier, false>},
    {EMR_POLYBEZIER16, poly<&DrawingContext::polyBezier, true>},
    {EMR_POLYGON, poly<&DrawingContext::polygon, false>},
    {EMR_POLYGON16, poly<&DrawingContext::polygon, true>},
    {EMR_POLYLINE, poly<&DrawingContext::polyline, false>},
    {EMR_POLYLINE16, poly<&DrawingContext::polyline, true>},
    {EMR_POLYBEZIERTO, poly<&DrawingContext::polyBezierTo, false>},
    {EMR_POLYBEZIERTO16, poly<&DrawingContext::polyBezierTo, true>},
    {EMR_POLYLINETO, poly<&DrawingContext::polylineTo, false>},
    {EMR_POLYLINETO16, poly<&DrawingContext::polylineTo, true>},
    {EMR_POLYPOLYLINE, polyPolygons<&DrawingContext::polyPolyline, false>},
    {EMR_POLYPOLYLINE16, polyPolygons<&DrawingContext::polyPolyline, true>},
    {EMR_POLYPOLYGON, polyPolygons<&DrawingContext::polyPolygon, false>},
    {EMR_POLYPOLYGON16, polyPolygons<&DrawingContext::polyPolygon, true>},
    {EMR_SETWINDOWEXTEX, pointState<&DrawingContext::setWindowExt>},
    {EMR_SETWINDOWORGEX, pointState<&DrawingContext::setWindowOrg>},
    {EMR_SETVIEWPORTEXTEX, pointState<&DrawingContext::setViewportExt>},
    {EMR_SETVIEWPORTORGEX, pointState<&DrawingContext::setViewportOrg>},
    {EMR_SETBRUSHORGEX,
     [](Playback& p, const RecordReader& r) {
         PointD q;
         // The point went through doubles without loss, so the casts give back the recorded
         // integers.
         return point(r, 8, q) && (p.dc.setBrushOrigin(LONG(q.x), LONG(q.y)), true);
     }},
    {EMR_SCALEVIEWPORTEXTEX, boxCall<&DrawingContext::scaleViewportExt>},
    {EMR_SCALEWINDOWEXTEX, boxCall<&DrawingContext::scaleWindowExt>},
    {EMR_SETMAPMODE, modeState<&DrawingContext::setMapMode>},
    {EMR_SETBKMODE, modeState<&DrawingContext::setBkMode>},
    {EMR_SETPOLYFILLMODE, modeState<&DrawingContext::setPolyFillMode>},
    {EMR_SETARCDIRECTION, modeState<&DrawingContext::setArcDirection>},
    {EMR_SETSTRETCHBLTMODE, modeState<&DrawingContext::setStretchBltMode>},
    {EMR_SETBKCOLOR,
     [](Playback& p, const RecordReader& r) {
         std::uint32_t colour;
         // The recorded colour is resolved through the playback's objects first; the context gets
         // the result, not the raw value.
         return r.u32(8, colour) && (p.dc.setBkColor(p.objects.resolve(colour)), true);
     }},
    // Colours are matched by the engine's colour management whatever the picture asks.
    {EMR_SETICMMODE,
     [](Playback&, const RecordReader& r) {
         std::int32_t mode;
         // The mode is read only to tell a whole record from one that is too short.
         return r.i32(8, mode);
     }},
    {EMR_SETLAYOUT,
     [](Playback& p, const RecordReader& r) {
         std::uint32_t layout;
         return r.u32(8, layout) && (p.dc.setLayout(layout), true);
     }},
    {EMR_SETMETARGN, bare<&DrawingContext::setMetaRegion>},
    {EMR_SETMITERLIMIT, setMiterLimit},
    {EMR_MOVETOEX,
     [](Playback& p, const RecordReader& r) {
         PointD q;
         return point(r, 8, q) && (p.dc.moveTo(q), true);
     }},
    {EMR_LINETO,
     [](Playback& p, const RecordReader& r) {
         PointD q;
         return point(r, 8, q) && (p.dc.lineTo(q), true);
     }},
    {EMR_EXCLUDECLIPRECT, boxCall<&DrawingContext::excludeClipRect>},
    {EMR_INTERSECTCLIPRECT, boxCall<&DrawingContext::intersectClipRect>},
    {EMR_SAVEDC, saveDC},
    {EMR_RESTOREDC, restoreDC},
    {EMR_SETWORLDTRANSFORM,
     [](Playback& p, const RecordReader& r) {
         hostgdi::Matrix m;
         return xform(r, 8, m) && (p.dc.setWorldTransform(m), true);
     }},
    {EMR_MODIFYWORLDTRANSFORM,
     [](Playback& p, const RecordReader& r) {
         hostgdi::Matrix m;
         std::int32_t mode;
         // The matrix takes bytes 8 to 31, so the mode follows at 32 and the record needs at least
         // 36 bytes.
         return xform(r, 8, m) && r.i32(32, mode) && (p.dc.modifyWorldTransform(m, mode), true);
     }},
    {EMR_ELLIPSE, boxCall<&DrawingContext::ellipse>},
    {EMR_RECTANGLE, boxCall<&DrawingContext::rectangle>},
    {EMR_ROUNDRECT,
     [](Playback& p, const RecordReader& r) {
         Box b;
         PointD corner;
         // After the box come the width and height of the corner ellipse, at 24 and 28.
         return box(r, 8, b) && point(r, 24, corner) && (p.dc.roundRect(b.l, b.t, b.r, b.b, corner.x, corner.y), true);
     }},
    {EMR_ARC, arcShape<&DrawingContext::arc>},
    {EMR_ARCTO, arcShape<&DrawingContext::arcTo>},
    {EMR_CHORD, arcShape<&DrawingContext::chord>},
    {EMR_PIE, arcShape<&DrawingContext::pie>},
    {EMR_BEGINPATH, bare<&DrawingContext::beginPath>},
    {EMR_ENDPATH, bare<&DrawingContext::endPath>},
    {EMR_CLOSEFIGURE, bare<&DrawingContext::closeFigure>},
    {EMR_ABORTPATH, bare<&DrawingContext::abortPath>},
    {EMR_FILLPATH, bare<&DrawingContext::fillPath>},
    {EMR_STROKEPATH, bare<&DrawingContext::strokePath>},
    {EMR_STROKEANDFILLPATH, bare<&DrawingContext::strokeAndFillPath>},
    {EMR_SELECTCLIPPATH, selectClipPath},
};

}  // namespace

std::span<const RecordHandler> drawingRecords() { return kHandlers; }

}  // namespace emf
