// The start and the end of a printed document, written once over SaveSystem:
// where the PDF goes (Save-As, the output folder or the fixed file), what
// happens to an existing file (overwrite, append, insert), the hand-over to
// the graphics driver by its private escapes, and at the end the merge and
// the opening of the finished file.
#pragma once

#include "common/driver_devmode.h"
#include "uidriver/events/save_system.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvipdu {

enum class StartResult {
    Started,    // the driver holds the destination, the action and the document information
    Cancelled,  // the user cancelled: the job is to be cancelled
    Failed,     // an escape failed, or nothing could be decided without asking
};

using velmocommon::DestinationMode;
using velmocommon::ExistingFileAction;

// The longest path a path field holds (260 units with the terminator).
inline constexpr std::size_t kMaxPathLength = 259;

// The destination of a job, once chosen.
struct Destination {
    StartResult outcome = StartResult::Started;  // Started: `path` is the destination
    WString path;
};

// How a job writes its destination.
enum class WriteMode : std::uint8_t {
    NewFile,    // nothing is there yet
    Overwrite,  // the existing file is replaced
    Append,     // the new pages go after the existing file's, through the temporary merge file
    Insert,     // the same, before them
};

// What the start of a document decided for the job: the hand-over to the
// driver, and what the end of the document does. The job's caller keeps it
// from the start to the end.
struct WritePlan {
    StartResult outcome = StartResult::Started;  // Started: the rest holds the plan
    WString destination;                         // the file the user gets
    WString writePath;                           // the file the engine writes
    WriteMode mode = WriteMode::NewFile;
    bool openAfterCreate = false;                // the finished file is opened
};

// The start of the document. `documentName` is the application's (absent:
// none given); `jobId` names the temporary merge file.
WritePlan startDocument(SaveSystem& system, std::uint32_t jobId, const std::optional<WString>& documentName);

// The destination in `mode` (Save-As when the mode's own choice is missing,
// too long or locked, as often as the user can be asked); the Save-As
// dialog may edit the document information on the way.
Destination chooseDestination(SaveSystem& system, DestinationMode mode, const velmocommon::DriverSettings& settings,
                              const WString& cleanedName, DocInfoBlock& info);
// How the job writes `destination`: a new file, or the existing one
// overwritten, appended to or inserted into as `action` says (asked when it
// says Ask, or holds a value the record does not know).
WritePlan planWrite(SaveSystem& system, std::uint32_t jobId, const WString& destination, std::uint8_t action);

// The end of the document of the job `job` started: the merge when the new
// pages go into an existing file, the end notification, and the finished
// file opened when the settings said so. False when the job never started.
bool endDocument(SaveSystem& system, const WritePlan& job);

// The temporary file the new pages of job `jobId` are written to before
// they are merged.
WString temporaryMergeFile(SaveSystem& system, std::uint32_t jobId);

// The three hand-over escapes. False when the path does not fit its field
// or the driver refuses. A new file is handed over as action Ask: nothing
// is to be merged at the end.
bool sendOutputPath(DriverEscapes& driver, const WString& destination);
bool sendAppendMode(DriverEscapes& driver, std::uint8_t action);
bool sendDocumentInfo(DriverEscapes& driver, const DocInfoBlock& info);
bool readSettings(DriverEscapes& driver, velmocommon::DriverDevmode& devmode);
// What the PDF/A setting changed of the driver's last job, or why its file
// claims no level: one line each (ESC_GET_ARCHIVE_NOTES); none when the
// driver has nothing to say.
std::vector<std::string> readArchiveNotes(DriverEscapes& driver);

}  // namespace korvipdu
