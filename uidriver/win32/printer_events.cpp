// Printer life-cycle notifications. The driver set has no event library of
// its own, so initialisation has nothing to run; a cache refresh still hands
// the spooler's impersonation back and forth the way the spooler expects of
// a driver that would run one.
#include "platform/entry_guard.h"
#include "uidriver/entry_points.h"

namespace {

using RevertToPrinterSelfFunction = HANDLE(WINAPI*)();
using ImpersonatePrinterClientFunction = BOOL(WINAPI*)(HANDLE token);

template <typename Function>
Function findExport(HMODULE module, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

BOOL refreshCache() {
    HMODULE spoolss = LoadLibraryW(L"spoolss.dll");
    if (!spoolss) return FALSE;
    const auto revert = findExport<RevertToPrinterSelfFunction>(spoolss, "RevertToPrinterSelf");
    const auto impersonate = findExport<ImpersonatePrinterClientFunction>(spoolss, "ImpersonatePrinterClient");
    if (!revert || !impersonate) {
        FreeLibrary(spoolss);
        return FALSE;
    }
    // Here an event library would run in the spooler's own security context.
    if (HANDLE token = revert()) impersonate(token);
    FreeLibrary(spoolss);
    return TRUE;
}

}  // namespace

extern "C" BOOL WINAPI DrvPrinterEvent(LPWSTR, INT event, DWORD, LPARAM) {
    return velmo::guardEntry<BOOL>(FALSE, [&]() -> BOOL {
        if (event == PRINTER_EVENT_CACHE_REFRESH) return refreshCache();
        // Initialisation would load the event library, which this driver set
        // does not have; every other event needs nothing.
        return TRUE;
    });
}
