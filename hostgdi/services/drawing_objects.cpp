/*
 * Keeps each path, clip, brush, transform and colour translation findable by address from its
 * constructor to its destructor, and answers the driver's calls on them. The host side fills an
 * object first: a path takes its figures and then finish(), a clip takes setTrivial() or
 * setRegion(). A driver call arrives with a bare interface pointer, looks it up among the live
 * objects, and falls back to a result such as null, FALSE or the unchanged colour when it is not
 * there. Enumeration keeps its position in the path itself, so a path has one enumeration at a
 * time.
 */
#include "hostgdi/services/drawing_objects.h"

#include "hostgdi/services/live_objects.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace hostgdi {
namespace {

template <typename Object>
LiveObjects<Object>& live() {
    return LiveObjects<Object>::all();
}

// A new one for every region a clip takes: the driver reuses a clip's
// block while its identifier stays.
ULONG nextClipId = 0;

HostPath* pathOf(PATHOBJ* ppo) { return live<HostPath>().find(ppo); }

}  // namespace

HostPath::HostPath() { live<HostPath>().add(this); }
HostPath::~HostPath() { live<HostPath>().remove(this); }

void HostPath::moveTo(POINTFIX p) {
    // A figure with nothing drawn from its start is dropped, as GDI drops it.
    if (!figures.empty() && figures.back().runs.empty()) figures.pop_back();
    // Only the newest figure can lack runs. Moving to (0,0) and then to (5,5) leaves one figure,
    // starting at (5,5).
    figures.push_back(PathFigure{p, {}, false});
}

// Consecutive lines share one run. Drawing on after closeFigure() opens a new figure at the closed
// one's start: a figure closed at (0,0) and then lineTo(5,5) gives a second figure from (0,0).
// Without a figure there is no current point, and the call does nothing.
void HostPath::lineTo(POINTFIX p) {
    if (figures.empty()) return;
    auto& runs = figures.back().runs;
    if (runs.empty() || runs.back().bezier || figures.back().closed) {
        if (figures.back().closed) {
            moveTo(figures.back().start);
            return lineTo(p);
        }
        runs.push_back(PathRun{false, {}});
    }
    runs.back().points.push_back(p);
}

void HostPath::bezierTo(POINTFIX c1, POINTFIX c2, POINTFIX end) {
    if (figures.empty()) return;
    if (figures.back().closed) moveTo(figures.back().start);
    // Taken only after moveTo(), which can reallocate the figures and leave an earlier reference
    // dangling.
    auto& runs = figures.back().runs;
    if (runs.empty() || !runs.back().bezier) runs.push_back(PathRun{true, {}});
    // The three points go in together, so a Bézier run's length stays a multiple of three, as
    // finish() needs for its division.
    runs.back().points.insert(runs.back().points.end(), {c1, c2, end});
}

void HostPath::closeFigure() {
    if (!figures.empty() && !figures.back().runs.empty()) figures.back().closed = true;
}

// Call this after the last drawing step and before the driver sees the path. A leftover start
// without runs must go, or PATHOBJ_bEnum would announce a record that never comes.
void HostPath::finish() {
    if (!figures.empty() && figures.back().runs.empty()) figures.pop_back();
    po.fl = 0;
    po.cCurves = 0;
    for (const PathFigure& f : figures) {
        for (const PathRun& r : f.runs) {
            if (r.bezier) po.fl |= PO_BEZIERS;
            // A run leaves out the point it starts from, so each line point is one line. The
            // closing edge is not counted: a rectangle from appendRegionPath() adds 3.
            po.cCurves += static_cast<ULONG>(r.bezier ? r.points.size() / 3 : r.points.size());
        }
    }
    enumFigure = enumRun = 0;
}

void appendRegionPath(HostPath& path, const RectList& region) {
    for (const RECTL& r : region) {
        // 28.4 fixed point has four fraction bits, so pixel 10 becomes 160.
        auto fix = [](LONG x, LONG y) { return POINTFIX{x * 16, y * 16}; };
        path.moveTo(fix(r.left, r.top));
        path.lineTo(fix(r.right, r.top));
        path.lineTo(fix(r.right, r.bottom));
        path.lineTo(fix(r.left, r.bottom));
        path.closeFigure();
    }
    path.finish();
}

HostClip::HostClip() {
    live<HostClip>().add(this);
    setTrivial();
}
HostClip::~HostClip() { live<HostClip>().remove(this); }

// Takes a fresh identifier even if the clip was trivial already. An empty region leaves `rects`
// empty too, so only iDComplexity tells the two apart.
void HostClip::setTrivial() {
    rects.clear();
    co = CLIPOBJ{};
    co.iUniq = ++nextClipId;
    co.iDComplexity = DC_TRIVIAL;
    co.iFComplexity = FC_RECT;
}

void HostClip::setRegion(const RectList& region) {
    rects = region;
    co = CLIPOBJ{};
    co.iUniq = ++nextClipId;
    if (rects.empty()) {
        // Nothing visible: an empty rectangle, which contains no drawing.
        co.iDComplexity = DC_RECT;
        co.iFComplexity = FC_RECT;
        return;
    }
    RECTL b = rects.front();
    for (const RECTL& r : rects) {
        b.left = std::min(b.left, r.left);
        b.top = std::min(b.top, r.top);
        b.right = std::max(b.right, r.right);
        b.bottom = std::max(b.bottom, r.bottom);
    }
    co.rclBounds = b;
    // The bounds equal the region only for a single rectangle. (0,0,10,10) with (20,5,30,40) gives
    // bounds (0,0,30,40), which cover pixels outside both, hence DC_COMPLEX.
    co.iDComplexity = rects.size() == 1 ? DC_RECT : DC_COMPLEX;
    co.iFComplexity = rects.size() == 1 ? FC_RECT : FC_COMPLEX;
}

HostBrush::HostBrush() { live<HostBrush>().add(this); }
HostBrush::~HostBrush() { live<HostBrush>().remove(this); }

HostXform::HostXform() { live<HostXform>().add(this); }
HostXform::~HostXform() { live<HostXform>().remove(this); }

HostXlate::HostXlate(std::vector<ULONG> entries) : table(std::move(entries)) {
    live<HostXlate>().add(this);
    xo.flXlate = table.empty() ? XO_TRIVIAL : XO_TABLE;
    xo.cEntries = static_cast<ULONG>(table.size());
    // Points into the table's own storage, so the table must not be resized while the driver may
    // read it.
    xo.pulXlate = table.empty() ? nullptr : table.data();
}
HostXlate::HostXlate(ULONG redMask, ULONG greenMask, ULONG blueMask) : masks{redMask, greenMask, blueMask} {
    live<HostXlate>().add(this);
}
HostXlate::~HostXlate() { live<HostXlate>().remove(this); }

DrawingObjectCounts drawingObjectCounts() {
    return DrawingObjectCounts{live<HostPath>().size(), live<HostClip>().size(), live<HostBrush>().size()};
}

}  // namespace hostgdi

using namespace hostgdi;

extern "C" {

void PATHOBJ_vEnumStart(PATHOBJ* ppo) {
    if (HostPath* p = pathOf(ppo)) p->enumFigure = p->enumRun = 0;
}

// One record per run of lines or Béziers; the first record of a figure
// carries its start point. TRUE while more records follow.
BOOL PATHOBJ_bEnum(PATHOBJ* ppo, PATHDATA* ppd) {
    HostPath* p = pathOf(ppo);
    if (!ppd) return FALSE;
    *ppd = PATHDATA{};
    if (!p) return FALSE;
    // Figures with nothing drawn from their start give no records.
    while (p->enumFigure < p->figures.size() && p->figures[p->enumFigure].runs.empty()) ++p->enumFigure;
    if (p->enumFigure >= p->figures.size()) return FALSE;
    const PathFigure& f = p->figures[p->enumFigure];
    // enumRun is in range here because it returns to 0 whenever enumFigure moves on.
    const PathRun& run = f.runs[p->enumRun];
    // The record handed out points into this buffer, so its points last only until the next call
    // on the same path.
    p->enumPoints.clear();
    if (p->enumRun == 0) {
        ppd->flags |= PD_BEGINSUBPATH | PD_RESETSTYLE;
        p->enumPoints.push_back(f.start);
    }
    p->enumPoints.insert(p->enumPoints.end(), run.points.begin(), run.points.end());
    if (run.bezier) ppd->flags |= PD_BEZIERS;
    // A figure of two lines and one curve gives two records: start plus 2 points with
    // PD_BEGINSUBPATH, then 3 points with PD_BEZIERS and PD_ENDSUBPATH.
    if (++p->enumRun == f.runs.size()) {
        ppd->flags |= PD_ENDSUBPATH;
        if (f.closed) ppd->flags |= PD_CLOSEFIGURE;
        p->enumRun = 0;
        ++p->enumFigure;
    }
    ppd->count = static_cast<ULONG>(p->enumPoints.size());
    ppd->pptfx = p->enumPoints.data();
    // The last record itself comes with FALSE, so the caller must use it before testing the
    // result. A call past the end gives FALSE with a count of zero.
    return p->enumFigure < p->figures.size() ? TRUE : FALSE;
}

void PATHOBJ_vGetBounds(PATHOBJ* ppo, RECTFX* prectfx) {
    if (!prectfx) return;
    *prectfx = RECTFX{};
    HostPath* p = pathOf(ppo);
    if (!p) return;
    bool first = true;
    // The first point seeds the rectangle; starting from zeros would pull the origin into the
    // bounds. Bézier control points count too, so the result can be larger than the curve drawn.
    auto add = [&](POINTFIX q) {
        if (first) {
            *prectfx = RECTFX{q.x, q.y, q.x, q.y};
            first = false;
            return;
        }
        prectfx->xLeft = std::min(prectfx->xLeft, q.x);
        prectfx->yTop = std::min(prectfx->yTop, q.y);
        prectfx->xRight = std::max(prectfx->xRight, q.x);
        prectfx->yBottom = std::max(prectfx->yBottom, q.y);
    };
    for (const PathFigure& f : p->figures) {
        add(f.start);
        for (const PathRun& r : f.runs)
            for (POINTFIX q : r.points) add(q);
    }
}

PATHOBJ* CLIPOBJ_ppoGetPath(CLIPOBJ* pco) {
    const HostClip* clip = live<HostClip>().find(pco);
    if (!clip) return nullptr;
    try {
        auto* path = new HostPath;
        appendRegionPath(*path, clip->rects);
        // The caller owns the path and gives it back through EngDeletePath.
        return &path->po;
    } catch (...) {
        return nullptr;
    }
}

void EngDeletePath(PATHOBJ* ppo) { delete pathOf(ppo); }

PVOID BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* pbo, ULONG cj) {
    HostBrush* brush = live<HostBrush>().find(pbo);
    if (!brush || cj == 0) return nullptr;
    try {
        // Zero-filled. A second allocation for the same brush may move the storage and end the
        // earlier pointer.
        brush->realization.assign(cj, 0);
    } catch (...) {
        return nullptr;
    }
    pbo->pvRbrush = brush->realization.data();
    return pbo->pvRbrush;
}

PVOID BRUSHOBJ_pvGetRbrush(BRUSHOBJ* pbo) {
    HostBrush* brush = live<HostBrush>().find(pbo);
    if (!brush) return nullptr;
    // An earlier realization is reused; `realize` runs only while there is none.
    if (pbo->pvRbrush) return pbo->pvRbrush;
    // A request made from inside `realize`, before it has allocated anything, gets null instead of
    // recursing without end.
    if (!brush->realize || brush->realizing) return nullptr;
    brush->realizing = true;
    const bool ok = brush->realize(pbo);
    brush->realizing = false;
    // A failed realization leaves no half-filled buffer behind, so the next request tries again.
    if (!ok) {
        brush->realization.clear();
        pbo->pvRbrush = nullptr;
    }
    return pbo->pvRbrush;
}

ULONG XFORMOBJ_iGetXform(XFORMOBJ* pxo, XFORML* pxform) {
    const HostXform* xform = live<HostXform>().find(pxo);
    if (!xform) return DDI_ERROR;
    const XFORML& m = xform->m;
    if (pxform) *pxform = m;
    // The tests run from the most general kind down, with exact comparison. A scale of 2 with an
    // offset of 5 is GX_SCALE, so GX_OFFSET means a pure move.
    if (m.eM12 != 0 || m.eM21 != 0) return GX_GENERAL;
    if (m.eM11 != 1 || m.eM22 != 1) return GX_SCALE;
    return m.eDx != 0 || m.eDy != 0 ? GX_OFFSET : GX_IDENTITY;
}

ULONG XLATEOBJ_iXlate(XLATEOBJ* pxlo, ULONG iColor) {
    const HostXlate* x = live<HostXlate>().find(pxlo);
    if (!x) return iColor;
    if (x->masks[0] | x->masks[1] | x->masks[2]) {
        // Each channel scaled to 8 bits; red lands in the low byte.
        ULONG out = 0;
        for (int k = 0; k < 3; ++k) {
            const ULONG mask = x->masks[k];
            // A zero mask has no lowest set bit to shift to, and its zero bit count would make the
            // divisor below zero.
            if (!mask) continue;
            const int shift = std::countr_zero(mask), bits = std::popcount(mask);
            const ULONG v = (iColor & mask) >> shift;
            // Narrow channels are scaled with rounding so that full stays full: with 5 bits, 31
            // gives 7920 / 31 = 255 and 16 gives 4095 / 31 = 132. Wider ones keep their top 8
            // bits.
            const ULONG c = bits >= 8 ? v >> (bits - 8) : (v * 255 + ((1u << bits) - 1) / 2) / ((1u << bits) - 1);
            out |= c << (8 * k);
        }
        return out;
    }
    if (x->table.empty()) return iColor;
    // An index past the table's end gives 0 instead of reading beyond it.
    return iColor < x->table.size() ? x->table[iColor] : 0;
}

}  // extern "C"
