// The graphics engine's drawing objects as the driver sees them: paths in
// 28.4 fixed point with their enumeration, clips (trivial, rectangular, or
// complex with a unique identifier and a path), brushes with their
// realization, transforms and colour translations. hostgdi's device context
// builds them for each drawing call; the engine services of platform/ddi.h
// read them back for the driver.
#pragma once

#include "hostgdi/services/engine_objects.h"

#include <functional>
#include <vector>

namespace hostgdi {

// One figure of a path: a start point, runs of lines or Béziers (three points
// per curve), and whether it is closed.
struct PathRun {
    bool bezier = false;
    std::vector<POINTFIX> points;
};

struct PathFigure {
    POINTFIX start{};
    std::vector<PathRun> runs;
    bool closed = false;
};

// A path object. The PATHOBJ comes first, so the pointer the driver holds is
// the object's own.
struct HOSTGDI_API HostPath {
    PATHOBJ po{};
    std::vector<PathFigure> figures;

    HostPath();
    ~HostPath();
    HostPath(const HostPath&) = delete;
    HostPath& operator=(const HostPath&) = delete;

    void moveTo(POINTFIX p);
    void lineTo(POINTFIX p);
    void bezierTo(POINTFIX c1, POINTFIX c2, POINTFIX end);
    void closeFigure();
    bool empty() const { return figures.empty(); }
    // Empties the path for the next drawing call, keeping its storage.
    void clear() {
        figures.clear();
        enumPoints.clear();
        po = PATHOBJ{};
        enumFigure = enumRun = 0;
    }
    // Sets the flags and curve count of the PATHOBJ from the figures.
    void finish();

    // The enumeration's position, for PATHOBJ_bEnum.
    std::size_t enumFigure = 0;
    std::size_t enumRun = 0;
    std::vector<POINTFIX> enumPoints;
};

// A device-space region as rectangles that do not overlap (right and bottom
// exclusive), the form GDI keeps regions in.
using RectList = std::vector<RECTL>;

// A clip object: trivial when `rects` is empty and `trivial` is set.
struct HOSTGDI_API HostClip {
    CLIPOBJ co{};
    RectList rects;

    HostClip();
    ~HostClip();
    HostClip(const HostClip&) = delete;
    HostClip& operator=(const HostClip&) = delete;
    // Makes the clip trivial, one rectangle or complex, with a new identifier
    // when it changes.
    void setTrivial();
    void setRegion(const RectList& region);
};

// A brush object. Solid brushes carry their colour; the others are realized
// through `realize` (which calls the driver's DrvRealizeBrush) the first time
// the driver asks for them.
struct HOSTGDI_API HostBrush {
    BRUSHOBJ bo{};
    std::function<bool(BRUSHOBJ*)> realize;
    std::vector<unsigned char> realization;  // the driver's realized brush
    bool realizing = false;

    HostBrush();
    ~HostBrush();
    HostBrush(const HostBrush&) = delete;
    HostBrush& operator=(const HostBrush&) = delete;
};

struct HOSTGDI_API HostXform {
    XFORMOBJ xo{};
    XFORML m{1, 0, 0, 1, 0, 0};

    HostXform();
    ~HostXform();
    HostXform(const HostXform&) = delete;
    HostXform& operator=(const HostXform&) = delete;
};

// A colour translation: a table of colours for palette indices, or masks
// that take the red, green and blue of a 16-, 24- or 32-bit pixel.
struct HOSTGDI_API HostXlate {
    XLATEOBJ xo{};
    std::vector<ULONG> table;
    ULONG masks[3] = {0, 0, 0};

    explicit HostXlate(std::vector<ULONG> entries);
    HostXlate(ULONG redMask, ULONG greenMask, ULONG blueMask);
    ~HostXlate();
    HostXlate(const HostXlate&) = delete;
    HostXlate& operator=(const HostXlate&) = delete;
};

// A path of the region's rectangles, each a closed figure from its top-left
// corner going right, as the graphics engine hands out a complex clip.
HOSTGDI_API void appendRegionPath(HostPath& path, const RectList& region);

struct DrawingObjectCounts {
    std::size_t paths = 0;
    std::size_t clips = 0;
    std::size_t brushes = 0;
};
// Live drawing objects, so tests see that the driver deletes what it is given.
HOSTGDI_API DrawingObjectCounts drawingObjectCounts();

}  // namespace hostgdi
