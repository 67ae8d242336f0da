// Device modes between driver versions, and the driver's default device mode
// for the spooler.
#include "common/driver_devmode.h"
#include "platform/entry_guard.h"
#include "platform/spooler.h"
#include "uidriver/entry_points.h"

#include <algorithm>
#include <cstring>

using velmocommon::DriverDevmode;
using velmocommon::LoadPrinterDevmode;
using velmocommon::kDriverDevmodeSize;

namespace korvipdu {

namespace {

// The DEVMODEW versions told apart by the size of the public part.
WORD devmodeVersion(const DEVMODEW* dm) {
    if (!dm) return 0;
    switch (dm->dmSize) {
    case 188: return 0x320;
    case 212: return 0x400;
    case 220: return 0x401;
    default: return dm->dmSpecVersion;
    }
}

// Copies `in` into `out` across versions; out keeps its own sizes and driver
// version. Returns the bytes copied, 0 on failure.
LONG copyBetweenVersions(const DEVMODEW* in, DEVMODEW* out) {
    const WORD outVersion = devmodeVersion(out);
    if (devmodeVersion(in) == 0 || outVersion == 0) return 0;
    const WORD driverVersion = out->dmDriverVersion;
    const WORD size = out->dmSize;
    const WORD extra = out->dmDriverExtra;
    const WORD inSize = in->dmSize;
    const WORD inExtra = in->dmDriverExtra;

    const std::size_t publicBytes = std::min(inSize, size);
    std::memmove(out, in, publicBytes);
    out->dmSpecVersion = outVersion;
    out->dmDriverVersion = driverVersion;
    out->dmSize = size;
    out->dmDriverExtra = extra;

    const std::size_t privateBytes = std::min(inExtra, extra);
    std::memmove(reinterpret_cast<std::uint8_t*>(out) + size, reinterpret_cast<const std::uint8_t*>(in) + inSize,
                 privateBytes);
    return static_cast<LONG>(publicBytes + privateBytes);
}

BOOL convert(PDEVMODEW in, PDEVMODEW out, PLONG sizeInOut) {
    if (out) {
        const LONG needed = LONG(out->dmSize) + out->dmDriverExtra;
        if (*sizeInOut >= needed && copyBetweenVersions(in, out) > 0) {
            *sizeInOut = needed;
            return TRUE;
        }
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

BOOL driverDefault(LPWSTR printerName, PDEVMODEW out, PLONG sizeInOut) {
    const LONG needed = kDriverDevmodeSize;
    if (!out || *sizeInOut < needed) {
        *sizeInOut = needed;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    *sizeInOut = needed;
    platform::PrinterHandle printer(printerName ? platform::openPrinter(WStringView(printerName)) : nullptr);
    if (!printer) return FALSE;
    DriverDevmode dm;
    const bool loaded = LoadPrinterDevmode(printer.get(), dm);
    printer.reset();
    // A printer whose default cannot be read gives no device mode at all.
    if (!loaded) return FALSE;
    std::memcpy(out, &dm, sizeof dm);
    return TRUE;
}

}  // namespace

namespace {

BOOL convertDevMode(LPWSTR printerName, PDEVMODEW in, PDEVMODEW out, PLONG sizeInOut, DWORD mode) {
    if (!sizeInOut) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    switch (mode) {
    case CDM_CONVERT:
        return convert(in, out, sizeInOut);
    case CDM_DRIVER_DEFAULT:
        return driverDefault(printerName, out, sizeInOut);
    case CDM_CONVERT351:
        // There is no earlier form of this driver's device mode to convert to.
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    default:
        return FALSE;
    }
}

}  // namespace

}  // namespace korvipdu

extern "C" BOOL WINAPI DrvConvertDevMode(LPWSTR printerName, PDEVMODEW in, PDEVMODEW out, PLONG sizeInOut,
                                         DWORD mode) {
    return velmo::guardEntry<BOOL>(FALSE,
                                   [&] { return korvipdu::convertDevMode(printerName, in, out, sizeInOut, mode); });
}
