// A whole print job through the driver, as an application prints one: a
// device context, the document with the user-interface driver's start and
// end of the document around it, its pages (with a reset of the device context wherever the
// paper changes), the drawing of each page, and the end of the document.
#pragma once

#include "common/driver_devmode.h"
#include "hostgdi/front/driver_library.h"

#include <functional>
#include <string>
#include <vector>

namespace hostgdi {

class PrinterDC;

struct PageSetup {
    SHORT paperSize = 9;  // an id of the paper table; 0 or 256 for a user-defined size
    SHORT paperWidth = 0;   // tenths of a millimetre, user-defined sizes only
    SHORT paperLength = 0;
    SHORT orientation = DMORIENT_PORTRAIT;
    // The unprintable border a side of a user-defined size, tenths of a
    // millimetre; -1 keeps the job's stored pageMargin.
    int margin = -1;
};

// Puts the page's paper and orientation into a device mode.
void applyPageSetup(const PageSetup& page, DEVMODEW& dm);
// The same into a whole record, with the page's margin or else `storedMargin`.
void applyPageSetup(const PageSetup& page, int storedMargin, velmocommon::DriverDevmode& devmode);

struct PrintJob {
    velmocommon::DriverDevmode devmode;  // the application's device mode for the job
    WString documentName;
    // What the user-interface driver does once the document has started (the
    // hand-over of the destination and the document information by the
    // driver's escapes) and once it has ended (the merge, opening the file),
    // as GDI calls it then. False, with the reason in the string, fails the
    // job; the start may leave the reason empty when it has told the user.
    std::function<bool(PrinterDC& dc, DWORD jobId, std::string& error)> startDocument;
    std::function<bool(PrinterDC& dc, std::string& error)> endDocument;
    std::vector<PageSetup> pages;
    // What each page shows (the file it comes from), for the messages of a
    // failed page; a page without one is named by its number alone.
    std::vector<std::string> pageNames;
    // Draws page `index` (from 0) on the open page; blank pages without it.
    // False, with the reason in the string, fails the job.
    std::function<bool(PrinterDC& dc, std::size_t index, std::string& error)> drawPage;
};

// The job's device mode starts from the printer's built-in defaults.
PrintJob defaultPrintJob();

// Prints the job. False, with one line of reason in `error`, when any step
// fails; the job is then aborted.
bool runPrintJob(const DriverLibrary& driver, const PrintJob& job, std::string& error);

}  // namespace hostgdi
