// A printer graphics driver loaded the way the graphics engine loads one: by
// its DrvEnableDriver export, keeping the table of functions it lists.
#pragma once

#include "platform/ddi.h"

#include <map>
#include <memory>
#include <string>

namespace hostgdi {

class DriverLibrary {
public:
    // Loads the shared library, checks that it is a user-mode driver and
    // enables it. Null, with the reason in `error`, when any step fails.
    static std::unique_ptr<DriverLibrary> load(const std::string& path, std::string& error);
    // A driver linked into this program, enabled through the same three exports.
    static std::unique_ptr<DriverLibrary> linked(decltype(DrvEnableDriver)* enable,
                                                 decltype(DrvQueryDriverInfo)* query,
                                                 decltype(DrvDisableDriver)* disable, std::string& error);
    ~DriverLibrary();
    DriverLibrary(const DriverLibrary&) = delete;
    DriverLibrary& operator=(const DriverLibrary&) = delete;

    // The function the driver lists under `index`, or null.
    PFN function(ULONG index) const;
    // The same, typed as the entry `F` (e.g. decltype(DrvEnablePDEV)).
    template <typename F>
    F* entry(ULONG index) const {
        return reinterpret_cast<F*>(reinterpret_cast<void (*)()>(function(index)));
    }
    ULONG driverVersion() const { return driverVersion_; }

private:
    DriverLibrary() = default;
    bool enable(decltype(DrvEnableDriver)* enable, decltype(DrvQueryDriverInfo)* query,
                decltype(DrvDisableDriver)* disable, const std::string& name, std::string& error);
    void* module_ = nullptr;
    decltype(DrvDisableDriver)* disableDriver_ = nullptr;
    ULONG driverVersion_ = 0;
    std::map<ULONG, PFN> functions_;
};

// The graphics driver of this build: $VELMO_KORVIPDF when set, else the
// library built beside this program.
std::string defaultDriverPath();

}  // namespace hostgdi
