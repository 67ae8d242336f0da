// The driver installed over an older one: the printer must still open with
// full access; nothing of its settings needs converting.
#include "platform/entry_guard.h"
#include "platform/spooler.h"
#include "uidriver/entry_points.h"

extern "C" BOOL WINAPI DrvUpgradePrinter(DWORD level, BYTE* info) {
    return velmo::guardEntry<BOOL>(FALSE, [&]() -> BOOL {
        const auto* upgrade = reinterpret_cast<const DRIVER_UPGRADE_INFO_1*>(info);
        if (level == 1 && upgrade && upgrade->pPrinterName) {
            platform::PrinterHandle printer(platform::openPrinter(upgrade->pPrinterName, true));
            if (printer) return TRUE;
        }
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    });
}
