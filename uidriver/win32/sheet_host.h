// The property sheets the printer shows through the system's property-sheet
// host: the document settings (seven pages) and the printer's own sheet
// (About only).
#pragma once

#include "platform/winspool_types.h"

namespace korvipdu {

// DrvDocumentPropertySheets with a host (`info` non-null).
LONG documentSheet(PPROPSHEETUI_INFO info, LPARAM param);
// DrvDevicePropertySheets.
LONG deviceSheet(PPROPSHEETUI_INFO info, LPARAM param);

}  // namespace korvipdu
