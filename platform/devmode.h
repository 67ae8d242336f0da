// The public device mode of a printer (DEVMODEW) and its field and mode flags.
// On win32 they come from the toolchain's headers; on the host we declare the
// same names. The layout is fixed: applications and the spooler hand these
// 220 bytes to the drivers.
#pragma once

#include "platform/wintypes.h"

#include <cstddef>

#ifndef _WIN32
// Two 32-bit LONGs make 8 bytes, which with the two DWORDs after dmPosition fill the display arm
// of the union in DEVMODEW.
struct POINTL {
    LONG x;
    LONG y;
};

// No packing directive is needed, since each member already falls on its natural alignment. That
// depends on a two-byte WCHAR (32 of them end at offset 64) and on the order of the members.
struct DEVMODEW {
    WCHAR dmDeviceName[32];
    WORD dmSpecVersion;
    WORD dmDriverVersion;
    // dmSize counts the public part and dmDriverExtra the driver's private bytes behind it, so
    // private data begins dmSize bytes from the start.
    WORD dmSize;
    WORD dmDriverExtra;
    DWORD dmFields;
    // Both arms fill the same 16 bytes, offsets 76 to 91: eight SHORTs for a printer, or a POINTL
    // and two DWORDs for a display. Writing dmPosition.x therefore overwrites dmOrientation and
    // dmPaperSize.
    union {
        struct {
            SHORT dmOrientation;
            SHORT dmPaperSize;
            SHORT dmPaperLength;
            SHORT dmPaperWidth;
            SHORT dmScale;
            SHORT dmCopies;
            SHORT dmDefaultSource;
            SHORT dmPrintQuality;
        };
        struct {
            POINTL dmPosition;
            DWORD dmDisplayOrientation;
            DWORD dmDisplayFixedOutput;
        };
    };
    SHORT dmColor;
    SHORT dmDuplex;
    SHORT dmYResolution;
    SHORT dmTTOption;
    SHORT dmCollate;
    // The 64 bytes from offset 102 end at 166; dmLogPixels then fills the last two before 168, so
    // the DWORDs that follow need no padding.
    WCHAR dmFormName[32];
    WORD dmLogPixels;
    DWORD dmBitsPerPel;
    DWORD dmPelsWidth;
    DWORD dmPelsHeight;
    union {
        DWORD dmDisplayFlags;
        DWORD dmNup;
    };
    DWORD dmDisplayFrequency;
    DWORD dmICMMethod;
    DWORD dmICMIntent;
    DWORD dmMediaType;
    DWORD dmDitherType;
    DWORD dmReserved1;
    DWORD dmReserved2;
    DWORD dmPanningWidth;
    DWORD dmPanningHeight;
};
using PDEVMODEW = DEVMODEW*;
using LPDEVMODEW = DEVMODEW*;

// dmFields: which public fields a device mode carries.
constexpr DWORD DM_ORIENTATION = 0x1;
// Each flag is a single bit, so they combine with OR: orientation and copies together are 0x101.
constexpr DWORD DM_PAPERSIZE = 0x2;
constexpr DWORD DM_PAPERLENGTH = 0x4;
constexpr DWORD DM_PAPERWIDTH = 0x8;
constexpr DWORD DM_SCALE = 0x10;
constexpr DWORD DM_POSITION = 0x20;
constexpr DWORD DM_NUP = 0x40;
constexpr DWORD DM_COPIES = 0x100;
constexpr DWORD DM_DEFAULTSOURCE = 0x200;
constexpr DWORD DM_PRINTQUALITY = 0x400;
constexpr DWORD DM_COLOR = 0x800;
constexpr DWORD DM_DUPLEX = 0x1000;
constexpr DWORD DM_YRESOLUTION = 0x2000;
constexpr DWORD DM_TTOPTION = 0x4000;
constexpr DWORD DM_COLLATE = 0x8000;
constexpr DWORD DM_FORMNAME = 0x10000;
constexpr DWORD DM_LOGPIXELS = 0x20000;
constexpr DWORD DM_BITSPERPEL = 0x40000;
constexpr DWORD DM_PELSWIDTH = 0x80000;
constexpr DWORD DM_PELSHEIGHT = 0x100000;
constexpr DWORD DM_DISPLAYFLAGS = 0x200000;
constexpr DWORD DM_DISPLAYFREQUENCY = 0x400000;
constexpr DWORD DM_ICMMETHOD = 0x800000;
constexpr DWORD DM_ICMINTENT = 0x1000000;
constexpr DWORD DM_MEDIATYPE = 0x2000000;
constexpr DWORD DM_DITHERTYPE = 0x4000000;
constexpr DWORD DM_PANNINGWIDTH = 0x8000000;
constexpr DWORD DM_PANNINGHEIGHT = 0x10000000;

// The mode bits of the document-properties calls.
constexpr DWORD DM_UPDATE = 1;
// These values overlap the dmFields flags (DM_COPY equals DM_PAPERSIZE), so the two sets must not
// be mixed.
constexpr DWORD DM_COPY = 2;
constexpr DWORD DM_PROMPT = 4;
constexpr DWORD DM_MODIFY = 8;
constexpr DWORD DM_OUT_DEFAULT = DM_UPDATE;
constexpr DWORD DM_OUT_BUFFER = DM_COPY;
constexpr DWORD DM_IN_PROMPT = DM_PROMPT;
// In and out bits combine: DM_IN_BUFFER with DM_OUT_BUFFER is 10.
constexpr DWORD DM_IN_BUFFER = DM_MODIFY;

constexpr SHORT DMPAPER_USER = 256;
constexpr SHORT DMORIENT_PORTRAIT = 1;
constexpr SHORT DMORIENT_LANDSCAPE = 2;
#endif

// These checks stand outside the #ifndef, so they also hold the toolchain's own declaration to
// this layout on win32.
static_assert(sizeof(DEVMODEW) == 220, "DEVMODEW is 220 bytes on every target");
static_assert(offsetof(DEVMODEW, dmSpecVersion) == 64);
static_assert(offsetof(DEVMODEW, dmSize) == 68);
static_assert(offsetof(DEVMODEW, dmDriverExtra) == 70);
static_assert(offsetof(DEVMODEW, dmFields) == 72);
static_assert(offsetof(DEVMODEW, dmOrientation) == 76);
static_assert(offsetof(DEVMODEW, dmPosition) == 76);
static_assert(offsetof(DEVMODEW, dmPrintQuality) == 90);
static_assert(offsetof(DEVMODEW, dmColor) == 92);
static_assert(offsetof(DEVMODEW, dmCollate) == 100);
static_assert(offsetof(DEVMODEW, dmFormName) == 102);
static_assert(offsetof(DEVMODEW, dmLogPixels) == 166);
static_assert(offsetof(DEVMODEW, dmBitsPerPel) == 168);
static_assert(offsetof(DEVMODEW, dmDisplayFlags) == 180);
static_assert(offsetof(DEVMODEW, dmICMMethod) == 188);
// The last DWORD ends at 216 + 4 = 220, so there is no tail padding.
static_assert(offsetof(DEVMODEW, dmPanningHeight) == 216);
