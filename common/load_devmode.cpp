// Kept apart from the other record operations: only this one asks the spooler.
#include "common/driver_devmode.h"

#include "platform/spooler.h"

#include <cstring>
#include <vector>

namespace velmocommon {

// Sorts the spooler's answer into the four results. `out` is written in every case except Failed.
StoredRecord ReadPrinterRecord(HANDLE printer, DriverDevmode& out) {
    std::vector<std::uint8_t> stored;
    switch (platform::readPrinterDevmode(printer, stored)) {
    case platform::StoredDevmode::Failed:
        return StoredRecord::Failed;
    case platform::StoredDevmode::Found:
        // The length is tested first because IsDriverDevmode reads header fields that a short or
        // empty buffer would not hold. Bytes beyond the record are ignored.
        if (stored.size() >= sizeof out && IsDriverDevmode(reinterpret_cast<const DEVMODEW*>(stored.data()))) {
            std::memcpy(&out, stored.data(), sizeof out);
            return StoredRecord::Stored;
        }
        // Found only means that bytes came back; a record of another size or kind still ends up as
        // Damaged.
        BuildDefaultDevmode(out);
        return StoredRecord::Damaged;
    case platform::StoredDevmode::Damaged:
        BuildDefaultDevmode(out);
        return StoredRecord::Damaged;
    case platform::StoredDevmode::None:
        break;
    }
    BuildDefaultDevmode(out);
    return StoredRecord::Defaults;
}

bool LoadPrinterDevmode(HANDLE printer, DriverDevmode& out) {
    // Defaults and Damaged count as success, since `out` is usable in both.
    return ReadPrinterRecord(printer, out) != StoredRecord::Failed;
}

}  // namespace velmocommon
