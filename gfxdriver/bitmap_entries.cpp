// DrvCopyBits, DrvStretchBlt and DrvBitBlt: source bitmaps become images;
// raster operations are not evaluated (an operation that uses the source
// draws it unchanged), two of them switch the exclusive-or clip and the
// transparent colour of brush patterns, and pattern operations fill the
// target rectangle with the brush.
#include "gfxdriver/draw_image.h"
#include "gfxdriver/draw_pieces.h"
#include "platform/entry_guard.h"

#include <algorithm>

namespace api = korvi::api;

namespace korvipdf {

namespace {

enum class RopAction { DrawSource, ExclusiveOrSwitch, NothingPainted, TransparencySwitch, PatternFill, HandBack };

RopAction actionOf(ROP4 rop) {
    switch (rop & 0xFFFF) {
        case 0x1111: case 0x11AA: case 0x2222: case 0x22AA: case 0x3333: case 0x33AA: case 0x4444: case 0x44AA:
        case 0x66AA: case 0x7777: case 0x77AA: case 0x8888: case 0x88AA: case 0x9999: case 0x99AA: case 0xBBAA:
        case 0xBBBB: case 0xCCAA: case 0xCCCC: case 0xDDAA: case 0xDDDD: case 0xEEAA: case 0xEEEE:
            return RopAction::DrawSource;
        case 0x6666: return RopAction::ExclusiveOrSwitch;
        case 0x0000: case 0x00AA: case 0xAAAA: case 0xFFAA: case 0xFFFF: return RopAction::NothingPainted;
        case 0x5A5A: case 0x5AAA: return RopAction::TransparencySwitch;
        case 0xF0F0: case 0xA0A0: case 0xAAF0: case 0xF0AA: return RopAction::PatternFill;
        default: return RopAction::HandBack;
    }
}

LONG widthOf(const RECTL& r) { return r.right - r.left; }
LONG heightOf(const RECTL& r) { return r.bottom - r.top; }

BOOL copyBits(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* translation, RECTL* rect, POINTL* from,
              ROP4 rop = 0xCCCC) {
    if (!rect) return FALSE;
    if (!source || source->iType != STYPE_BITMAP) return target ? EngEraseSurface(target, rect, 0xFFFFFFFF) : FALSE;
    DriverDevice* device = deviceOf(target);
    if (!device || !device->engine || target->iType != STYPE_DEVICE) return FALSE;
    const POINTL origin = from ? *from : POINTL{0, 0};
    return drawImage(*device, clip, *source, origin, widthOf(*rect), heightOf(*rect), *rect, translation, rop)
               ? TRUE
               : FALSE;
}

// The brush fills the target rectangle; fills under one complex clip share
// their block and clip.
BOOL patternFill(DriverDevice& device, CLIPOBJ* clip, BRUSHOBJ* brush, const POINTL* brushOrigin, const RECTL& rect) {
    const bool reuse = device.block.reuses(BlockKind::PatternFill, clip);
    if (!reuse) {
        device.block.open(device.engine, BlockKind::PatternFill, clip);
        emitClip(device, clip, &rect);
    }
    const DeviceToPoints to(device);
    api::rectangle(device.engine, to.atDevice(rect.left), to.atDevice(rect.top), to.lengthAtDevice(widthOf(rect)),
                 to.lengthAtDevice(heightOf(rect)));
    if (!paintWithBrush(device, brush, FP_WINDINGMODE, true, brushOrigin)) {
        api::endPathUnpainted(device.engine);  // end the rectangle without painting
        device.block.close(device.engine);
        return FALSE;
    }
    if (!reuse) device.block.close(device.engine);
    return TRUE;
}

BOOL bitBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* translation, RECTL* rect,
            POINTL* from, POINTL* maskFrom, BRUSHOBJ* brush, POINTL* brushOrigin, ROP4 rop) {
    DriverDevice* device = deviceOf(target);
    if (!device || !device->engine || !rect) return FALSE;
    switch (actionOf(rop)) {
        case RopAction::DrawSource:
            return copyBits(target, source, clip, translation, rect, from, rop);
        case RopAction::ExclusiveOrSwitch:
            // The first transfer opens the block whose clip the filled path
            // between the two becomes; the second draws the source inside it.
            if (!device->xorClipMode) {
                device->xorClipMode = true;
                device->block.open(device->engine, BlockKind::BitmapTransfer);
                return TRUE;
            }
            {
                const BOOL drawn = copyBits(target, source, clip, translation, rect, from);
                device->block.close(device->engine);
                device->xorClipMode = false;
                return drawn;
            }
        case RopAction::NothingPainted:
            // Writing their clip outside a block would cut off the rest of
            // the page; nothing is painted, so nothing is written.
            return TRUE;
        case RopAction::TransparencySwitch:
            if (device->transparencyArmed) {
                api::disarmTransparentColour(device->engine);
                device->transparencyArmed = false;
            } else if (brush) {
                api::armTransparentColour(device->engine, brush->iSolidColor & 0xFFFFFF);
                device->transparentColour = brush->iSolidColor & 0xFFFFFF;
                device->transparencyArmed = true;
            }
            return TRUE;
        case RopAction::PatternFill:
            return patternFill(*device, clip, brush, brushOrigin, *rect);
        case RopAction::HandBack:
            break;
    }
    return EngBitBlt(target, source, mask, clip, translation, rect, from, maskFrom, brush, brushOrigin, rop);
}

BOOL stretchBlt(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* translation, RECTL* targetRect,
                RECTL* sourceRect) {
    DriverDevice* device = deviceOf(target);
    if (!device || !device->engine || !source || !targetRect || !sourceRect) return FALSE;
    // The placement scales (and mirrors, for a target given right to left).
    return drawImage(*device, clip, *source, POINTL{sourceRect->left, sourceRect->top}, widthOf(*sourceRect),
                     heightOf(*sourceRect), *targetRect, translation)
               ? TRUE
               : FALSE;
}

}  // namespace

}  // namespace korvipdf

// The entry points are C functions of the global namespace.
using namespace korvipdf;

extern "C" {

BOOL APIENTRY DrvCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                          POINTL* pptlSrc) {
    return velmo::guardEntry<BOOL>(FALSE, [&] { return copyBits(psoDest, psoSrc, pco, pxlo, prclDest, pptlSrc); });
}

BOOL APIENTRY DrvStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ*, CLIPOBJ* pco, XLATEOBJ* pxlo,
                            COLORADJUSTMENT*, POINTL*, RECTL* prclDest, RECTL* prclSrc, POINTL*, ULONG) {
    return velmo::guardEntry<BOOL>(FALSE,
                                   [&] { return stretchBlt(psoDest, psoSrc, pco, pxlo, prclDest, prclSrc); });
}

BOOL APIENTRY DrvBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                        RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
                        ROP4 rop4) {
    return velmo::guardEntry<BOOL>(FALSE, [&] {
        return bitBlt(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4);
    });
}

}  // extern "C"
