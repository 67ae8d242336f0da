#include "emf/emf_player.h"

#include "emf/bitmap_records.h"
#include "emf/gradient_records.h"
#include "emf/palette_records.h"
#include "emf/play_limits.h"
#include "emf/region_records.h"
#include "emf/text_records.h"
#include "hostgdi/bitmap.h"

#include <array>
#include <cmath>
#include <optional>
#include <unordered_map>

namespace emf {
namespace {

using hostgdi::Brush;
using hostgdi::PointD;
using hostgdi::Pen;

enum : std::uint32_t {
    POLYBEZIER = 2, POLYGON = 3, POLYLINE = 4, POLYBEZIERTO = 5, POLYLINETO = 6, POLYPOLYLINE = 7, POLYPOLYGON = 8,
    SETWINDOWEXTEX = 9, SETWINDOWORGEX = 10, SETVIEWPORTEXTEX = 11, SETVIEWPORTORGEX = 12, SETBRUSHORGEX = 13,
    SETMAPMODE = 17, SETBKMODE = 18, SETPOLYFILLMODE = 19, SETSTRETCHBLTMODE = 21, SETBKCOLOR = 25, MOVETOEX = 27,
    SETMETARGN = 28, EXCLUDECLIPRECT = 29,
    INTERSECTCLIPRECT = 30, SCALEVIEWPORTEXTEX = 31, SCALEWINDOWEXTEX = 32, SAVEDC = 33, RESTOREDC = 34,
    SETWORLDTRANSFORM = 35, MODIFYWORLDTRANSFORM = 36, SELECTOBJECT = 37, CREATEPEN = 38, CREATEBRUSHINDIRECT = 39,
    DELETEOBJECT = 40, ELLIPSE = 42, RECTANGLE = 43, ROUNDRECT = 44, ARC = 45, CHORD = 46, PIE = 47, LINETO = 54,
    ARCTO = 55, SETARCDIRECTION = 57, SETMITERLIMIT = 58, BEGINPATH = 59, ENDPATH = 60, CLOSEFIGURE = 61,
    FILLPATH = 62, STROKEANDFILLPATH = 63, STROKEPATH = 64, SELECTCLIPPATH = 67, ABORTPATH = 68, GDICOMMENT = 70,
    EXTSELECTCLIPRGN = 75, POLYBEZIER16 = 85, POLYGON16 = 86, POLYLINE16 = 87, POLYBEZIERTO16 = 88,
    POLYLINETO16 = 89, POLYPOLYLINE16 = 90, POLYPOLYGON16 = 91, EXTCREATEPEN = 95, SETICMMODE = 98, SETLAYOUT = 115,
};

constexpr std::uint32_t kStockObject = 0x80000000;

struct GdiObject {
    bool isPen = false;
    Pen pen;
    Brush brush;
};

// Stock objects by index, as GDI defines them.
std::optional<GdiObject> stockObject(std::uint32_t index) {
    auto brush = [](UINT style, COLORREF c) { return GdiObject{false, {}, Brush{style, c, 0, nullptr, false}}; };
    auto pen = [](UINT style, COLORREF c) { return GdiObject{true, Pen{style, 0, c, false, {}}, {}}; };
    switch (index) {
        case 0: return brush(hostgdi::BS_SOLID, 0xFFFFFF);
        case 1: return brush(hostgdi::BS_SOLID, 0xC0C0C0);
        case 2: return brush(hostgdi::BS_SOLID, 0x808080);
        case 3: return brush(hostgdi::BS_SOLID, 0x404040);
        case 4: return brush(hostgdi::BS_SOLID, 0);
        case 5: return brush(hostgdi::BS_NULL, 0);
        case 6: return pen(hostgdi::PS_SOLID, 0xFFFFFF);
        case 7: return pen(hostgdi::PS_SOLID, 0);
        case 8: return pen(hostgdi::PS_NULL, 0);
        case 18: return brush(hostgdi::BS_SOLID, 0xFFFFFF);  // DC_BRUSH
        case 19: return pen(hostgdi::PS_SOLID, 0);          // DC_PEN
        default: return std::nullopt;
    }
}

class Player {
public:
    Player(hostgdi::DrawingContext& dc, PlayReport& report) : dc_(dc), report_(report), text_(dc) {}

    // Plays one record; false when the record is too short for its contents,
    // names objects or values it cannot have, or passes a limit (limits()
    // then names it).
    bool play(const Record& record, bool& known);
    PlayLimits& limits() { return limits_; }

private:
    // Points of a poly record: count at `countAt`, points after it, 32- or
    // 16-bit; nothing when the count exceeds the record.
    bool points(const RecordReader& r, std::size_t countAt, bool small, std::vector<PointD>& out) const;
    bool pointList(const RecordReader& r, std::size_t at, std::size_t count, bool small, std::vector<PointD>& out) const;
    bool polyPoly(const RecordReader& r, bool small, std::vector<std::vector<PointD>>& out) const;
    bool rect(const RecordReader& r, std::size_t at, double& l, double& t, double& rr, double& b) const;
    bool point(const RecordReader& r, std::size_t at, PointD& p) const;
    bool xform(const RecordReader& r, std::size_t at, hostgdi::Matrix& m) const;
    std::optional<GdiObject> object(std::uint32_t handle) const;
    std::optional<Brush> brush(std::uint32_t handle) const;
    bool select(std::uint32_t handle);
    // Keeps a brush made by a record under `handle`, within kMaxBrushBytes.
    bool keepBrush(std::uint32_t handle, const Brush& brush);
    void erase(std::uint32_t handle);

    hostgdi::DrawingContext& dc_;
    PlayReport& report_;
    std::unordered_map<std::uint32_t, GdiObject> objects_;
    std::uint64_t brushBytes_ = 0;  // of the pattern brushes in objects_
    TextRecords text_;
    PlayLimits limits_;
    PaletteRecords palettes_;
};

std::uint64_t bitmapBytes(const Brush& brush) {
    return brush.pattern ? brush.pattern->stride() * std::uint64_t(brush.pattern->height()) : 0;
}

void Player::erase(std::uint32_t handle) {
    if (auto it = objects_.find(handle); it != objects_.end()) {
        brushBytes_ -= bitmapBytes(it->second.brush);
        objects_.erase(it);
    }
    text_.erase(handle);
    palettes_.erase(handle);
}

bool Player::keepBrush(std::uint32_t handle, const Brush& brush) {
    erase(handle);
    const std::uint64_t bytes = bitmapBytes(brush);
    if (bytes > kMaxBrushBytes - brushBytes_) return limits_.passed(kBrushBytesLimit);
    brushBytes_ += bytes;
    objects_[handle] = GdiObject{false, {}, brush};
    return true;
}

bool Player::pointList(const RecordReader& r, std::size_t at, std::size_t count, bool small,
                       std::vector<PointD>& out) const {
    const std::size_t each = small ? 4 : 8;
    if (count > r.size() / each || !r.has(at, count * each)) return false;
    out.clear();
    out.reserve(count);
    for (std::size_t k = 0; k < count; ++k) {
        if (small) {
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

bool Player::points(const RecordReader& r, std::size_t countAt, bool small, std::vector<PointD>& out) const {
    std::uint32_t count;
    return r.u32(countAt, count) && pointList(r, countAt + 4, count, small, out);
}

bool Player::polyPoly(const RecordReader& r, bool small, std::vector<std::vector<PointD>>& out) const {
    std::uint32_t polys, total;
    if (!r.u32(24, polys) || !r.u32(28, total) || polys > r.size() / 4 || !r.has(32, std::size_t(polys) * 4))
        return false;
    std::vector<PointD> all;
    if (!pointList(r, 32 + std::size_t(polys) * 4, total, small, all)) return false;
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

bool Player::rect(const RecordReader& r, std::size_t at, double& l, double& t, double& rr, double& b) const {
    std::int32_t v[4];
    for (int k = 0; k < 4; ++k)
        if (!r.i32(at + 4 * k, v[k])) return false;
    l = v[0], t = v[1], rr = v[2], b = v[3];
    return true;
}

bool Player::point(const RecordReader& r, std::size_t at, PointD& p) const {
    std::int32_t x, y;
    if (!r.i32(at, x) || !r.i32(at + 4, y)) return false;
    p = {double(x), double(y)};
    return true;
}

bool Player::xform(const RecordReader& r, std::size_t at, hostgdi::Matrix& m) const {
    float v[6];
    for (int k = 0; k < 6; ++k)
        if (!r.f32(at + 4 * k, v[k])) return false;
    m = hostgdi::Matrix{v[0], v[1], v[2], v[3], v[4], v[5]};
    return true;
}

std::optional<GdiObject> Player::object(std::uint32_t handle) const {
    if (handle & kStockObject) return stockObject(handle & ~kStockObject);
    if (auto it = objects_.find(handle); it != objects_.end()) return it->second;
    return std::nullopt;
}

std::optional<Brush> Player::brush(std::uint32_t handle) const {
    std::optional<GdiObject> o = object(handle);
    if (!o || o->isPen) return std::nullopt;
    return o->brush;
}

bool Player::select(std::uint32_t handle) {
    if (text_.select(handle)) return true;
    const std::optional<GdiObject> object = this->object(handle);
    if (!object) return false;
    if (object->isPen)
        dc_.selectPen(object->pen);
    else
        dc_.selectBrush(object->brush);
    return true;
}

bool Player::play(const Record& record, bool& known) {
    const RecordReader r(record);
    known = true;
    std::vector<PointD> pts;
    std::vector<std::vector<PointD>> polys;
    double l = 0, t = 0, rr = 0, b = 0;
    PointD p, q;
    std::uint32_t u;
    std::int32_t i;
    const bool small = record.type >= POLYBEZIER16 && record.type <= POLYPOLYGON16;
    if (TextRecords::handles(record.type)) return text_.play(record.type, r);
    if (PaletteRecords::handles(record.type)) return palettes_.play(record.type, r);
    switch (record.type) {
        case POLYBEZIER: case POLYBEZIER16:
            return points(r, 24, small, pts) && (dc_.polyBezier(pts), true);
        case POLYGON: case POLYGON16:
            return points(r, 24, small, pts) && (dc_.polygon(pts), true);
        case POLYLINE: case POLYLINE16:
            return points(r, 24, small, pts) && (dc_.polyline(pts), true);
        case POLYBEZIERTO: case POLYBEZIERTO16:
            return points(r, 24, small, pts) && (dc_.polyBezierTo(pts), true);
        case POLYLINETO: case POLYLINETO16:
            return points(r, 24, small, pts) && (dc_.polylineTo(pts), true);
        case POLYPOLYLINE: case POLYPOLYLINE16:
            return polyPoly(r, small, polys) && (dc_.polyPolyline(polys), true);
        case POLYPOLYGON: case POLYPOLYGON16:
            return polyPoly(r, small, polys) && (dc_.polyPolygon(polys), true);
        case SETWINDOWEXTEX: return point(r, 8, p) && (dc_.setWindowExt(p.x, p.y), true);
        case SETWINDOWORGEX: return point(r, 8, p) && (dc_.setWindowOrg(p.x, p.y), true);
        case SETVIEWPORTEXTEX: return point(r, 8, p) && (dc_.setViewportExt(p.x, p.y), true);
        case SETVIEWPORTORGEX: return point(r, 8, p) && (dc_.setViewportOrg(p.x, p.y), true);
        case SETBRUSHORGEX: return point(r, 8, p) && (dc_.setBrushOrigin(LONG(p.x), LONG(p.y)), true);
        case SCALEVIEWPORTEXTEX:
        case SCALEWINDOWEXTEX: {
            if (!rect(r, 8, l, t, rr, b)) return false;
            if (record.type == SCALEWINDOWEXTEX) dc_.scaleWindowExt(l, t, rr, b);
            else dc_.scaleViewportExt(l, t, rr, b);
            return true;
        }
        case SETMAPMODE: return r.i32(8, i) && (dc_.setMapMode(i), true);
        case SETBKMODE: return r.i32(8, i) && (dc_.setBkMode(i), true);
        case SETPOLYFILLMODE: return r.i32(8, i) && (dc_.setPolyFillMode(i), true);
        case SETARCDIRECTION: return r.i32(8, i) && (dc_.setArcDirection(i), true);
        case SETBKCOLOR: return r.u32(8, u) && (dc_.setBkColor(palettes_.resolve(u)), true);
        case SETSTRETCHBLTMODE: return r.i32(8, i) && (dc_.setStretchBltMode(i), true);
        // Colours are matched by the engine's colour management whatever the picture asks.
        case SETICMMODE: return r.i32(8, i);
        case SETLAYOUT: return r.u32(8, u) && (dc_.setLayout(u), true);
        case SETMETARGN: dc_.setMetaRegion(); return true;
        case SETMITERLIMIT: {
            // Written as a float by most producers, as an integer by some.
            float f;
            if (!r.u32(8, u)) return false;
            const double limit = u < 0x10000 ? double(u) : (r.f32(8, f) ? double(f) : 10.0);
            dc_.setMiterLimit(limit);
            return true;
        }
        case MOVETOEX: return point(r, 8, p) && (dc_.moveTo(p), true);
        case LINETO: return point(r, 8, p) && (dc_.lineTo(p), true);
        case EXCLUDECLIPRECT: return rect(r, 8, l, t, rr, b) && (dc_.excludeClipRect(l, t, rr, b), true);
        case INTERSECTCLIPRECT: return rect(r, 8, l, t, rr, b) && (dc_.intersectClipRect(l, t, rr, b), true);
        case SAVEDC: return dc_.save() > 0 || limits_.passed(kSaveDepthLimit);
        case RESTOREDC: return r.i32(8, i) && (dc_.restore(i), true);
        case SETWORLDTRANSFORM: {
            hostgdi::Matrix m;
            return xform(r, 8, m) && (dc_.setWorldTransform(m), true);
        }
        case MODIFYWORLDTRANSFORM: {
            hostgdi::Matrix m;
            return xform(r, 8, m) && r.i32(32, i) && (dc_.modifyWorldTransform(m, i), true);
        }
        case SELECTOBJECT: return r.u32(8, u) && select(u);
        case DELETEOBJECT: return r.u32(8, u) && (erase(u), true);
        case CREATEPEN: {
            std::uint32_t handle, style, color;
            std::int32_t width;
            if (!r.u32(8, handle) || !r.u32(12, style) || !r.i32(16, width) || !r.u32(24, color)) return false;
            // Some producers write the pens of ExtCreatePen here, type, caps and join included.
            const bool geometric = (style & hostgdi::PS_TYPE_MASK) == hostgdi::PS_GEOMETRIC;
            erase(handle);
            objects_[handle] =
                GdiObject{true, Pen{style, std::abs(double(width)), palettes_.resolve(color), geometric, {}}, {}};
            return true;
        }
        case EXTCREATEPEN: {
            std::uint32_t handle, style, width, brushStyle, color, count;
            if (!r.u32(8, handle) || !r.u32(28, style) || !r.u32(32, width) || !r.u32(36, brushStyle) ||
                !r.u32(40, color) || !r.u32(48, count))
                return false;
            Pen pen{style, double(width), palettes_.resolve(color), true, {}};
            if ((style & hostgdi::PS_STYLE_MASK) == hostgdi::PS_USERSTYLE) {
                if (count > r.size() / 4 || !r.has(52, std::size_t(count) * 4)) return false;
                for (std::uint32_t k = 0; k < count; ++k) {
                    r.u32(52 + 4 * std::size_t(k), u);
                    pen.userStyle.push_back(u);
                }
            }
            // A pen of a pattern brush strokes as a null pen until patterns come.
            if (brushStyle != hostgdi::BS_SOLID && brushStyle != hostgdi::BS_HATCHED) pen.style = hostgdi::PS_NULL;
            erase(handle);
            objects_[handle] = GdiObject{true, pen, {}};
            return true;
        }
        case CREATEBRUSHINDIRECT: {
            std::uint32_t handle, style, color, hatch;
            if (!r.u32(8, handle) || !r.u32(12, style) || !r.u32(16, color) || !r.u32(20, hatch)) return false;
            if (style != hostgdi::BS_SOLID && style != hostgdi::BS_NULL && style != hostgdi::BS_HATCHED)
                style = hostgdi::BS_NULL;
            if (style == hostgdi::BS_HATCHED && hatch >= HS_DDI_MAX) return false;
            return keepBrush(handle, Brush{style, palettes_.resolve(color), hatch, nullptr, false});
        }
        case CREATEMONOBRUSH:
        case CREATEDIBPATTERNBRUSHPT: {
            Brush brush;
            return readPatternBrush(record, u, brush, limits_, palettes_.selected()) && keepBrush(u, brush);
        }
        case ELLIPSE: return rect(r, 8, l, t, rr, b) && (dc_.ellipse(l, t, rr, b), true);
        case RECTANGLE: return rect(r, 8, l, t, rr, b) && (dc_.rectangle(l, t, rr, b), true);
        case ROUNDRECT:
            return rect(r, 8, l, t, rr, b) && point(r, 24, p) && (dc_.roundRect(l, t, rr, b, p.x, p.y), true);
        case ARC: case ARCTO: case CHORD: case PIE: {
            if (!rect(r, 8, l, t, rr, b) || !point(r, 24, p) || !point(r, 32, q)) return false;
            if (record.type == ARC) dc_.arc(l, t, rr, b, p, q);
            else if (record.type == ARCTO) dc_.arcTo(l, t, rr, b, p, q);
            else if (record.type == CHORD) dc_.chord(l, t, rr, b, p, q);
            else dc_.pie(l, t, rr, b, p, q);
            return true;
        }
        case BEGINPATH: dc_.beginPath(); return true;
        case ENDPATH: dc_.endPath(); return true;
        case CLOSEFIGURE: dc_.closeFigure(); return true;
        case ABORTPATH: dc_.abortPath(); return true;
        case FILLPATH: dc_.fillPath(); return true;
        case STROKEPATH: dc_.strokePath(); return true;
        case STROKEANDFILLPATH: dc_.strokeAndFillPath(); return true;
        case SELECTCLIPPATH:
            if (!r.i32(8, i) || i < 1 || i > 5) return false;
            return dc_.selectClipPath(hostgdi::RegionOp(i)) || limits_.passed(kClipWorkLimit);
        case EXTSELECTCLIPRGN: {
            std::uint32_t size, mode;
            if (!r.u32(8, size) || !r.u32(12, mode) || mode < 1 || mode > 5) return false;
            if (size == 0) {
                if (mode != 5) return false;
                dc_.removeClip();
                return true;
            }
            std::vector<RECTL> rects;
            if (!regionRects(r, 16, size, rects, limits_)) return false;
            dc_.selectClipRegion(rects, hostgdi::RegionOp(mode));
            return true;
        }
        case GRADIENTFILL: return playGradientFill(record, dc_, limits_);
        case EMR_HEADER:
        case EMR_EOF:
        case GDICOMMENT:
            return true;
        default:
            if (isBitmapTransfer(record.type)) return playBitmapTransfer(record, dc_, limits_, palettes_.selected());
            return playRegionRecord(record, dc_, [this](std::uint32_t handle) { return brush(handle); }, limits_,
                                    known);
    }
}

}  // namespace

std::size_t PlayReport::skippedTotal() const {
    std::size_t n = 0;
    for (const auto& [name, count] : skipped) n += count;
    return n;
}

std::size_t PlayReport::pastLimitTotal() const {
    std::size_t n = 0;
    for (const auto& [name, count] : pastLimit) n += count;
    return n;
}

PlayReport play(const Picture& picture, hostgdi::DrawingContext& dc, const Destination& d) {
    PlayReport report;
    // The frame (reference-device pixels) onto the destination.
    const double sx = (d.right - d.left) / picture.frameWidthPixels();
    const double sy = (d.bottom - d.top) / picture.frameHeightPixels();
    const hostgdi::Matrix toSurface{sx, 0, 0, sy, d.left - picture.frameLeftPixels() * sx,
                                    d.top - picture.frameTopPixels() * sy};
    dc.resetState();
    dc.setReference(picture.pixelsPerMmX(), picture.pixelsPerMmY(), toSurface);
    const std::size_t failedBefore = dc.failedCalls();
    Player player(dc, report);
    for (const Record& record : picture.records(report.truncated)) {
        bool known = true;
        const std::size_t plainTextBefore = dc.textPastFontLimit();
        const bool played = player.play(record, known);
        const char* limit = player.limits().take();
        if (!played) {
            if (limit)
                ++report.pastLimit[limit];
            else
                ++report.malformed;
            continue;
        }
        if (dc.textPastFontLimit() != plainTextBefore) ++report.pastLimit[kFontsLimit];
        if (known) {
            ++report.played;
        } else {
            const char* name = recordName(record.type);
            ++report.skipped[name ? name : "type " + std::to_string(record.type)];
        }
    }
    dc.resetState();
    report.failedDriverCalls = dc.failedCalls() - failedBefore;
    return report;
}

}  // namespace emf
