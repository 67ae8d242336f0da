// DrvStrokePath, DrvFillPath and DrvStrokeAndFillPath: the graphics engine's
// path calls as engine calls.
#include "gfxdriver/draw_pieces.h"
#include "platform/entry_guard.h"

namespace api = korvi::api;

namespace korvipdf {

namespace {

// The mixes a printer can honour: leave-alone draws nothing, and black, white
// and the inverse of the pen draw in that colour. The others combine with
// what is already on the page, which a PDF cannot read back: they draw as the
// pen itself.
constexpr ULONG kR2Black = 1, kR2NotCopyPen = 4, kR2White = 16;

// The foreground half leaves the destination unchanged.
bool drawsNothing(MIX mix) { return (mix & 0xFF) == (kMixLeaveAlone & 0xFF); }

// The brush as the mix's foreground draws it; a solid brush of another colour
// is made in `scratch`.
BRUSHOBJ* mixed(BRUSHOBJ* brush, MIX mix, BRUSHOBJ& scratch) {
    if (!brush || brush->iSolidColor == kNoSolidColor) return brush;
    ULONG colour;
    switch (mix & 0xFF) {
        case kR2Black: colour = 0; break;
        case kR2White: colour = 0xFFFFFF; break;
        case kR2NotCopyPen: colour = ~brush->iSolidColor & 0xFFFFFF; break;
        default: return brush;
    }
    scratch = *brush;
    scratch.iSolidColor = colour;
    return &scratch;
}

// The path filled with the brush's colour or pattern.
bool fillPath(DriverDevice& device, PATHOBJ* path, BRUSHOBJ* brush, POINTL* brushOrigin, FLONG fillMode) {
    if (emitPath(device, path) && paintWithBrush(device, brush, fillMode, true, brushOrigin)) return true;
    api::endPathUnpainted(device.engine);  // end what was written without painting
    return false;
}

BOOL strokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, LINEATTRS* pla, MIX mix) {
    DriverDevice* device = deviceOf(pso);
    if (!device || !device->engine) return FALSE;
    if (drawsNothing(mix)) return TRUE;
    BRUSHOBJ scratch;
    pbo = mixed(pbo, mix, scratch);
    device->block.open(device->engine, BlockKind::StrokePath);
    writeLineStyle(*device, pla, pxo);
    setStrokeColour(*device, pbo);
    const RECTL bounds = pathDrawBounds(ppo);
    emitClip(*device, pco, &bounds);
    const bool written = emitPath(*device, ppo);
    if (written)
        api::strokePath(device->engine);
    else
        api::endPathUnpainted(device->engine);
    device->block.close(device->engine);
    return written ? TRUE : FALSE;
}

BOOL fillPathEntry(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* origin, MIX mix,
                   FLONG fillMode) {
    DriverDevice* device = deviceOf(pso);
    if (!device || !device->engine) return FALSE;
    if (device->xorClipMode) {
        // The path becomes the clip of the image that follows.
        const bool written = emitPath(*device, ppo);
        api::clipToPath(device->engine, 0);
        return written ? TRUE : FALSE;
    }
    if (drawsNothing(mix)) return TRUE;
    BRUSHOBJ scratch;
    pbo = mixed(pbo, mix, scratch);
    const bool reuse = device->block.reuses(BlockKind::FillPath, pco);
    if (!reuse) {
        device->block.open(device->engine, BlockKind::FillPath, pco);
        const RECTL bounds = pathDrawBounds(ppo);
        emitClip(*device, pco, &bounds);
    }
    const bool filled = fillPath(*device, ppo, pbo, origin, fillMode);
    if (!reuse) device->block.close(device->engine);
    return filled ? TRUE : FALSE;
}

BOOL strokeAndFill(SURFOBJ* pso, PATHOBJ* ppo, XFORMOBJ* pxo, BRUSHOBJ* stroke, LINEATTRS* pla, BRUSHOBJ* fill,
                   POINTL* origin, MIX mixFill, FLONG fillMode) {
    DriverDevice* device = deviceOf(pso);
    if (!device || !device->engine) return FALSE;
    if (drawsNothing(mixFill)) return TRUE;
    BRUSHOBJ strokeScratch, fillScratch;
    stroke = mixed(stroke, mixFill, strokeScratch);
    fill = mixed(fill, mixFill, fillScratch);
    device->block.open(device->engine, BlockKind::StrokeAndFill);
    writeLineStyle(*device, pla, pxo);
    setStrokeColour(*device, stroke);
    const bool written = emitPath(*device, ppo);
    if (written && paintWithBrush(*device, fill, fillMode, false, origin))
        api::fillAndStrokePath(device->engine, fillMode == FP_WINDINGMODE ? 2 : 1);
    else
        api::endPathUnpainted(device->engine);
    device->block.close(device->engine);
    return written ? TRUE : FALSE;
}

}  // namespace

}  // namespace korvipdf

// The entry points are C functions of the global namespace.
using namespace korvipdf;

extern "C" {

BOOL APIENTRY DrvStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL*,
                            LINEATTRS* plineattrs, MIX mix) {
    return velmo::guardEntry<BOOL>(FALSE, [&] { return strokePath(pso, ppo, pco, pxo, pbo, plineattrs, mix); });
}

BOOL APIENTRY DrvFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                          FLONG flOptions) {
    return velmo::guardEntry<BOOL>(FALSE,
                                   [&] { return fillPathEntry(pso, ppo, pco, pbo, pptlBrushOrg, mix, flOptions); });
}

BOOL APIENTRY DrvStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ*, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                                   LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                                   FLONG flOptions) {
    return velmo::guardEntry<BOOL>(FALSE, [&] {
        return strokeAndFill(pso, ppo, pxo, pboStroke, plineattrs, pboFill, pptlBrushOrg, mixFill, flOptions);
    });
}

}  // extern "C"
