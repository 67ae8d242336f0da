// The printer "VelmoPDF Pro" as the commands use its stored settings.
#pragma once

#include "common/driver_devmode.h"

#include <string>

namespace cli {

class Printer {
public:
    Printer();
    ~Printer();
    Printer(const Printer&) = delete;
    Printer& operator=(const Printer&) = delete;
    bool isOpen() const { return handle_ != nullptr; }

    // Other processes' changes of the stored settings wait until this
    // printer is closed. False with `error`.
    bool beginUpdate(std::string& error);
    // The stored settings. A damaged record is kept aside and the defaults
    // are used; fields holding values that 'settings set' would refuse get
    // their defaults (with `repair`) or fail the load. Says each on standard
    // error; false when the settings cannot be used.
    bool load(DriverDevmode& dm, bool repair);
    bool store(const DriverDevmode& dm);

private:
    HANDLE handle_;
};

// The printer's stored settings, with which an application's device context
// starts a job. False, said on standard error, when they cannot be used.
bool loadStoredSettings(DriverDevmode& dm);

}  // namespace cli
