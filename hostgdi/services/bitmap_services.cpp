// The engine's own block transfer and erase, for the operations a driver
// hands back. They draw into engine bitmaps of 24 and 32 bits; a device
// surface belongs to its driver, so they refuse it as the engine does when
// it cannot read the device's bits back.
#include "hostgdi/services/engine_objects.h"
#include "platform/lasterror.h"

#include <algorithm>
#include <cstdint>

namespace {

bool writable(SURFOBJ* pso) {
    return pso && pso->iType == STYPE_BITMAP && pso->pvScan0 &&
           (pso->iBitmapFormat == BMF_24BPP || pso->iBitmapFormat == BMF_32BPP);
}

unsigned char* pixelAt(SURFOBJ* pso, LONG x, LONG y) {
    const int bytes = pso->iBitmapFormat == BMF_24BPP ? 3 : 4;
    return static_cast<unsigned char*>(pso->pvScan0) + static_cast<std::ptrdiff_t>(y) * pso->lDelta +
           static_cast<std::ptrdiff_t>(x) * bytes;
}

// Pixels of these surfaces hold blue, green, red in their first three bytes.
std::uint32_t readColour(SURFOBJ* pso, LONG x, LONG y) {
    const unsigned char* p = pixelAt(pso, x, y);
    return p[2] | p[1] << 8 | std::uint32_t(p[0]) << 16;
}

void writeColour(SURFOBJ* pso, LONG x, LONG y, std::uint32_t c) {
    unsigned char* p = pixelAt(pso, x, y);
    p[0] = (c >> 16) & 0xFF, p[1] = (c >> 8) & 0xFF, p[2] = c & 0xFF;
}

// The raster operation's result, bit by bit: bit (P·4 + S·2 + D) of the code.
std::uint32_t rop3(std::uint8_t code, std::uint32_t p, std::uint32_t s, std::uint32_t d) {
    std::uint32_t out = 0;
    for (int i = 0; i < 8; ++i)
        if (code & (1u << i)) out |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    return out & 0xFFFFFF;
}

// The target rectangle inside the surface and the clip's bounds.
RECTL visible(SURFOBJ* pso, CLIPOBJ* pco, const RECTL& r) {
    RECTL v{std::max<LONG>(r.left, 0), std::max<LONG>(r.top, 0), std::min(r.right, pso->sizlBitmap.cx),
            std::min(r.bottom, pso->sizlBitmap.cy)};
    if (pco && pco->iDComplexity != DC_TRIVIAL) {
        v.left = std::max(v.left, pco->rclBounds.left), v.top = std::max(v.top, pco->rclBounds.top);
        v.right = std::min(v.right, pco->rclBounds.right), v.bottom = std::min(v.bottom, pco->rclBounds.bottom);
    }
    return v;
}

}  // namespace

extern "C" {

BOOL EngEraseSurface(SURFOBJ* pso, RECTL* prcl, ULONG iColor) {
    if (!writable(pso) || !prcl) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const RECTL v = visible(pso, nullptr, *prcl);
    for (LONG y = v.top; y < v.bottom; ++y)
        for (LONG x = v.left; x < v.right; ++x) writeColour(pso, x, y, iColor & 0xFFFFFF);
    return TRUE;
}

BOOL EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
               POINTL* pptlSrc, POINTL*, BRUSHOBJ* pbo, POINTL*, ROP4 rop4) {
    const std::uint8_t code = rop4 & 0xFF;
    const bool usesSource = ((code >> 2) ^ code) & 0x33, usesPattern = ((code >> 4) ^ code) & 0x0F;
    // Complex clips, masks and brushes that are not solid are beyond this
    // stand-in; so is every device surface.
    if (!writable(psoTrg) || !prclTrg || psoMask || (pco && pco->iDComplexity == DC_COMPLEX) ||
        (usesPattern && (!pbo || pbo->iSolidColor == 0xFFFFFFFF)) ||
        (usesSource && (!psoSrc || !psoSrc->pvScan0 || !pptlSrc || psoSrc->iType != STYPE_BITMAP ||
                        (psoSrc->iBitmapFormat != BMF_24BPP && psoSrc->iBitmapFormat != BMF_32BPP)))) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    const RECTL v = visible(psoTrg, pco, *prclTrg);
    const std::uint32_t pattern = usesPattern ? pbo->iSolidColor & 0xFFFFFF : 0;
    for (LONG y = v.top; y < v.bottom; ++y)
        for (LONG x = v.left; x < v.right; ++x) {
            std::uint32_t s = 0;
            if (usesSource) {
                const LONG sx = pptlSrc->x + x - prclTrg->left, sy = pptlSrc->y + y - prclTrg->top;
                if (sx < 0 || sy < 0 || sx >= psoSrc->sizlBitmap.cx || sy >= psoSrc->sizlBitmap.cy) continue;
                s = readColour(psoSrc, sx, sy);
                if (pxlo) s = XLATEOBJ_iXlate(pxlo, s);
            }
            writeColour(psoTrg, x, y, rop3(code, pattern, s, readColour(psoTrg, x, y)));
        }
    return TRUE;
}

}  // extern "C"
