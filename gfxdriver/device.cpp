// The device (PDEV) and its surface: creation with the merged settings,
// hand-over when the device context is reset, and teardown.
#include "common/driver_devmode.h"
#include "gfxdriver/device_caps.h"
#include "gfxdriver/driver_device.h"
#include "platform/entry_guard.h"

#include <algorithm>
#include <cstring>
#include <new>

using velmocommon::BuildDefaultDevmode;
using velmocommon::DriverDevmode;
using velmocommon::DriverSettings;
using velmocommon::MergeDevmode;
using velmocommon::kPublicDevmodeSize;

namespace korvipdf {

namespace {

// The handle given to the engine is the DriverDevice pointer itself, so a null handle comes back
// as a null device and each entry point has to test for it.
DriverDevice* fromHandle(DHPDEV dhpdev) { return reinterpret_cast<DriverDevice*>(dhpdev); }

// Copies no more than the smaller of the two sizes: an engine buffer shorter than the record gets
// only its beginning, a longer one keeps its tail untouched, and a null buffer is skipped.
void copyBounded(void* out, ULONG outSize, const void* record, std::size_t recordSize) {
    if (out) std::memcpy(out, record, std::min<std::size_t>(outSize, recordSize));
}

// Also serves a device that is only partly built: DrvEnablePDEV calls it when the palette or the
// settings are still null, hence the palette test; deleting null settings does nothing.
void destroyDevice(DriverDevice* device) {
    if (device->palette) EngDeletePalette(device->palette);
    delete device->settings;
    delete device;
}

}  // namespace

// Works because EngAssociateSurface ties the surface to the device, after which the engine's
// SURFOBJ carries the same handle in dhpdev.
DriverDevice* deviceOf(SURFOBJ* pso) { return pso ? reinterpret_cast<DriverDevice*>(pso->dhpdev) : nullptr; }

// Recomputed from the stored settings at each call, so it needs a device whose settings are
// already allocated.
PageGeometry deviceGeometry(const DriverDevice& device) { return pageGeometry(paperRequestOf(*device.settings)); }

}  // namespace korvipdf

// The entry points are C functions of the global namespace.
using namespace korvipdf;

extern "C" {

DHPDEV APIENTRY DrvEnablePDEV(DEVMODEW* pdm, LPWSTR, ULONG, HSURF*, ULONG cjCaps, ULONG* pdevcaps, ULONG cjDevInfo,
                              DEVINFO* pdi, HDEV, LPWSTR, HANDLE) {
    return velmo::guardEntry<DHPDEV>(nullptr, [&]() -> DHPDEV {
        auto* device = new (std::nothrow) DriverDevice{};
        if (!device) return nullptr;
    
        DriverDevmode merged;
        BuildDefaultDevmode(merged);
        // The defaults have to be in place first, since the caller's record is merged over them.
        MergeDevmode(pdm, merged);
        const PageGeometry geometry = pageGeometry(paperRequestOf(merged));
    
        const GDIINFO gdiInfo = makeGdiInfo(geometry);
        // Both capability records are filled before the settings are allocated, so a later failure
        // is reported by the null handle alone.
        copyBounded(pdevcaps, cjCaps, &gdiInfo, sizeof gdiInfo);
    
        // A PAL_RGB palette has no colour table, hence the zero count, null table and zero masks.
        // The device owns the handle until destroyDevice.
        device->palette = EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0);
        if (!device->palette) {
            destroyDevice(device);
            return nullptr;
        }
        const DEVINFO devInfo = makeDevInfo(device->palette);
        copyBounded(pdi, cjDevInfo, &devInfo, sizeof devInfo);
    
        device->settings = new (std::nothrow) DriverDevmode{};
        if (!device->settings) {
            destroyDevice(device);
            return nullptr;
        }
        // Public part plus the private bytes the merged record claims, capped at the structure so
        // the copy cannot overrun it. Bytes beyond a shorter record stay zero from the
        // initialization above.
        const std::size_t recordSize =
            std::min<std::size_t>(kPublicDevmodeSize + merged.dm.dmDriverExtra, sizeof(DriverDevmode));
        std::memcpy(device->settings, &merged, recordSize);
        // Keeps the margin the geometry was worked out with, which may differ from the merged one;
        // DrvResetPDEV relies on this value.
        device->settings->settings.pageMargin = geometry.margin;
        return reinterpret_cast<DHPDEV>(device);
    });
}

// Supplies the engine's own handle, which DrvEnableSurface passes to EngAssociateSurface, so it
// has to come before the surface is enabled.
void APIENTRY DrvCompletePDEV(DHPDEV dhpdev, HDEV hdev) {
    velmo::guardEntryVoid([&] {
        if (DriverDevice* device = fromHandle(dhpdev)) device->hdev = hdev;
    });
}

BOOL APIENTRY DrvResetPDEV(DHPDEV dhpdevOld, DHPDEV dhpdevNew) {
    return velmo::guardEntry<BOOL>(FALSE, [&]() -> BOOL {
        DriverDevice* from = fromHandle(dhpdevOld);
        DriverDevice* to = fromHandle(dhpdevNew);
        // With either device absent there is nothing to hand over, which counts as success.
        if (!from || !to) return TRUE;
        // The job goes on in the new device: one engine handle, one output file.
        to->engine = from->engine;
        to->engineOpen = from->engineOpen;
        to->pageOpen = from->pageOpen;
        to->jobId = from->jobId;
        to->documentInfo = from->documentInfo;
        to->jobFile = std::move(from->jobFile);
        to->failureReason = std::move(from->failureReason);
        to->leftOutAttachments = std::move(from->leftOutAttachments);
        to->archiveLevel = from->archiveLevel;
        to->archiveNotes = std::move(from->archiveNotes);
        // Ownership has moved: without this, disabling the old device would act on an engine the
        // new one is still using.
        from->engine = nullptr;
        from->engineOpen = false;
        from->pageOpen = false;
        // The per-job settings travel with the private part; the margin stays the
        // new device's own, as its paper (public part) decides it.
        const std::int32_t margin = to->settings->settings.pageMargin;
        // A raw byte copy, so DriverSettings has to stay free of members that own memory.
        std::memcpy(&to->settings->settings, &from->settings->settings, sizeof(DriverSettings));
        to->settings->settings.pageMargin = margin;
        return TRUE;
    });
}

void APIENTRY DrvDisablePDEV(DHPDEV dhpdev) {
    velmo::guardEntryVoid([&] {
        DriverDevice* device = fromHandle(dhpdev);
        if (!device) return;
        // A device that still holds the job's engine closes its file rather than
        // leaving it open for the life of the process.
        finishJobFile(*device);
        destroyDevice(device);
    });
}

HSURF APIENTRY DrvEnableSurface(DHPDEV dhpdev) {
    return velmo::guardEntry<HSURF>(nullptr, [&]() -> HSURF {
        DriverDevice* device = fromHandle(dhpdev);
        if (!device) return nullptr;
        const PageGeometry geometry = deviceGeometry(*device);
        const SIZEL size{geometry.printableWidthDots(), geometry.printableHeightDots()};
        HSURF surface = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(device), size, BMF_24BPP);
        if (!surface) return nullptr;
        // Binds the surface to the device and names the drawing calls to route to the driver. On
        // failure the surface is deleted at once and device->surface is left unset, so
        // DrvDisableSurface will not delete it again.
        if (!EngAssociateSurface(surface, device->hdev, kSurfaceHooks)) {
            EngDeleteSurface(surface);
            return nullptr;
        }
        device->surface = surface;
        return surface;
    });
}

void APIENTRY DrvDisableSurface(DHPDEV dhpdev) {
    velmo::guardEntryVoid([&] {
        DriverDevice* device = fromHandle(dhpdev);
        if (!device || !device->surface) return;
        EngDeleteSurface(device->surface);
        // Cleared so that a second call returns early instead of deleting the same surface twice.
        device->surface = nullptr;
    });
}

ULONG APIENTRY DrvGetGlyphMode(DHPDEV, FONTOBJ*) {
    // Asks the engine to cache glyphs as bitmaps rather than as outlines.
    return velmo::guardEntry<ULONG>(0, [&]() -> ULONG { return FO_GLYPHBITS; });
}

}  // extern "C"
