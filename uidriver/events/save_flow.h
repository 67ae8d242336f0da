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

namespace korvipdu {

enum class StartResult {
    Started,    // the driver holds the destination, the action and the document information
    Cancelled,  // the user cancelled: the job is to be cancelled
    Failed,     // an escape failed, or nothing could be decided without asking
};

// The existing-file actions of the settings record.
enum : std::uint8_t { kActionAsk = 0, kActionOverwrite = 1, kActionAppend = 2, kActionInsert = 3 };

// The longest path a path field holds (260 units with the terminator).
inline constexpr std::size_t kMaxPathLength = 259;

// The start of the document. `documentName` is the application's (absent:
// none given); `jobId` names the temporary merge file.
StartResult startDocument(SaveSystem& system, std::uint32_t jobId, const std::optional<WString>& documentName);

// The end of the document: the merge when the new pages go into an existing
// file, the end notification, and the finished file opened when the settings
// say so. False only when the settings cannot be read back.
bool endDocument(SaveSystem& system);

// The temporary file the new pages of job `jobId` are written to before
// they are merged.
WString temporaryMergeFile(SaveSystem& system, std::uint32_t jobId);

// The three hand-over escapes. False when the path does not fit its field
// or the driver refuses.
bool sendOutputPath(DriverEscapes& driver, const WString& destination);
bool sendAppendMode(DriverEscapes& driver, std::uint8_t action);
bool sendDocumentInfo(DriverEscapes& driver, const DocInfoBlock& info);
bool readSettings(DriverEscapes& driver, velmocommon::DriverDevmode& devmode);

}  // namespace korvipdu
