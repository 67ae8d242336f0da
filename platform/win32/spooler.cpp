#include "platform/spooler.h"

#include <winspool.h>

#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

// PRINTER_INFO_2 of the printer in a zeroed buffer the caller frees, or null.
PRINTER_INFO_2W* printerInfo(HANDLE printer) {
    DWORD needed = 0;
    ::GetPrinterW(printer, 2, nullptr, 0, &needed);
    if (needed == 0) return nullptr;
    void* buffer = std::calloc(1, needed);
    if (!buffer) return nullptr;
    if (!::GetPrinterW(printer, 2, static_cast<BYTE*>(buffer), needed, &needed)) {
        std::free(buffer);
        return nullptr;
    }
    return static_cast<PRINTER_INFO_2W*>(buffer);
}

}  // namespace

HANDLE openPrinter(WStringView name, bool administer) {
    WString printerName(name);
    PRINTER_DEFAULTSW access = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE printer = nullptr;
    if (!::OpenPrinterW(printerName.data(), &printer, administer ? &access : nullptr)) return nullptr;
    return printer;
}

void closePrinter(HANDLE printer) {
    if (printer) ::ClosePrinter(printer);
}

StoredDevmode readPrinterDevmode(HANDLE printer, std::vector<std::uint8_t>& out) {
    PRINTER_INFO_2W* info = printerInfo(printer);
    if (!info) return StoredDevmode::Failed;
    StoredDevmode result = StoredDevmode::None;
    if (const DEVMODEW* dm = info->pDevMode) {
        const std::uint8_t* bytes = reinterpret_cast<const std::uint8_t*>(dm);
        out.assign(bytes, bytes + dm->dmSize + dm->dmDriverExtra);
        result = StoredDevmode::Found;
    }
    std::free(info);
    return result;
}

bool writePrinterDevmode(HANDLE printer, const DEVMODEW& devmode) {
    PRINTER_INFO_2W* info = printerInfo(printer);
    if (!info) return false;
    info->pDevMode = const_cast<DEVMODEW*>(&devmode);
    // Null keeps the printer's security descriptor as it is.
    info->pSecurityDescriptor = nullptr;
    BOOL stored = ::SetPrinterW(printer, 2, reinterpret_cast<BYTE*>(info), 0);
    std::free(info);
    return stored != FALSE;
}

// The spooler serialises its own calls on the printer's settings.
bool beginDevmodeUpdate(HANDLE printer, std::string&) { return printer != nullptr; }

// The spooler hands out only whole device modes.
bool setAsideDamagedDevmode(HANDLE, WString&) { return false; }

}  // namespace platform
