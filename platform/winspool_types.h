// The Windows types and constants of the printer user-interface driver's
// entry points (device capabilities, device-mode conversion, document
// properties). On win32 most come from the toolchain's headers; the host
// declares the same names. The few the toolchain lacks are declared here for
// both targets.
#pragma once

#include "platform/devmode.h"
#include "platform/lasterror.h"
#include "platform/wintypes.h"

#include <cstddef>
#include <cstdint>

#ifdef _WIN32
#include <winspool.h>
#include <winddiui.h>
#else
struct HWND__;
using HWND = HWND__*;

struct POINT {
    LONG x;
    LONG y;
};

// Device capabilities asked of DrvDeviceCapabilities.
constexpr WORD DC_FIELDS = 1;
constexpr WORD DC_PAPERS = 2;
constexpr WORD DC_PAPERSIZE = 3;
constexpr WORD DC_MINEXTENT = 4;
constexpr WORD DC_MAXEXTENT = 5;
constexpr WORD DC_BINS = 6;
constexpr WORD DC_DUPLEX = 7;
constexpr WORD DC_SIZE = 8;
constexpr WORD DC_EXTRA = 9;
constexpr WORD DC_VERSION = 10;
constexpr WORD DC_DRIVER = 11;
constexpr WORD DC_BINNAMES = 12;
constexpr WORD DC_ENUMRESOLUTIONS = 13;
constexpr WORD DC_FILEDEPENDENCIES = 14;
constexpr WORD DC_TRUETYPE = 15;
constexpr WORD DC_PAPERNAMES = 16;
constexpr WORD DC_ORIENTATION = 17;
constexpr WORD DC_COPIES = 18;
constexpr WORD DC_COLORDEVICE = 32;

constexpr DWORD DCTT_BITMAP = 1;
constexpr DWORD DCTT_DOWNLOAD = 2;
constexpr DWORD DCTT_SUBDEV = 4;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

// The property-sheet host's call-back and the record it passes to the driver.
using PFNCOMPROPSHEET = LONG_PTR (*)(HANDLE hComPropSheet, UINT function, LPARAM lParam1, LPARAM lParam2);
struct PROPSHEETUI_INFO {
    WORD cbSize;
    WORD Version;
    WORD Flags;
    WORD Reason;
    HANDLE hComPropSheet;
    PFNCOMPROPSHEET pfnComPropSheet;
    LPARAM lParamInit;
    ULONG_PTR UserData;
    ULONG_PTR Result;
};
using PPROPSHEETUI_INFO = PROPSHEETUI_INFO*;
#endif

// Neither target's headers declare these.
struct DOCUMENTPROPERTYHEADER {
    WORD cbSize;
    WORD Reserved;
    HANDLE hPrinter;
    LPWSTR pszPrinterName;
    PDEVMODEW pdmIn;
    PDEVMODEW pdmOut;
    DWORD cbOut;
    DWORD fMode;
};
using PDOCUMENTPROPERTYHEADER = DOCUMENTPROPERTYHEADER*;

// What the printer's own property sheet (DrvDevicePropertySheets) is handed.
struct DEVICEPROPERTYHEADER {
    WORD cbSize;
    WORD Flags;
    HANDLE hPrinter;
    LPWSTR pszPrinterName;
};
using PDEVICEPROPERTYHEADER = DEVICEPROPERTYHEADER*;

// DrvUpgradePrinter at level 1.
struct DRIVER_UPGRADE_INFO_1 {
    LPWSTR pPrinterName;
    LPWSTR pOldDriverDirectory;
};

struct DEVQUERYPRINT_INFO {
    WORD cbSize;
    WORD Level;
    HANDLE hPrinter;
    DEVMODEW* pDevMode;
    LPWSTR pszErrorStr;
    DWORD cchErrorStr;
    DWORD cchNeeded;
};
using PDEVQUERYPRINT_INFO = DEVQUERYPRINT_INFO*;

// DrvConvertDevMode modes.
constexpr DWORD CDM_CONVERT = 0x01;
constexpr DWORD CDM_CONVERT351 = 0x02;
constexpr DWORD CDM_DRIVER_DEFAULT = 0x04;

static_assert(sizeof(POINT) == 8);
// These records hold pointers: their whole sizes are those of the 32-bit target.
#if defined(_WIN32) && !defined(_WIN64)
static_assert(sizeof(DOCUMENTPROPERTYHEADER) == 28);
static_assert(sizeof(DEVQUERYPRINT_INFO) == 24);
static_assert(sizeof(PROPSHEETUI_INFO) == 28);
static_assert(sizeof(DEVICEPROPERTYHEADER) == 12);
static_assert(sizeof(DRIVER_UPGRADE_INFO_1) == 8);
#endif
