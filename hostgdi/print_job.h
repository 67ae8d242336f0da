// A whole print job through the driver, as an application prints one: a
// device context, the hand-over of the destination and document information,
// the document, its pages (with a reset of the device context wherever the
// paper changes) and the end of the document. The pages carry no drawing yet.
#pragma once

#include "common/driver_devmode.h"
#include "hostgdi/driver_library.h"
#include "hostgdi/job_handover.h"

#include <string>
#include <vector>

namespace hostgdi {

struct PageSetup {
    SHORT paperSize = 9;  // an id of the paper table; 0 or 256 for a user-defined size
    SHORT paperWidth = 0;   // tenths of a millimetre, user-defined sizes only
    SHORT paperLength = 0;
    SHORT orientation = DMORIENT_PORTRAIT;
};

// Puts the page's paper and orientation into a device mode.
void applyPageSetup(const PageSetup& page, DEVMODEW& dm);

struct PrintJob {
    DriverDevmode devmode;  // the application's device mode for the job
    JobDocument document;
    WString documentName;
    std::vector<PageSetup> pages;
};

// The job's device mode starts from the printer's built-in defaults.
PrintJob defaultPrintJob();

// Prints the job. False, with one line of reason in `error`, when any step
// fails; the job is then aborted.
bool runPrintJob(const DriverLibrary& driver, const PrintJob& job, std::string& error);

}  // namespace hostgdi
