// The exported entry points of the printer user-interface driver: those that
// answer the spooler and GDI without showing a window (capabilities,
// device-mode conversion, document properties, printer events and upgrade)
// and the property sheets.
#pragma once

#include "platform/winspool_types.h"

extern "C" {

// The capability is the low 16 bits of the request; a null `output` asks for
// the count only. `printer`, `deviceName` and `devmode` are not used.
DWORD WINAPI DrvDeviceCapabilities(HANDLE printer, PWSTR deviceName, WORD capability, PVOID output,
                                   PDEVMODEW devmode);

BOOL WINAPI DrvConvertDevMode(LPWSTR printerName, PDEVMODEW in, PDEVMODEW out, PLONG sizeInOut, DWORD mode);

LONG WINAPI DrvDocumentProperties(HWND window, HANDLE printer, PWSTR deviceName, PDEVMODEW out, PDEVMODEW in,
                                  DWORD mode);

LONG WINAPI DrvAdvancedDocumentProperties(HWND window, HANDLE printer, PWSTR deviceName, PDEVMODEW out,
                                          PDEVMODEW in);

// Every job may print.
BOOL WINAPI DevQueryPrintEx(PDEVQUERYPRINT_INFO info);

// With `info` null, `param` is a DOCUMENTPROPERTYHEADER and the device mode is
// filled without a window; otherwise the property-sheet host is driving.
LONG WINAPI DrvDocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM param);

// The printer's own sheet: the About page only.
LONG WINAPI DrvDevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM param);

// Printer life-cycle notifications from the spooler.
BOOL WINAPI DrvPrinterEvent(LPWSTR printerName, INT event, DWORD flags, LPARAM param);

// Installed over an older driver: level 1 with a DRIVER_UPGRADE_INFO_1 only.
BOOL WINAPI DrvUpgradePrinter(DWORD level, BYTE* info);

#ifdef _WIN32
// GDI's calls at fixed points of a job: the start of the document asks where
// to save and hands it to the graphics driver, the end merges and opens.
// 1 success, 0 unsupported, -1 failure (at the start: the job is cancelled).
INT WINAPI DrvDocumentEvent(HANDLE printer, HDC hdc, INT event, ULONG inSize, PVOID in, ULONG outSize, PVOID out);
#endif
}
