// The driver's device (the PDEV): one per device context, from DrvEnablePDEV to
// DrvDisablePDEV, with its own copy of the settings record and the job state.
#pragma once

#include "gfxdriver/engine.h"
#include "gfxdriver/job_file.h"
#include "gfxdriver/page_geometry.h"
#include "platform/ddi.h"

#include <cstdint>

struct DriverDevmode;
struct FontCache;

struct DriverDevice {
    DriverDevmode* settings = nullptr;  // owned
    HANDLE hDriver = nullptr;           // the printer handle; kept, not used
    HDEV hdev = nullptr;                // the engine's device, from DrvCompletePDEV
    HSURF surface = nullptr;
    HPALETTE palette = nullptr;
    std::uint32_t transparencyArmed = 0;
    std::uint32_t transparentColour = 0;  // armed for brush patterns while transparencyArmed
    std::uint32_t clipId = 0;       // complex clip in force in an open save block
    std::uint32_t clipOpKind = 0;   // kind of call that opened that block
    std::uint32_t stateOpen = 0;    // a save block is left open for reuse
    std::uint32_t xorClipMode = 0;  // between the halves of an exclusive-or transfer
    KORVI_HANDLE engine = nullptr;
    std::uint32_t engineOpen = 0;  // the engine handle has been created for this job
    std::uint32_t pageOpen = 0;    // BeginNewPage has been called for the current page
    std::uint32_t jobId = 0;
    FontCache* fontCache = nullptr;  // owned list
    JobFile jobFile;                 // where the open engine writes, and its destination
};

// The device behind a surface the graphics engine hands to a drawing or job
// entry; null when there is none.
DriverDevice* deviceOf(SURFOBJ* pso);
// Finishes the job's file, if the device holds one, and gives it its
// destination's name when complete. False when the file is damaged or missing.
bool finishJobFile(DriverDevice& device);
// The geometry of the device's settings.
PageGeometry deviceGeometry(const DriverDevice& device);
