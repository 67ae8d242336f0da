// The Output Options page without its window.
#pragma once

#include "common/driver_devmode.h"
#include "uidriver/pages/page_result.h"

#include <vector>

namespace korvipdu::pages {

constexpr std::size_t kMaxPath = 259;

struct OutputControls {
    int destinationMode = 0;     // 0 Save-As dialog, 1 folder, 2 fixed file
    WString folder, file;
    int existingFileAction = 0;  // 0 ask, 1 overwrite, 2 append, 3 insert
    std::vector<WString> attachments;
    int pdfaConformance = 0;  // the list index: 0 none, 1 PDF/A-1b, 2 PDF/A-2b, 3 PDF/A-3b
};

OutputControls outputInit(const velmocommon::DriverSettings& s);

struct OutputEnabling {
    bool folder;  // the edit, its button and its note
    bool file;
};
OutputEnabling outputEnabling(const OutputControls& c);

// Writes the controls into `s`. The folder (mode 1) or the file (mode 2)
// must be named, by a full path; refused too when the attachments do not
// fit the record.
PageResult outputApply(const OutputControls& c, velmocommon::DriverSettings& s);

// What the sheet checks once every page it showed is applied: a password
// with a PDF/A level is refused, since PDF/A allows no encryption (the two
// live on different pages).
PageResult sheetApply(const velmocommon::DriverSettings& s);

}  // namespace korvipdu::pages
