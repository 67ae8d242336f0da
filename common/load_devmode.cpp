// Kept apart from the other record operations: only this one asks the spooler.
#include "common/driver_devmode.h"

#include "platform/spooler.h"

#include <cstring>
#include <vector>

bool LoadPrinterDevmode(HANDLE printer, DriverDevmode& out) {
    std::vector<std::uint8_t> stored;
    switch (platform::readPrinterDevmode(printer, stored)) {
    case platform::StoredDevmode::Failed:
        return false;
    case platform::StoredDevmode::Found:
        if (stored.size() >= sizeof out && IsDriverDevmode(reinterpret_cast<const DEVMODEW*>(stored.data()))) {
            std::memcpy(&out, stored.data(), sizeof out);
            return true;
        }
        break;
    case platform::StoredDevmode::None:
        break;
    }
    // No stored default, or one of another driver's kind.
    BuildDefaultDevmode(out);
    return true;
}
