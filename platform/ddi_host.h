// Host declarations of the printer device-driver interface (DDI): the records,
// handles and constants the graphics driver and hostgdi exchange, the entry
// points a driver implements and the graphics-engine services it calls.
// Written from what our driver needs, with the Windows names; include
// platform/ddi.h, which picks this file or the toolchain's <winddi.h>.
#pragma once

#ifdef _WIN32
#error "platform/ddi_host.h is the host half of platform/ddi.h"
#endif

#include "platform/devmode.h"
#include "platform/lasterror.h"
#include "platform/wintypes.h"

#include <cstdint>

#define APIENTRY

// hostgdi_services is the graphics engine on the host: it exports these
// services the way gdi32.dll exports them on Windows.
#if defined(HOSTGDI_SERVICES_BUILD)
#define HOSTGDI_SERVICE extern "C" __attribute__((visibility("default")))
#else
#define HOSTGDI_SERVICE extern "C"
#endif

using FLONG = ULONG;
using LDECI4 = LONG;
using ROP4 = ULONG;
using MIX = ULONG;

// Engine handles: opaque to the driver, distinct types so they cannot be mixed.
struct HSURF__;
struct DHSURF__;
struct DHPDEV__;
struct HDEV__;
struct HPALETTE__;
struct HBITMAP__;
using HSURF = HSURF__*;
using DHSURF = DHSURF__*;
using DHPDEV = DHPDEV__*;
using HDEV = HDEV__*;
using HPALETTE = HPALETTE__*;
using HBITMAP = HBITMAP__*;

struct SIZEL {
    LONG cx;
    LONG cy;
};

struct RECTL {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

// Drawing objects of the graphics engine. Those the path and brush entries
// read are spelled out; the others come with the entries that read them.
struct COLORADJUSTMENT;

// 28.4 fixed point: device units times 16.
using FIX = LONG;
// A real number as the interface carries it (a plain float in user mode).
using FLOATL = float;

struct POINTFIX {
    FIX x;
    FIX y;
};

struct RECTFX {
    FIX xLeft;
    FIX yTop;
    FIX xRight;
    FIX yBottom;
};

struct PATHOBJ {
    FLONG fl;
    ULONG cCurves;
};

// One record of a path's enumeration: points of one kind within one subpath.
struct PATHDATA {
    FLONG flags;
    ULONG count;
    POINTFIX* pptfx;
};

struct CLIPOBJ {
    ULONG iUniq;
    RECTL rclBounds;
    BYTE iDComplexity;
    BYTE iFComplexity;
    BYTE iMode;
    BYTE fjOptions;
};

struct BRUSHOBJ {
    ULONG iSolidColor;  // 0xFFFFFFFF when the brush must be realized
    PVOID pvRbrush;
    FLONG flColorType;
};

struct XFORMOBJ {
    ULONG ulReserved;
};

struct XFORML {
    FLOATL eM11;
    FLOATL eM12;
    FLOATL eM21;
    FLOATL eM22;
    FLOATL eDx;
    FLOATL eDy;
};

struct XLATEOBJ {
    ULONG iUniq;
    FLONG flXlate;
    USHORT iSrcType;
    USHORT iDstType;
    ULONG cEntries;
    ULONG* pulXlate;
};

union FLOAT_LONG {
    FLOATL e;
    LONG l;
};

struct LINEATTRS {
    FLONG fl;
    ULONG iJoin;
    ULONG iEndCap;
    FLOAT_LONG elWidth;
    FLOATL eMiterLimit;
    ULONG cstyle;
    FLOAT_LONG* pstyle;
    FLOAT_LONG elStyleState;
};

// PATHOBJ.fl
constexpr FLONG PO_BEZIERS = 0x1;
constexpr FLONG PO_ELLIPSE = 0x2;
// PATHDATA.flags
constexpr FLONG PD_BEGINSUBPATH = 0x1;
constexpr FLONG PD_ENDSUBPATH = 0x2;
constexpr FLONG PD_RESETSTYLE = 0x4;
constexpr FLONG PD_CLOSEFIGURE = 0x8;
constexpr FLONG PD_BEZIERS = 0x10;
// CLIPOBJ.iDComplexity
constexpr BYTE DC_TRIVIAL = 0;
constexpr BYTE DC_RECT = 1;
constexpr BYTE DC_COMPLEX = 3;
// CLIPOBJ.iFComplexity
constexpr BYTE FC_RECT = 1;
constexpr BYTE FC_COMPLEX = 3;
// LINEATTRS.fl
constexpr FLONG LA_GEOMETRIC = 0x1;
constexpr FLONG LA_ALTERNATE = 0x2;
constexpr FLONG LA_STARTGAP = 0x4;
constexpr FLONG LA_STYLED = 0x8;
// LINEATTRS.iJoin, iEndCap
constexpr ULONG JOIN_ROUND = 0;
constexpr ULONG JOIN_BEVEL = 1;
constexpr ULONG JOIN_MITER = 2;
constexpr ULONG ENDCAP_ROUND = 0;
constexpr ULONG ENDCAP_SQUARE = 1;
constexpr ULONG ENDCAP_BUTT = 2;
// XFORMOBJ_iGetXform results
constexpr ULONG GX_IDENTITY = 0;
constexpr ULONG GX_OFFSET = 1;
constexpr ULONG GX_SCALE = 2;
constexpr ULONG GX_GENERAL = 3;
// XLATEOBJ.flXlate
constexpr FLONG XO_TRIVIAL = 0x1;
constexpr FLONG XO_TABLE = 0x2;
// Fill options of DrvFillPath
constexpr FLONG FP_ALTERNATEMODE = 1;
constexpr FLONG FP_WINDINGMODE = 2;
// Hatch styles below this one; patterns from it on.
constexpr ULONG HS_DDI_MAX = 6;
constexpr ULONG DDI_ERROR = 0xFFFFFFFF;

// Text: the font object (a realized font), its metrics, and the string
// object with its glyph positions in device units.
using HGLYPH = ULONG;
using FWORD = SHORT;
using PTRDIFF = LONG_PTR;

struct FONTOBJ {
    ULONG iUniq;
    ULONG iFace;  // face in the file: 1 and 2 the first font of a collection, 3 and 4 the second...
    ULONG cxMax;
    FLONG flFontType;
    ULONG_PTR iTTUniq;
    ULONG_PTR iFile;
    SIZEL sizLogResPpi;
    ULONG ulStyleSize;
    PVOID pvConsumer;
    PVOID pvProducer;
};

// The leading fields of the font's metrics, in the Windows order; the names
// are offsets from the start of the record to NUL-terminated UTF-16 text.
struct IFIMETRICS {
    ULONG cjThis;
    ULONG cjIfiExtra;
    PTRDIFF dpwszFamilyName;
    PTRDIFF dpwszStyleName;
    PTRDIFF dpwszFaceName;
    PTRDIFF dpwszUniqueName;
    PTRDIFF dpFontSim;
    LONG lEmbedId;
    LONG lItalicAngle;
    LONG lCharBias;
    PTRDIFF dpCharSets;
    BYTE jWinCharSet;
    BYTE jWinPitchAndFamily;
    USHORT usWinWeight;
    ULONG flInfo;
    USHORT fsSelection;
    USHORT fsType;
    FWORD fwdUnitsPerEm;
    FWORD fwdLowestPPEm;
    FWORD fwdWinAscender;
    FWORD fwdWinDescender;
    FWORD fwdMacAscender;
    FWORD fwdMacDescender;
    FWORD fwdMacLineGap;
    FWORD fwdTypoAscender;
    FWORD fwdTypoDescender;
    FWORD fwdTypoLineGap;
    FWORD fwdAveCharWidth;
    FWORD fwdMaxCharInc;
};

struct GLYPHPOS {
    HGLYPH hg;
    void* pgdf;
    POINTL ptl;
};

struct STROBJ {
    ULONG cGlyphs;
    FLONG flAccel;
    ULONG ulCharInc;
    RECTL rclBkGround;
    GLYPHPOS* pgp;  // null: the positions come by STROBJ_bEnum
    LPWSTR pwszOrg;
};

// A glyph of FONTOBJ_cGetGlyphs: with FO_PATHOBJ its outline, in device
// space (28.4) relative to the glyph's origin. The fields after hg are not read.
struct GLYPHBITS;
union GLYPHDEF {
    GLYPHBITS* pgb;
    PATHOBJ* ppo;
};
struct GLYPHDATA {
    GLYPHDEF gdf;
    HGLYPH hg;
};
constexpr ULONG FO_HGLYPHS = 0;
constexpr ULONG FO_PATHOBJ = 2;

// FONTOBJ.flFontType
constexpr FLONG FO_TYPE_TRUETYPE = 0x4;
constexpr FLONG FO_SIM_BOLD = 0x2000;
constexpr FLONG FO_SIM_ITALIC = 0x4000;
// IFIMETRICS.fsSelection, flInfo
constexpr USHORT FM_SEL_ITALIC = 0x1;
constexpr USHORT FM_SEL_BOLD = 0x20;
constexpr ULONG FM_INFO_OPTICALLY_FIXED_PITCH = 0x00400000;
constexpr ULONG FM_INFO_DBCS_FIXED_PITCH = 0x10000000;
// STROBJ.flAccel
constexpr FLONG SO_GLYPHINDEX_TEXTOUT = 0x100;

struct LOGFONTW {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    WCHAR lfFaceName[32];
};

struct CIECHROMA {
    LDECI4 x;
    LDECI4 y;
    LDECI4 Y;
};

struct COLORINFO {
    CIECHROMA Red;
    CIECHROMA Green;
    CIECHROMA Blue;
    CIECHROMA Cyan;
    CIECHROMA Magenta;
    CIECHROMA Yellow;
    CIECHROMA AlignmentWhite;
    LDECI4 RedGamma;
    LDECI4 GreenGamma;
    LDECI4 BlueGamma;
    LDECI4 MagentaInCyanDye;
    LDECI4 YellowInCyanDye;
    LDECI4 CyanInMagentaDye;
    LDECI4 YellowInMagentaDye;
    LDECI4 CyanInYellowDye;
    LDECI4 MagentaInYellowDye;
};

// Device capabilities returned by DrvEnablePDEV.
struct GDIINFO {
    ULONG ulVersion;
    ULONG ulTechnology;
    ULONG ulHorzSize;
    ULONG ulVertSize;
    ULONG ulHorzRes;
    ULONG ulVertRes;
    ULONG cBitsPixel;
    ULONG cPlanes;
    ULONG ulNumColors;
    ULONG flRaster;
    ULONG ulLogPixelsX;
    ULONG ulLogPixelsY;
    ULONG flTextCaps;
    ULONG ulDACRed;
    ULONG ulDACGreen;
    ULONG ulDACBlue;
    ULONG ulAspectX;
    ULONG ulAspectY;
    ULONG ulAspectXY;
    LONG xStyleStep;
    LONG yStyleStep;
    LONG denStyleStep;
    POINTL ptlPhysOffset;
    SIZEL szlPhysSize;
    ULONG ulNumPalReg;
    COLORINFO ciDevice;
    ULONG ulDevicePelsDPI;
    ULONG ulPrimaryOrder;
    ULONG ulHTPatternSize;
    ULONG ulHTOutputFormat;
    ULONG flHTFlags;
    ULONG ulVRefresh;
    ULONG ulBltAlignment;
    ULONG ulPanningHorzRes;
    ULONG ulPanningVertRes;
    ULONG xPanningAlignment;
    ULONG yPanningAlignment;
    ULONG cxHTPat;
    ULONG cyHTPat;
    BYTE* pHTPatA;
    BYTE* pHTPatB;
    BYTE* pHTPatC;
    ULONG flShadeBlend;
    ULONG ulPhysicalPixelCharacteristics;
    ULONG ulPhysicalPixelGamma;
};

struct DEVINFO {
    FLONG flGraphicsCaps;
    LOGFONTW lfDefaultFont;
    LOGFONTW lfAnsiVarFont;
    LOGFONTW lfAnsiFixFont;
    ULONG cFonts;
    ULONG iDitherFormat;
    USHORT cxDither;
    USHORT cyDither;
    HPALETTE hpalDefault;
    FLONG flGraphicsCaps2;
};

// The engine's view of a drawing surface.
struct SURFOBJ {
    DHSURF dhsurf;
    HSURF hsurf;
    DHPDEV dhpdev;
    HDEV hdev;
    SIZEL sizlBitmap;
    ULONG cjBits;
    PVOID pvBits;
    PVOID pvScan0;
    LONG lDelta;
    ULONG iUniq;
    ULONG iBitmapFormat;
    USHORT iType;
    USHORT fjBitmap;
};

using PFN = LONG_PTR (*)();

struct DRVFN {
    ULONG iFunc;
    PFN pfn;
};

struct DRVENABLEDATA {
    ULONG iDriverVersion;
    ULONG c;
    DRVFN* pdrvfn;
};

constexpr ULONG DDI_DRIVER_VERSION_NT4 = 0x20000;
constexpr ULONG DDI_DRIVER_VERSION_NT5 = 0x30000;
constexpr ULONG DDI_DRIVER_VERSION_NT5_01 = 0x30100;
constexpr DWORD DRVQUERY_USERMODE = 1;

// Function-table indexes of the entries this driver provides.
constexpr ULONG INDEX_DrvEnablePDEV = 0;
constexpr ULONG INDEX_DrvCompletePDEV = 1;
constexpr ULONG INDEX_DrvDisablePDEV = 2;
constexpr ULONG INDEX_DrvEnableSurface = 3;
constexpr ULONG INDEX_DrvDisableSurface = 4;
constexpr ULONG INDEX_DrvResetPDEV = 7;
constexpr ULONG INDEX_DrvRealizeBrush = 12;
constexpr ULONG INDEX_DrvStrokePath = 14;
constexpr ULONG INDEX_DrvFillPath = 15;
constexpr ULONG INDEX_DrvStrokeAndFillPath = 16;
constexpr ULONG INDEX_DrvBitBlt = 18;
constexpr ULONG INDEX_DrvCopyBits = 19;
constexpr ULONG INDEX_DrvStretchBlt = 20;
constexpr ULONG INDEX_DrvTextOut = 23;
constexpr ULONG INDEX_DrvEscape = 24;
constexpr ULONG INDEX_DrvDrawEscape = 25;
constexpr ULONG INDEX_DrvSendPage = 32;
constexpr ULONG INDEX_DrvStartPage = 33;
constexpr ULONG INDEX_DrvEndDoc = 34;
constexpr ULONG INDEX_DrvStartDoc = 35;
constexpr ULONG INDEX_DrvGetGlyphMode = 37;
constexpr ULONG INDEX_DrvQueryDeviceSupport = 76;

// DEVINFO.flGraphicsCaps
constexpr FLONG GCAPS_BEZIERS = 0x1;
constexpr FLONG GCAPS_GEOMETRICWIDE = 0x2;
constexpr FLONG GCAPS_ALTERNATEFILL = 0x4;
constexpr FLONG GCAPS_WINDINGFILL = 0x8;
constexpr FLONG GCAPS_HALFTONE = 0x10;
constexpr FLONG GCAPS_OPAQUERECT = 0x100;
constexpr FLONG GCAPS_DONTJOURNAL = 0x2000;
// DEVINFO.flGraphicsCaps2: sources of JPEG and PNG data the driver takes.
constexpr FLONG GCAPS2_JPEGSRC = 0x1;
constexpr FLONG GCAPS2_PNGSRC = 0x8;

// EngAssociateSurface: the drawing calls the driver takes over.
constexpr FLONG HOOK_BITBLT = 0x1;
constexpr FLONG HOOK_STRETCHBLT = 0x2;
constexpr FLONG HOOK_PLGBLT = 0x4;
constexpr FLONG HOOK_TEXTOUT = 0x8;
constexpr FLONG HOOK_PAINT = 0x10;
constexpr FLONG HOOK_STROKEPATH = 0x20;
constexpr FLONG HOOK_FILLPATH = 0x40;
constexpr FLONG HOOK_STROKEANDFILLPATH = 0x80;
constexpr FLONG HOOK_LINETO = 0x100;
constexpr FLONG HOOK_COPYBITS = 0x400;

// Bitmap formats.
constexpr ULONG BMF_1BPP = 1;
constexpr ULONG BMF_4BPP = 2;
constexpr ULONG BMF_8BPP = 3;
constexpr ULONG BMF_16BPP = 4;
constexpr ULONG BMF_24BPP = 5;
constexpr ULONG BMF_32BPP = 6;
// A source surface whose bits are a whole JPEG or PNG file (pvBits, cjBits).
constexpr ULONG BMF_JPEG = 9;
constexpr ULONG BMF_PNG = 10;

// SURFOBJ.iType
constexpr USHORT STYPE_BITMAP = 0;
constexpr USHORT STYPE_DEVICE = 1;

// EngCreatePalette modes.
constexpr ULONG PAL_INDEXED = 0x1;
constexpr ULONG PAL_BITFIELDS = 0x2;
constexpr ULONG PAL_RGB = 0x4;
constexpr ULONG PAL_BGR = 0x8;

constexpr ULONG DT_RASPRINTER = 2;
constexpr ULONG GDI_DRIVER_VERSION = 0x4000;
constexpr FLONG ED_ABORTDOC = 1;
constexpr ULONG FO_GLYPHBITS = 1;

// Standard escapes.
constexpr ULONG QUERYESCSUPPORT = 8;
constexpr ULONG ENCAPSULATED_POSTSCRIPT = 4116;
constexpr ULONG CHECKJPEGFORMAT = 4119;
constexpr ULONG CHECKPNGFORMAT = 4120;
// DrvQueryDeviceSupport's questions: whether the driver takes this data.
constexpr ULONG QDS_CHECKJPEGFORMAT = 0;
constexpr ULONG QDS_CHECKPNGFORMAT = 1;

// ---- Graphics-engine services --------------------------------------------

HOSTGDI_SERVICE HSURF EngCreateDeviceSurface(DHSURF dhsurf, SIZEL sizl, ULONG iFormatCompat);
HOSTGDI_SERVICE BOOL EngAssociateSurface(HSURF hsurf, HDEV hdev, FLONG flHooks);
HOSTGDI_SERVICE BOOL EngDeleteSurface(HSURF hsurf);
HOSTGDI_SERVICE SURFOBJ* EngLockSurface(HSURF hsurf);
HOSTGDI_SERVICE void EngUnlockSurface(SURFOBJ* pso);
HOSTGDI_SERVICE HPALETTE EngCreatePalette(ULONG iMode, ULONG cColors, ULONG* pulColors, FLONG flRed, FLONG flGreen,
                                          FLONG flBlue);
HOSTGDI_SERVICE BOOL EngDeletePalette(HPALETTE hpal);

// Paths, clips, brushes, transforms and colour translations.
HOSTGDI_SERVICE void PATHOBJ_vEnumStart(PATHOBJ* ppo);
HOSTGDI_SERVICE BOOL PATHOBJ_bEnum(PATHOBJ* ppo, PATHDATA* ppd);
HOSTGDI_SERVICE void PATHOBJ_vGetBounds(PATHOBJ* ppo, RECTFX* prectfx);
HOSTGDI_SERVICE PATHOBJ* CLIPOBJ_ppoGetPath(CLIPOBJ* pco);
HOSTGDI_SERVICE void EngDeletePath(PATHOBJ* ppo);
HOSTGDI_SERVICE PVOID BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* pbo, ULONG cj);
HOSTGDI_SERVICE PVOID BRUSHOBJ_pvGetRbrush(BRUSHOBJ* pbo);
HOSTGDI_SERVICE ULONG XFORMOBJ_iGetXform(XFORMOBJ* pxo, XFORML* pxform);
HOSTGDI_SERVICE ULONG XLATEOBJ_iXlate(XLATEOBJ* pxlo, ULONG iColor);
// Fonts and strings.
HOSTGDI_SERVICE PVOID FONTOBJ_pvTrueTypeFontFile(FONTOBJ* pfo, ULONG* pcjFile);
HOSTGDI_SERVICE IFIMETRICS* FONTOBJ_pifi(FONTOBJ* pfo);
HOSTGDI_SERVICE XFORMOBJ* FONTOBJ_pxoGetXform(FONTOBJ* pfo);
// One glyph's data in *ppvGlyph (a GLYPHDATA, valid until the next call for
// the font); 1, or 0 for a mode other than FO_PATHOBJ or a glyph without one.
HOSTGDI_SERVICE ULONG FONTOBJ_cGetGlyphs(FONTOBJ* pfo, ULONG iMode, ULONG cGlyph, HGLYPH* phg, PVOID* ppvGlyph);
HOSTGDI_SERVICE void STROBJ_vEnumStart(STROBJ* pstro);
HOSTGDI_SERVICE BOOL STROBJ_bEnum(STROBJ* pstro, ULONG* pc, GLYPHPOS** ppgpos);
HOSTGDI_SERVICE void EngUnicodeToMultiByteN(char* multiByte, ULONG maxBytes, ULONG* bytesWritten, WCHAR* unicode,
                                            ULONG unicodeBytes);

// Bitmaps: engine-managed surfaces over the caller's bits (BMF_TOPDOWN:
// first row at the lowest address), the engine's own block transfer for
// operations a driver hands back, and erasing a rectangle.
constexpr FLONG BMF_TOPDOWN = 0x1;
HOSTGDI_SERVICE HBITMAP EngCreateBitmap(SIZEL sizl, LONG lWidth, ULONG iFormat, FLONG fl, PVOID pvBits);
HOSTGDI_SERVICE BOOL EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                               RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
                               ROP4 rop4);
HOSTGDI_SERVICE BOOL EngEraseSurface(SURFOBJ* pso, RECTL* prcl, ULONG iColor);
// SetLastError and GetLastError (platform/lasterror.h) come from
// hostgdi_services too, as kernel32's do in the driver's process on Windows.

// ---- Entry points a printer graphics driver implements -------------------

extern "C" {
BOOL DrvEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded);
BOOL DrvQueryDriverInfo(DWORD dwMode, PVOID pBuffer, DWORD cbBuf, PDWORD pcbNeeded);
void DrvDisableDriver();

DHPDEV DrvEnablePDEV(DEVMODEW* pdm, LPWSTR pwszLogAddress, ULONG cPat, HSURF* phsurfPatterns, ULONG cjCaps,
                     ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev, LPWSTR pwszDeviceName,
                     HANDLE hDriver);
void DrvCompletePDEV(DHPDEV dhpdev, HDEV hdev);
BOOL DrvResetPDEV(DHPDEV dhpdevOld, DHPDEV dhpdevNew);
void DrvDisablePDEV(DHPDEV dhpdev);
HSURF DrvEnableSurface(DHPDEV dhpdev);
void DrvDisableSurface(DHPDEV dhpdev);

BOOL DrvStartDoc(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId);
BOOL DrvStartPage(SURFOBJ* pso);
BOOL DrvSendPage(SURFOBJ* pso);
BOOL DrvEndDoc(SURFOBJ* pso, FLONG fl);

ULONG DrvEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);
ULONG DrvDrawEscape(SURFOBJ* pso, ULONG iEsc, CLIPOBJ* pco, RECTL* prcl, ULONG cjIn, PVOID pvIn);
ULONG DrvGetGlyphMode(DHPDEV dhpdev, FONTOBJ* pfo);
BOOL DrvQueryDeviceSupport(SURFOBJ* pso, XLATEOBJ* pxlo, XFORMOBJ* pxo, ULONG iType, ULONG cjIn, PVOID pvIn,
                           ULONG cjOut, PVOID pvOut);

BOOL DrvBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
               POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4);
BOOL DrvStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                   COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                   ULONG iMode);
BOOL DrvCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                 POINTL* pptlSrc);
BOOL DrvTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix);
BOOL DrvStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                   LINEATTRS* plineattrs, MIX mix);
BOOL DrvFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                 FLONG flOptions);
BOOL DrvStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                          LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                          FLONG flOptions);
BOOL DrvRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask, XLATEOBJ* pxlo,
                     ULONG iHatch);
}
