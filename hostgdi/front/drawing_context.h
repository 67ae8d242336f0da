// The drawing front of the host's graphics engine: a device context in the
// style of GDI on a printer device context. It keeps GDI's drawing state
// (world transform, mapping mode, pens, brushes, fill mode, the path being
// recorded, the clip region, saved states), builds every figure as GDI
// builds it (ellipses, arcs, chords and pies as Bézier curves) in 28.4 fixed
// point device coordinates, and hands it to the driver's path entries with
// clip, brush, transform and line-attribute objects.
#pragma once

#include "hostgdi/front/drawing_types.h"
#include "hostgdi/front/printer_dc.h"
#include "hostgdi/front/region.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace hostgdi {

// Saved states a context holds at once: each is a copy of the whole state,
// clip region included, and no drawing nests more than a few dozen deep.
constexpr std::size_t kMaxSaveDepth = 1024;

// Distinct fonts (face name, weight, italic, character set) a process loads:
// each holds its font file in memory and becomes a font of the document.
// Documents use a few dozen; a picture asking for thousands of names would
// otherwise hold gigabytes.
constexpr std::size_t kMostFonts = 256;

// Work the front does itself, in pixels: the bitmaps it renders for the
// driver (gradients; turned, stretched and blended copies) and the pixels of
// each gradient shape it computes. It asks before the work; a caller that
// bounds what a page may cost gives one, and what it refuses is left out.
class RenderBudget {
public:
    virtual bool render(std::uint64_t pixels) = 0;

protected:
    ~RenderBudget() = default;
};

// GradientFill shapes gathered from one or more calls, in device
// coordinates, which DrawingContext::drawGradients renders as one bitmap: a
// gradient of many shapes is one image, not one a shape.
class GradientBatch {
public:
    bool empty() const { return shapes_.empty(); }

private:
    friend class DrawingContext;
    struct Shape {
        std::uint32_t corner[3];  // into vertices_; rectangles use two
        UINT mode;
        RECTL shown;  // the part of its bounds that shows
    };
    std::vector<GradientVertex> vertices_;
    std::vector<Shape> shapes_;
    RECTL box_{0, 0, 0, 0};  // the visible parts of the shapes' bounds, united
};

class DrawingContext {
public:
    // Draws on the printer device context's current device; the printer
    // context must outlive this one.
    explicit DrawingContext(PrinterDC& dc);
    ~DrawingContext();
    DrawingContext(const DrawingContext&) = delete;
    DrawingContext& operator=(const DrawingContext&) = delete;

    // Units of the fixed mapping modes: pixels per millimetre of the
    // reference device (the printer's own unless a picture says otherwise),
    // and the transform from that device onto the printer's surface.
    void setReference(double pixelsPerMmX, double pixelsPerMmY, const Matrix& toSurface);
    // Back to the state of a new device context (and no clip).
    void resetState();

    // Transforms and mapping modes.
    bool setWorldTransform(const Matrix& m);
    bool modifyWorldTransform(const Matrix& m, int mode);
    void setMapMode(int mode);
    void setWindowOrg(double x, double y);
    void setWindowExt(double cx, double cy);
    void setViewportOrg(double x, double y);
    void setViewportExt(double cx, double cy);
    void scaleWindowExt(double xNum, double xDenom, double yNum, double yDenom);
    void scaleViewportExt(double xNum, double xDenom, double yNum, double yDenom);
    // Logical units to the printer's device units.
    Matrix toDevice() const;

    // Saves the state and answers its level, or 0 past kMaxSaveDepth.
    int save();
    bool restore(int which);

    void selectPen(const Pen& pen) { state_.pen = pen; }
    void selectBrush(const Brush& brush) { state_.brush = brush; }
    void setBkMode(int mode) { state_.bkMode = mode; }
    void setBkColor(COLORREF color) { state_.bkColor = color; }
    void setPolyFillMode(int mode) { state_.fillMode = mode == WINDING ? WINDING : ALTERNATE; }
    void setMiterLimit(double limit) { state_.miterLimit = limit; }
    void setArcDirection(int direction) { state_.arcDirection = direction; }
    void setBrushOrigin(LONG x, LONG y) { state_.brushOrigin = POINTL{x, y}; }
    // SetLayout: LAYOUT_RTL mirrors the device's x axis about the surface's
    // width, bitmaps too unless LAYOUT_BITMAPORIENTATIONPRESERVED.
    void setLayout(DWORD layout);
    // SetStretchBltMode: handed to the driver's scaled transfers.
    void setStretchBltMode(int mode) {
        if (mode >= BLACKONWHITE && mode <= HALFTONE) state_.stretchMode = mode;
    }
    // The foreground mix of pens and brushes, handed to the driver (R2_ codes 1 to 16).
    void setRop2(int rop2) {
        if (rop2 >= R2_BLACK && rop2 <= R2_WHITE) state_.rop2 = rop2;
    }

    // Paths.
    void beginPath();
    void endPath();
    void closeFigure();
    void abortPath();
    bool strokePath();
    bool fillPath();
    bool strokeAndFillPath();
    // Combines the clip with the area of the last path ended; nothing without
    // one. False, the clip as it was, for a path past kMaxScanWork.
    bool selectClipPath(RegionOp op);

    // Lines and curves (they move the current position where GDI does).
    void moveTo(PointD p);
    bool lineTo(PointD p);
    bool polyline(const std::vector<PointD>& points);
    bool polylineTo(const std::vector<PointD>& points);
    bool polyBezier(const std::vector<PointD>& points);
    bool polyBezierTo(const std::vector<PointD>& points);
    bool polyPolyline(const std::vector<std::vector<PointD>>& lines);
    bool arc(double l, double t, double r, double b, PointD start, PointD end);
    bool arcTo(double l, double t, double r, double b, PointD start, PointD end);
    // Closed shapes, filled with the brush and outlined with the pen.
    bool polygon(const std::vector<PointD>& points);
    bool polyPolygon(const std::vector<std::vector<PointD>>& polygons);
    bool rectangle(double l, double t, double r, double b);
    bool roundRect(double l, double t, double r, double b, double width, double height);
    bool ellipse(double l, double t, double r, double b);
    bool chord(double l, double t, double r, double b, PointD start, PointD end);
    bool pie(double l, double t, double r, double b, PointD start, PointD end);

    // Clipping. Rectangles are logical; regions are in reference-device units.
    void intersectClipRect(double l, double t, double r, double b);
    void excludeClipRect(double l, double t, double r, double b);
    void selectClipRegion(const std::vector<RECTL>& rects, RegionOp op);
    void removeClip();
    // SetMetaRgn: the clip region becomes the meta region (within the one
    // before), which every later clip region stays within; no clip region is left.
    void setMetaRegion();
    // Moves the clip region by a logical offset.
    bool offsetClip(double dx, double dy);

    // Regions in reference-device units: filled with a brush, painted with the
    // selected brush and mix, or framed with a brush in logical widths.
    bool fillRegion(const std::vector<RECTL>& rects, const Brush& brush);
    bool paintRegion(const std::vector<RECTL>& rects);
    bool frameRegion(const std::vector<RECTL>& rects, const Brush& brush, double width, double height);
    // Lines and curves by point types (PT_ codes); nothing of a list that is
    // not well formed. An arc by centre, radius and angles in degrees, joined
    // to the current position.
    bool polyDraw(const std::vector<PointD>& points, const std::vector<BYTE>& types);
    bool angleArc(PointD centre, double radius, double startDegrees, double sweepDegrees);
    // One device pixel, at a logical point, in a colour.
    bool setPixel(PointD p, COLORREF color);

    // Text (text_front.cpp). A font missing on this system is replaced by
    // fontconfig's choice; its requested face name stays the font's name.
    void selectFont(const LOGFONTW& font);
    void setTextColor(COLORREF color) { state_.textColor = color; }
    void setTextAlign(UINT align) { state_.textAlign = align; }
    void setTextCharacterExtra(double extra) { state_.charExtra = extra; }
    // `extra` logical units spread over the break characters of the next string.
    void setTextJustification(double extra, int breaks);
    // A string (glyph indices with ETO_GLYPH_INDEX) at `origin`, or at the
    // current position with TA_UPDATECP. `advances`: each glyph's distance to
    // the next in logical units (x and y with ETO_PDY); empty: the font's
    // advances. `rect` is opaqued (ETO_OPAQUE) or clips (ETO_CLIPPED).
    bool extTextOut(PointD origin, UINT options, const RECTL* rect, const std::u16string& text,
                    const std::vector<PointD>& advances);

    // Bitmaps (bitmap_front.cpp). Destinations are logical; source
    // rectangles are pixels of the bitmap from its top-left corner; `rop` is
    // a raster operation as GDI takes it (SRCCOPY 0x00CC0020).
    bool bitBlt(double x, double y, double w, double h, const Dib* source, LONG xSrc, LONG ySrc, DWORD rop);
    bool stretchBlt(double x, double y, double w, double h, const Dib* source, const RECTL& from, DWORD rop);
    bool patBlt(double x, double y, double w, double h, DWORD rop);
    // The destination's size is in device pixels, as SetDIBitsToDevice draws.
    bool setDIBitsToDevice(double x, double y, LONG w, LONG h, const Dib& source, LONG xSrc, LONG ySrc);
    // rop holds the foreground operation in its low 24 bits and the
    // background one in its top byte; mask bits of 1 take the foreground.
    bool maskBlt(double x, double y, double w, double h, const Dib* source, LONG xSrc, LONG ySrc, const Dib* mask,
                 LONG xMask, LONG yMask, DWORD rop);
    // The parallelogram's upper-left, upper-right and lower-left corners.
    bool plgBlt(const PointD corners[3], const Dib& source, const RECTL& from, const Dib* mask, LONG xMask,
                LONG yMask);
    bool alphaBlend(double x, double y, double w, double h, const Dib& source, const RECTL& from, Blend blend);
    bool transparentBlt(double x, double y, double w, double h, const Dib& source, const RECTL& from,
                        COLORREF transparent);

    // GradientFill (gradient_front.cpp), as the graphics engine draws it for
    // a driver that does not hook gradients: the shapes rendered into one
    // bitmap at the device's resolution and drawn through the driver's bitmap
    // calls, clipped to the shapes. Rectangles take their first two indices,
    // triangles all three; a shape with an index past the vertices is left
    // out (false).
    bool gradientFill(const std::vector<GradientVertex>& vertices, const std::vector<std::array<ULONG, 3>>& shapes,
                      UINT mode);
    // The same in two steps, so that consecutive calls make one image: the
    // shapes through the current transform added to `batch` (false, nothing
    // added, when the render budget refuses them), and the batch drawn under
    // the current clip and emptied. The caller draws it before anything else
    // is drawn or the clip changes.
    bool addGradient(GradientBatch& batch, const std::vector<GradientVertex>& vertices,
                     const std::vector<std::array<ULONG, 3>>& shapes, UINT mode);
    bool drawGradients(GradientBatch& batch);

    // What the front may render itself; null (the default): no bound. The
    // budget must outlive its use.
    void setRenderBudget(RenderBudget* budget) { renderBudget_ = budget; }

    // Driver calls that answered FALSE (GDI would draw those itself), and
    // the front's own steps that failed in place of one (a font that cannot
    // be loaded, a JPEG or PNG that cannot be decoded).
    std::size_t failedCalls() const { return failedCalls_; }
    // Told of each of them as it happens, by the name of the call or step.
    using RefusalObserver = std::function<void(const char* call)>;
    void observeRefusals(RefusalObserver observer) { refusalObserver_ = std::move(observer); }
    // Text calls drawn in the plain default font because the process holds
    // as many distinct fonts as it may.
    std::size_t textPastFontLimit() const { return textPastFontLimit_; }

private:
    struct State {
        Matrix world;
        int mapMode = MM_TEXT;
        PointD windowOrg, viewportOrg;
        PointD windowExt{1, 1}, viewportExt{1, 1};
        Pen pen;
        Brush brush;
        int bkMode = OPAQUE;
        COLORREF bkColor = 0xFFFFFF;
        int fillMode = ALTERNATE;
        double miterLimit = 10;
        int arcDirection = AD_COUNTERCLOCKWISE;
        POINTL brushOrigin{0, 0};
        int rop2 = R2_COPYPEN;
        PointD position;
        // None: the whole surface, always within the meta region. Shared with
        // the saved states, so that saving and restoring never copy a region.
        std::shared_ptr<const Region> clip;
        std::shared_ptr<const Region> meta;  // none: the whole surface
        bool clipIsMeta = false;     // no clip region of its own: `clip` is the meta region
        DWORD layout = 0;
        int stretchMode = BLACKONWHITE;
        LOGFONTW font{};
        COLORREF textColor = 0;
        UINT textAlign = TA_LEFT | TA_TOP;
        double charExtra = 0;
        double breakExtra = 0;
        int breakCount = 0;
    };
    struct TextFonts;  // realized fonts (text_front.cpp)

    // Transforms (drawing_context.cpp).
    Matrix pageTransform() const;
    // The reference device onto the surface, mirrored under LAYOUT_RTL.
    Matrix surfaceMap() const;
    // Every change of the transforms, the mapping or the reference device
    // comes through here, so that toDevice() can keep its last answer.
    void transformChanged() { deviceKnown_ = false; }
    POINTFIX fix(PointD logical) const;
    // Figures and the driver's path calls (drawing_paths.cpp). The figure
    // builders add to `path` in device coordinates.
    void addPolyline(HostPath& path, const std::vector<PointD>& points, bool close);
    void addArc(HostPath& path, double l, double t, double r, double b, PointD start, PointD end, int kind);
    // The arc of the ellipse at (cx, cy) with radii a and e from angle a0
    // (radians, counterclockwise as seen on the page) through `sweep`.
    void addArcSweep(HostPath& path, double cx, double cy, double a, double e, double a0, double sweep, int kind);
    HostPath& target(std::unique_ptr<HostPath>& local);
    bool ensureFigure(HostPath& path);
    bool finishOpen(std::unique_ptr<HostPath>& local);
    template <typename AddSegments>
    bool continueFigure(PointD end, AddSegments addSegments);
    bool finishClosed(std::unique_ptr<HostPath>& local);
    bool finish(std::unique_ptr<HostPath>& local, bool fill);
    // withMix: the selected mix; otherwise the brush is copied as it is.
    bool draw(HostPath& path, bool stroke, bool fill, bool withMix = true);
    // Clipping and regions (drawing_regions.cpp).
    Region sheetRegion() const;
    // The part of a device box that can show: within the sheet and the clip.
    // What the front renders itself is rendered over this part alone.
    RECTL visiblePart(const RECTL& box) const;
    // The bounds visiblePart cuts to (the clip's bounds walk its bands: a
    // caller that cuts many boxes takes them once), and the cut itself.
    RECTL visibleBounds() const;
    static RECTL cutTo(const RECTL& box, const RECTL& bounds);
    // Rectangles of the reference device as a region of the surface.
    static RECTL surfaceRect(const Matrix& m, double l, double t, double r, double b);
    Region surfaceRegion(const std::vector<RECTL>& rects) const;
    bool fillDeviceRegion(const Region& region, const Brush& brush, bool withMix);
    void applyClip(const Region& region, RegionOp op);
    void updateClipObject();
    // Bitmap transfers (bitmap_front.cpp).
    RECTL targetRect(double x, double y, double w, double h) const;
    bool transfer(const RECTL& target, const Dib* source, const RECTL& from, BYTE rop3, CLIPOBJ* clip);
    // Whether the driver takes a JPEG or PNG bitmap as a source.
    bool driverTakes(const Dib& coded) const;
    // The source with pixels: itself, or a JPEG or PNG one decoded into
    // `decoded`; null (the failure counted) when it cannot be decoded.
    const Dib* pixelsOf(const Dib* source, std::optional<Dib>& decoded);
    void refused(const char* call) {
        ++failedCalls_;
        if (refusalObserver_) refusalObserver_(call);
    }
    bool drawKept(const RECTL& target, const Dib& source, const RECTL& from, const std::vector<RECTL>& kept);
    bool drawTurned(const PointD device[3], const Dib& source, const RECTL& from, const Dib* mask, LONG xMask,
                    LONG yMask);
    // Whether the render budget takes `pixels` more.
    bool mayRender(double pixels) const;

    PrinterDC& dc_;
    State state_;
    std::vector<State> saved_;
    double pixelsPerMmX_ = 0, pixelsPerMmY_ = 0;
    Matrix toSurface_;
    mutable Matrix device_;  // toDevice() while deviceKnown_
    mutable bool deviceKnown_ = false;
    std::unique_ptr<HostPath> path_;  // the path being recorded or the last one ended
    std::unique_ptr<HostPath> spare_;  // a path for the next figure drawn at once
    bool recording_ = false;
    bool figureOpen_ = false;
    HostClip clip_;
    std::shared_ptr<const Region> clipShown_;  // the region clip_ holds
    HostXform xform_;  // the pen's transform, set for each drawing call
    std::size_t failedCalls_ = 0;
    RefusalObserver refusalObserver_;
    std::size_t textPastFontLimit_ = 0;
    RenderBudget* renderBudget_ = nullptr;
    std::shared_ptr<TextFonts> fonts_;
};

}  // namespace hostgdi
