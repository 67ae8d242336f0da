// The printer device-driver interface (DDI) between the graphics engine and
// our graphics driver. On win32 it is the toolchain's <winddi.h> with gdi32's
// engine services; on the host our own declarations of the same names, whose
// services hostgdi provides.
#pragma once

#include "platform/devmode.h"
#include "platform/wintypes.h"

#ifdef _WIN32
#include <winddi.h>
#else
#include "platform/ddi_host.h"
#endif

#include <cstddef>

// The records cross the interface by layout. Pointer members differ in width
// between the 32-bit target and a 64-bit host, so the offsets are checked up
// to the first pointer, and whole sizes on the 32-bit target.
static_assert(sizeof(LOGFONTW) == 92);
static_assert(sizeof(COLORINFO) == 120);
static_assert(offsetof(GDIINFO, ulLogPixelsX) == 40);
static_assert(offsetof(GDIINFO, flTextCaps) == 48);
static_assert(offsetof(GDIINFO, ptlPhysOffset) == 88);
static_assert(offsetof(GDIINFO, szlPhysSize) == 96);
static_assert(offsetof(GDIINFO, ciDevice) == 108);
static_assert(offsetof(GDIINFO, ulDevicePelsDPI) == 228);
static_assert(offsetof(GDIINFO, flHTFlags) == 244);
static_assert(offsetof(GDIINFO, pHTPatA) == 280);
static_assert(offsetof(DEVINFO, cFonts) == 280);
static_assert(offsetof(DEVINFO, cxDither) == 288);
static_assert(offsetof(SURFOBJ, dhsurf) == 0);
#if defined(_WIN32) && !defined(_WIN64)
static_assert(sizeof(GDIINFO) == 304);
static_assert(sizeof(DEVINFO) == 300);
static_assert(offsetof(DEVINFO, hpalDefault) == 292);
static_assert(sizeof(SURFOBJ) == 52);
static_assert(sizeof(DRVENABLEDATA) == 12);
#endif
