// What the archival setting (pdfaConformance) makes of a job, decided once for
// both drivers and the host command: the PDF/A level the job's file claims,
// and what that level changes of the other settings.
#pragma once

#include "common/driver_devmode.h"

#include <string>
#include <vector>

namespace velmocommon {

struct ArchiveChoice {
    PdfaConformance asked = PdfaConformance::None;    // what the settings ask for
    PdfaConformance claimed = PdfaConformance::None;  // what the job's file claims
    // A password is on with a level: the file is protected and claims none,
    // since protection is never dropped for the archive.
    bool passwordConflict = false;
    // Level 1 is PDF 1.4: no object streams, and JPEG 2000 images as JPEG.
    bool objectStreamsOff = false;
    bool jpeg2000AsJpeg = false;
    // Files to attach that levels 1 and 2 leave out (level 3 keeps them).
    bool attachmentsLeftOut = false;
};

// A level outside 0..3 is read as none.
PdfaConformance pdfaConformanceOf(const DriverSettings& s);
// Either password is switched on: the file will be encrypted.
bool passwordOn(const DriverSettings& s);
// The record asks for a password and a PDF/A level at once: the property
// sheet and 'settings set' refuse to store it.
bool archiveContradicts(const DriverSettings& s);
ArchiveChoice archiveChoice(const DriverSettings& s);
// Whether the settings code colour or grey pictures as JPEG 2000.
bool asksJpeg2000(const DriverSettings& s);

// "PDF/A-1b" ... for a level; "" for none.
const char* pdfaName(PdfaConformance level);
// One line for each thing the choice changes or leaves out, in English, for
// the job's report.
std::vector<std::string> archiveNotes(const ArchiveChoice& choice);

}  // namespace velmocommon
