// The graphics engine's own records of the objects it hands to a driver:
// devices, device surfaces and palettes. hostgdi_services keeps them for the
// engine services the driver calls (platform/ddi.h) and for hostgdi's device
// contexts, and checks every handle as the Windows graphics engine does: a
// deleted or unknown handle is refused, and a device takes its surfaces with it.
#pragma once

#include "platform/ddi.h"

#include <cstddef>

#if defined(HOSTGDI_SERVICES_BUILD)
#define HOSTGDI_API __attribute__((visibility("default")))
#else
#define HOSTGDI_API
#endif

namespace hostgdi {

// A device as the engine knows it, made before the driver's DrvEnablePDEV.
HOSTGDI_API HDEV createEngineDevice();
// Records the driver's device for an engine device; false for an unknown one.
HOSTGDI_API bool bindDriverDevice(HDEV hdev, DHPDEV dhpdev);
HOSTGDI_API bool isEngineDevice(HDEV hdev);
// Deletes the device and every surface still associated with it.
HOSTGDI_API bool deleteEngineDevice(HDEV hdev);

// A source surface over the bytes of a whole JPEG or PNG file (BMF_JPEG or
// BMF_PNG), as the engine lends one to a driver that takes such sources:
// the picture's size, the data and its length, no scan lines. The data
// must outlive it; null for another format or no data.
HOSTGDI_API HSURF createCodedSurface(SIZEL sizl, ULONG iFormat, const void* data, ULONG size);

// The engine's view of a live surface, or null.
HOSTGDI_API SURFOBJ* engineSurface(HSURF hsurf);
// The drawing calls the driver hooked when it associated the surface.
HOSTGDI_API FLONG surfaceHooks(HSURF hsurf);

struct EngineObjectCounts {
    std::size_t devices = 0;
    std::size_t surfaces = 0;
    std::size_t palettes = 0;
    // Surfaces the driver left behind and the engine freed with their device.
    std::size_t surfacesFreedWithDevice = 0;
};
HOSTGDI_API EngineObjectCounts engineObjectCounts();

}  // namespace hostgdi
