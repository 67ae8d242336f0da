// The print spooler as the drivers and the host command need it: open a
// printer by name and read or store its default device mode. On win32 this is
// winspool; on the host a folder of our own holds the printers, one folder per
// printer with its stored device mode.
#pragma once

#include "platform/devmode.h"
#include "platform/wintypes.h"

#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

namespace platform {

// A printer opened for use, or null when there is no such printer. With
// `administer` the handle may also change the printer's stored settings.
HANDLE openPrinter(WStringView name, bool administer = false);
void closePrinter(HANDLE printer);

// An open printer that is closed however its holder is left.
struct PrinterCloser {
    void operator()(HANDLE printer) const { closePrinter(printer); }
};
using PrinterHandle = std::unique_ptr<std::remove_pointer_t<HANDLE>, PrinterCloser>;

enum class StoredDevmode {
    Failed,  // the spooler could not be asked, or memory ran out
    None,    // the printer has no stored device mode
    Found,   // `out` holds the whole device mode: dmSize + dmDriverExtra bytes
};

// The printer's stored default device mode.
StoredDevmode readPrinterDevmode(HANDLE printer, std::vector<std::uint8_t>& out);

// Stores `devmode` (dmSize + dmDriverExtra bytes) as the printer's default.
// The old record stays whole if this fails.
bool writePrinterDevmode(HANDLE printer, const DEVMODEW& devmode);

}  // namespace platform
