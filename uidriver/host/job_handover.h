// A start of document decided beforehand, without asking: the destination,
// the existing-file action and the document information handed to the
// graphics driver by its private escapes. The tests, the test page and
// 'velmopdf printjob -o' print so; the save flow (uidriver/events) decides
// the same values by asking.
#pragma once

#include "hostgdi/front/print_job.h"
#include "hostgdi/front/printer_dc.h"
#include "platform/wintypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korvipdu {

struct JobDocument {
    WString destination;                  // the PDF file the user receives
    std::uint8_t existingFileAction = 1;  // 0 ask, 1 overwrite, 2 append, 3 insert
    WString writePath;                    // the file the engine writes; empty: the destination
    WString title;
    WString subject;
    WString author;
    WString keywords;
    WString creator;
    WString producer;
};

// Sends the three escapes. The texts are cut to their slots; a path that does
// not fit its slot is refused rather than cut, since a cut path names another
// file. False, with the reason in `error`, when a path is too long or the
// driver refuses an escape.
bool handOverJob(hostgdi::PrinterDC& dc, const JobDocument& document, std::string& error);

// Makes the job hand `document` over once it has started.
void handOverAtStart(hostgdi::PrintJob& job, JobDocument document);
// The same for a new or overwritten file at `destination`, without texts.
void handOverAtStart(hostgdi::PrintJob& job, WString destination);

struct CutText {
    const char* name;  // "title", "subject", ...
    std::size_t kept;  // characters (UTF-16 units) that fit
};
// The texts handOverJob cuts to fit their slots, for telling the user.
std::vector<CutText> textsCutToFit(const JobDocument& document);

}  // namespace korvipdu
