// The driver's device (the PDEV): one per device context, from DrvEnablePDEV to
// DrvDisablePDEV, with its own copy of the settings record and the job state.
#pragma once

#include "gfxdriver/engine.h"
#include "gfxdriver/font_cache.h"
#include "gfxdriver/job_file.h"
#include "gfxdriver/page_geometry.h"
#include "gfxdriver/save_block.h"
#include "platform/ddi.h"

#include <cstdint>
#include <deque>
#include <string>

namespace velmocommon {
struct DriverDevmode;
}

namespace korvipdf {

struct DriverDevice {
    velmocommon::DriverDevmode* settings = nullptr;  // owned
    HDEV hdev = nullptr;                // the engine's device, from DrvCompletePDEV
    HSURF surface = nullptr;
    HPALETTE palette = nullptr;
    bool transparencyArmed = false;
    std::uint32_t transparentColour = 0;     // armed for brush patterns while transparencyArmed
    SaveBlock block;                         // of the drawing calls, with the clip they share
    bool xorClipMode = false;                // between the halves of an exclusive-or transfer
    KORVI_HANDLE engine = nullptr;
    bool engineOpen = false;  // the engine handle has been created for this job
    bool pageOpen = false;    // the engine's page has been begun for the current page
    std::uint32_t jobId = 0;
    // The job's document information with, as its write path, the file the
    // user-interface driver chose (ESC_SET_DOCINFO); the engine takes it as it is.
    DocInfoBlock documentInfo{};
    std::deque<FontCache> fontCache;  // one entry per PostScript name; entries never move
    JobFile jobFile;                  // where the open engine writes, and its destination
    std::string failureReason;        // why the job's file failed, once it has
    // The PDF/A level the job's file claims, and the lines that say what the
    // setting changed of the job or why the file claims less.
    std::uint8_t archiveLevel = 0;
    std::string archiveNotes;
    // The attachments the engine left out, each entry of
    // ESC_GET_LEFT_OUT_ATTACHMENTS with its NUL, without the list's end.
    std::u16string leftOutAttachments;
};

// The device behind a surface the graphics engine hands to a drawing or job
// entry; null when there is none.
DriverDevice* deviceOf(SURFOBJ* pso);
// Finishes the job's file, if the device holds one, and gives it its
// destination's name when complete. False when the file is damaged or missing.
bool finishJobFile(DriverDevice& device);
// The geometry of the device's settings.
PageGeometry deviceGeometry(const DriverDevice& device);

}  // namespace korvipdf
