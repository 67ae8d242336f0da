// Loading a printer graphics driver by its DrvEnableDriver.
#include "hostgdi/front/driver_library.h"

#include <gtest/gtest.h>

namespace {

using hostgdi::DriverLibrary;

// A null library is the failure signal and the error string carries the reason, so the assertion
// prints it and stops before the pointer is used.
TEST(DriverLibrary, LoadsTheBuiltDriverAndKeepsItsTable) {
    std::string error;
    auto lib = DriverLibrary::load(hostgdi::defaultDriverPath(), error);
    ASSERT_TRUE(lib) << error;
    EXPECT_EQ(lib->driverVersion(), 0x20000u);
    EXPECT_NE(lib->function(INDEX_DrvEscape), nullptr);
    EXPECT_NE(lib->function(INDEX_DrvGetGlyphMode), nullptr);
    // An index that the driver's table does not list gives null, which callers must check before
    // calling.
    EXPECT_EQ(lib->function(5), nullptr);
}

// The two cases fail at different stages: the first file cannot be opened at all, while the second
// loads but does not export what a driver must. The message has to tell them apart.
TEST(DriverLibrary, RefusesWhatIsNotAUserModeGraphicsDriver) {
    const struct {
        const char* name;
        std::string path;
        const char* reason;
    } cases[] = {
        {"missing file", "/nonexistent/libkorvipdf.so", "cannot load"},
        {"library without the driver entry points", HOSTGDI_SERVICES_PATH, "lacks an entry point"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(DriverLibrary::load(c.path, error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
}

// The query itself succeeds; it is the 0 written to the buffer that marks the driver as not
// user-mode.
BOOL APIENTRY kernelModeQuery(DWORD, PVOID buffer, DWORD, PDWORD) {
    *static_cast<DWORD*>(buffer) = 0;
    return TRUE;
}
BOOL APIENTRY userModeQuery(DWORD, PVOID buffer, DWORD, PDWORD) {
    *static_cast<DWORD*>(buffer) = 1;
    return TRUE;
}
BOOL APIENTRY refusingEnable(ULONG, ULONG, DRVENABLEDATA*) { return FALSE; }
// Enabling succeeds but reports a count of 0. The array has one element because C++ has no empty
// arrays, and it is static because the pointer handed out must outlive the call.
BOOL APIENTRY emptyTableEnable(ULONG, ULONG, DRVENABLEDATA* data) {
    static DRVFN none[1] = {{INDEX_DrvEscape, nullptr}};
    *data = DRVENABLEDATA{DDI_DRIVER_VERSION_NT4, 0, none};
    return TRUE;
}
void APIENTRY disable() {}

// These drivers are passed as function pointers, so no library file is needed. The first case also
// has an empty table, yet expects the kernel-mode reason, which fixes which complaint is reported.
TEST(DriverLibrary, RefusesDriversThatCannotMakeADevice) {
    const struct {
        const char* name;
        decltype(DrvEnableDriver)* enable;
        decltype(DrvQueryDriverInfo)* query;
        const char* reason;
    } cases[] = {
        {"kernel-mode driver", emptyTableEnable, kernelModeQuery, "not a user-mode driver"},
        {"enable refused", refusingEnable, userModeQuery, "refused to be enabled"},
        {"no device entries", emptyTableEnable, userModeQuery, "lists no function"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(DriverLibrary::linked(c.enable, c.query, disable, error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
}

}  // namespace
