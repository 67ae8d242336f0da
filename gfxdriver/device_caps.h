// The capability records the driver returns to the graphics engine from
// DrvEnablePDEV.
#pragma once

#include "gfxdriver/page_geometry.h"
#include "platform/ddi.h"

namespace korvipdf {

GDIINFO makeGdiInfo(const PageGeometry& g);
DEVINFO makeDevInfo(HPALETTE palette);

// The drawing calls the driver takes over from the engine on its surface.
constexpr FLONG kSurfaceHooks = HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT | HOOK_STROKEPATH | HOOK_FILLPATH |
                                HOOK_STROKEANDFILLPATH | HOOK_COPYBITS;
static_assert(kSurfaceHooks == 0x4EB);

}  // namespace korvipdf
