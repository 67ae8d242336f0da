/*
 * Turns a page geometry into the GDIINFO record and a palette handle into the DEVINFO record.
 * Sizes, resolutions and offsets are derived from the geometry, while colour data and feature
 * flags are constants. Both records start zeroed, so a field not set here reads as zero. The
 * 24-bit depth given here has to agree with the format DrvEnableSurface creates its surface in.
 */
#include "gfxdriver/device_caps.h"

namespace korvipdf {

namespace {

// Text capabilities: character and stroke precision, any rotation, independent
// x and y scaling, doubled, integer and continuous scaling, underline, strike-out.
constexpr ULONG kTextCaps = 0x19F7;

constexpr FLONG kGraphicsCaps = GCAPS_BEZIERS | GCAPS_GEOMETRICWIDE | GCAPS_ALTERNATEFILL | GCAPS_WINDINGFILL |
                                GCAPS_HALFTONE | GCAPS_OPAQUERECT | GCAPS_DONTJOURNAL;
// Pins the combined value, so a change to the flags fails to compile until this number is changed
// too.
static_assert(kGraphicsCaps == 0x211F);
// Sources of JPEG and PNG data are drawn as pictures (picture_support.h).
constexpr FLONG kGraphicsCaps2 = GCAPS2_JPEGSRC | GCAPS2_PNGSRC;
static_assert(kGraphicsCaps2 == 0x9);

// LDECI4 values carry four implied decimals: 6380 means 0.6380.
CIECHROMA chroma(LDECI4 x, LDECI4 y, LDECI4 luminance) { return CIECHROMA{x, y, luminance}; }

COLORINFO deviceColors() {
    COLORINFO c{};
    c.Red = chroma(6380, 3350, 0);
    c.Green = chroma(2345, 6075, 0);
    c.Blue = chroma(1410, 932, 0);
    c.Cyan = chroma(2000, 2450, 0);
    c.Magenta = chroma(5210, 2100, 0);
    c.Yellow = chroma(4750, 5100, 0);
    c.AlignmentWhite = chroma(3127, 3290, 0);
    // Same scale: 12500 is a gamma of 1.25.
    c.RedGamma = c.GreenGamma = c.BlueGamma = 12500;
    c.MagentaInCyanDye = 585;
    c.YellowInCyanDye = 120;
    c.CyanInMagentaDye = 0;
    c.YellowInMagentaDye = 0;
    c.CyanInYellowDye = 0;
    c.MagentaInYellowDye = 10000;
    return c;
}

}  // namespace

GDIINFO makeGdiInfo(const PageGeometry& g) {
    const int r = g.resolution;
    const int s = g.scale;
    GDIINFO info{};
    info.ulVersion = 0x400;
    info.ulTechnology = DT_RASPRINTER;
    // Negative sizes tell the engine they are micrometres.
    info.ulHorzSize = static_cast<ULONG>((2 * g.margin - g.width) * 10000 / s);
    info.ulVertSize = static_cast<ULONG>((2 * g.margin - g.height) * 10000 / s);
    info.ulHorzRes = static_cast<ULONG>(g.printableWidthDots());
    info.ulVertRes = static_cast<ULONG>(g.printableHeightDots());
    info.cBitsPixel = 24;
    info.cPlanes = 1;
    info.ulNumColors = 8;
    info.flRaster = 0;
    // The scale is a percentage: 600 at scale 50 reports 300 dots per inch.
    info.ulLogPixelsX = info.ulLogPixelsY = static_cast<ULONG>(r * s / 100);
    info.flTextCaps = kTextCaps;
    info.ulAspectX = info.ulAspectY = static_cast<ULONG>(r);
    // The diagonal of the aspect, the square root of 2 in integers: 600 gives 848.
    info.ulAspectXY = static_cast<ULONG>(r * 1414 / 1000);
    info.xStyleStep = info.yStyleStep = 1;
    info.denStyleStep = r / 25;
    const LONG offset = g.dots(g.margin);
    info.ptlPhysOffset = POINTL{offset, offset};
    // The whole sheet including margins, unlike ulHorzRes and ulVertRes, which cover the printable
    // part.
    info.szlPhysSize = SIZEL{g.dots(g.width), g.dots(g.height)};
    info.ulNumPalReg = 0;
    info.ciDevice = deviceColors();
    info.ulDevicePelsDPI = 0;
    info.ulPrimaryOrder = 0;
    info.ulHTPatternSize = 5;
    info.ulHTOutputFormat = 2;
    info.flHTFlags = 2;
    return info;
}

DEVINFO makeDevInfo(HPALETTE palette) {
    DEVINFO info{};
    info.flGraphicsCaps = kGraphicsCaps;
    info.cFonts = 0;
    info.iDitherFormat = BMF_24BPP;
    info.cxDither = info.cyDither = 0;
    // Only lent to the engine: the device keeps the handle and deletes it in destroyDevice.
    info.hpalDefault = palette;
    info.flGraphicsCaps2 = kGraphicsCaps2;
    return info;
}

}  // namespace korvipdf
