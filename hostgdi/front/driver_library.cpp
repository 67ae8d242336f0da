/*
 * Takes a driver's three entry points, from a shared library or from the program itself, and turns
 * them into a checked table of functions. Both factories go through enable(), which must accept
 * the driver and fill the table before function() can find an entry. The object holds the library
 * handle and the call that disables the driver, and its destructor uses both, even when a factory
 * gives up half way.
 */
#include "hostgdi/front/driver_library.h"

#include <cstdlib>
#include <dlfcn.h>

namespace hostgdi {
namespace {

// The engine version this stand-in offers to drivers.
constexpr ULONG kEngineVersion = DDI_DRIVER_VERSION_NT5_01;

// The entries without which the engine cannot make a device.
constexpr ULONG kRequired[] = {INDEX_DrvEnablePDEV, INDEX_DrvCompletePDEV, INDEX_DrvDisablePDEV,
                               INDEX_DrvEnableSurface, INDEX_DrvDisableSurface};

template <typename F>
F* symbol(void* module, const char* name) {
    // A missing export comes back as null, which enable() reports, so load() need not test each
    // one.
    return reinterpret_cast<F*>(dlsym(module, name));
}

}  // namespace

std::unique_ptr<DriverLibrary> DriverLibrary::load(const std::string& path, std::string& error) {
    std::unique_ptr<DriverLibrary> lib(new DriverLibrary());
    // RTLD_NOW brings out unresolved functions here instead of in the middle of a job; RTLD_LOCAL
    // keeps the driver's symbols from serving libraries loaded later.
    lib->module_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib->module_) {
        // Read once into a variable, because dlerror() clears its message when called.
        const char* why = dlerror();
        error = "cannot load the printer driver " + path + ": " + (why ? why : "unknown error");
        return nullptr;
    }
    if (!lib->enable(symbol<decltype(DrvEnableDriver)>(lib->module_, "DrvEnableDriver"),
                     symbol<decltype(DrvQueryDriverInfo)>(lib->module_, "DrvQueryDriverInfo"),
                     symbol<decltype(DrvDisableDriver)>(lib->module_, "DrvDisableDriver"), path, error))
        return nullptr;
    return lib;
}

std::unique_ptr<DriverLibrary> DriverLibrary::linked(decltype(DrvEnableDriver)* enable,
                                                     decltype(DrvQueryDriverInfo)* query,
                                                     decltype(DrvDisableDriver)* disable, std::string& error) {
    std::unique_ptr<DriverLibrary> lib(new DriverLibrary());
    if (!lib->enable(enable, query, disable, "linked into this program", error)) return nullptr;
    return lib;
}

bool DriverLibrary::enable(decltype(DrvEnableDriver)* enable, decltype(DrvQueryDriverInfo)* query,
                           decltype(DrvDisableDriver)* disable, const std::string& name, std::string& error) {
    if (!enable || !query || !disable) {
        error = "the printer driver " + name + " lacks an entry point of a graphics driver";
        return false;
    }
    DWORD mode = 0;
    DWORD needed = 0;
    if (!query(DRVQUERY_USERMODE, &mode, sizeof mode, &needed) || mode != TRUE) {
        error = "the printer driver " + name + " is not a user-mode driver";
        return false;
    }
    DRVENABLEDATA data{};
    if (!enable(kEngineVersion, sizeof data, &data) || !data.pdrvfn) {
        error = "the printer driver " + name + " refused to be enabled";
        return false;
    }
    // Stored before the required entries are checked, so that the destructor disables the driver
    // when one of them is missing.
    disableDriver_ = disable;
    driverVersion_ = data.iDriverVersion;
    // An index listed twice keeps its last function.
    for (ULONG i = 0; i < data.c; ++i) functions_[data.pdrvfn[i].iFunc] = data.pdrvfn[i].pfn;
    for (ULONG index : kRequired) {
        if (!function(index)) {
            error = "the printer driver " + name + " lists no function " + std::to_string(index);
            return false;
        }
    }
    return true;
}

DriverLibrary::~DriverLibrary() {
    // Must come before dlclose(), which may unmap the code this calls. A linked driver has no
    // module to close.
    if (disableDriver_) disableDriver_();
    if (module_) dlclose(module_);
}

PFN DriverLibrary::function(ULONG index) const {
    auto it = functions_.find(index);
    return it == functions_.end() ? nullptr : it->second;
}

std::string defaultDriverPath() {
    // An empty variable counts as unset.
    if (const char* path = std::getenv("VELMO_KORVIPDF"); path && *path) return path;
    return VELMO_KORVIPDF_PATH;
}

}  // namespace hostgdi
