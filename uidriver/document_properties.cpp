// Document properties without a window: the printer's default device mode,
// merged with the caller's when asked, written to the caller's buffer.
#include "common/driver_devmode.h"
#include "platform/entry_guard.h"
#include "uidriver/entry_points.h"
#ifdef _WIN32
#include "uidriver/win32/sheet_host.h"
#endif

#include <cstring>

using velmocommon::DriverDevmode;
using velmocommon::LoadPrinterDevmode;
using velmocommon::MergeDevmode;
using velmocommon::kDriverDevmodeSize;

namespace korvipdu {

namespace {

LONG documentPropertiesWithoutHost(DOCUMENTPROPERTYHEADER& h) {
    h.cbOut = kDriverDevmodeSize;
    if (h.fMode == 0 || !h.pdmOut) return kDriverDevmodeSize;
    if (!(h.fMode & (DM_UPDATE | DM_COPY))) return 1;
    DriverDevmode dm;
    if (!LoadPrinterDevmode(h.hPrinter, dm)) return 0;
    if (h.fMode & DM_MODIFY) MergeDevmode(h.pdmIn, dm);
    std::memcpy(h.pdmOut, &dm, sizeof dm);
    return 1;
}

}  // namespace

}  // namespace korvipdu

extern "C" LONG WINAPI DrvDocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM param) {
    if (!info) {
        auto* header = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(param);
        if (!header) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return -1;
        }
        return velmo::guardEntry<LONG>(-1, [&] { return korvipdu::documentPropertiesWithoutHost(*header); });
    }
#ifdef _WIN32
    return korvipdu::documentSheet(info, param);
#else
    // The host has no property-sheet host.
    (void)param;
    return -1;
#endif
}

extern "C" LONG WINAPI DrvDocumentProperties(HWND, HANDLE printer, PWSTR deviceName, PDEVMODEW out, PDEVMODEW in,
                                             DWORD mode) {
    if (mode == 0 || !out) return kDriverDevmodeSize;
    // Nothing is shown without the property sheet; the caller's buffer is left alone.
    if (mode & DM_PROMPT) return IDOK;
    DOCUMENTPROPERTYHEADER header{};
    header.cbSize = sizeof header;
    header.hPrinter = printer;
    header.pszPrinterName = deviceName;
    header.pdmIn = in;
    header.pdmOut = out;
    header.cbOut = 0;
    header.fMode = mode;
    const LONG result = velmo::guardEntry<LONG>(-1, [&] { return korvipdu::documentPropertiesWithoutHost(header); });
    if (result > 0) return IDOK;
    if (result == 0) return IDCANCEL;
    return result;
}

extern "C" LONG WINAPI DrvAdvancedDocumentProperties(HWND, HANDLE, PWSTR, PDEVMODEW out, PDEVMODEW) {
    // The request includes DM_PROMPT: nothing to show without the sheet.
    return out ? 1 : kDriverDevmodeSize;
}
