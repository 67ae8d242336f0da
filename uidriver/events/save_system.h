// What the start and end of a document ask of the system: the escapes to the
// graphics driver, the user (dialogs or a terminal, messages), files, the
// merge library, the shell and a companion window. Windows answers with the
// real calls (uidriver/win32/save_system_win32), the velmopdf command with its
// own (uidriver/host/host_save_system), the tests with a fake.
#pragma once

#include "common/driver_devmode.h"
#include "common/driver_escapes.h"
#include "engine/pdf/records.h"
#include "platform/wintypes.h"

#include <cstdint>
#include <vector>

namespace korvipdu {

// The answer of a question put to the user.
enum class Answer {
    Chosen,
    Cancelled,    // the user said no: the job is cancelled
    Unavailable,  // nobody can be asked (the host without a terminal)
};

// What the user is told. Each names `path` (and `other` where it says so).
enum class Notice {
    OpenFailed,        // the destination exists but cannot be opened exclusively
    NoOutputFolder,    // destination mode 1 without an output folder
    FolderMissing,     // the output folder `path` does not exist
    NoOutputFile,      // destination mode 2 without an output file
    PathTooLong,       // `path` does not fit the 259 characters of a path field
    MergeFailed,       // the merge into `path` failed; the new pages are in `other`
    MergeUnavailable,  // no merge library: the new pages are in `other`
    RelativePath,      // the stored output folder or file `path` is no full path
    ReplaceFailed,     // the file written for `path` could not take its place; the new pages are in `other`
};

enum class MergeResult { Merged, Failed, Unavailable };

// A file the settings name to attach that the document was written without.
struct LeftOutAttachment {
    WString path;
    velmocommon::AttachmentProblem problem;
};

// The graphics driver's private escapes on the job's device context.
class DriverEscapes {
public:
    virtual ~DriverEscapes() = default;
    // ExtEscape: > 0 when the driver did it.
    virtual int escape(std::uint32_t code, const void* in, std::uint32_t inSize, void* out,
                       std::uint32_t outSize) = 0;
};

class SaveSystem : public DriverEscapes {
public:

    // Who prints: the logged-on user, the printing application, the producer.
    virtual WString userName() = 0;
    virtual WString applicationName() = 0;
    virtual WString producerText() = 0;
    // Document properties given beforehand (the host's command line); Windows
    // asks for them in the Save-As dialog instead.
    virtual void presetProperties(DocInfoBlock& info) = 0;
    // The file the engine writes for a new or overwritten `destination`:
    // the destination itself on Windows; the host command writes beside it a
    // file that takes its place only when the whole job succeeded. Empty,
    // after telling why, when nothing can be written there.
    virtual WString fileToWrite(const WString& destination) = 0;
    // Puts the finished file of fileToWrite in the destination's place (when
    // it is another file); false, the destination as it was and `written`
    // still there, when it cannot.
    virtual bool putInPlace(const WString& written, const WString& destination) = 0;

    // The Save-As question. `path` comes in with the suggested name and goes
    // out with the chosen path; the document properties may be edited on the
    // way (`info`).
    virtual Answer chooseFile(WString& path, DocInfoBlock& info) = 0;
    // Whether chooseFile can ask at all (a fallback to it is then possible).
    virtual bool canChooseFile() = 0;
    // The Confirmation question for an existing `path`: overwrite, append or
    // insert at the beginning.
    virtual Answer chooseExistingFileAction(const WString& path, velmocommon::ExistingFileAction& action) = 0;
    virtual void tell(Notice notice, const WString& path, const WString& other) = 0;
    // The attachments `destination` was written without, each with why.
    virtual void tellLeftOut(const WString& destination, const std::vector<LeftOutAttachment>& attachments) = 0;

    virtual bool exists(const WString& path) = 0;
    virtual bool isFolder(const WString& path) = 0;
    // Opens the existing file for reading and writing with no sharing, and
    // closes it again: false when it is locked, read-only or not accessible.
    virtual bool openExclusively(const WString& path) = 0;
    // The folder of temporary files, ending with a separator.
    virtual WString temporaryFolder() = 0;
    // The separator of a path's parts.
    virtual WCHAR separator() = 0;
    // Whether `path` names its file wherever a program runs (from the root).
    virtual bool isFullPath(const WString& path) = 0;
    virtual bool removeFile(const WString& path) = 0;
    // Moves a file to a new name; false when `to` exists (nothing replaced).
    virtual bool moveToNewName(const WString& from, const WString& to) = 0;

    // MergePDF of the merge library.
    virtual MergeResult merge(const WString& newPath, const WString& existingPath, bool insertAtBeginning) = 0;
    // Opens the finished file with the desktop's program for it.
    virtual void openFile(const WString& path) = 0;
    // The companion window's notifications.
    virtual void notifyStart(const WString& destination) = 0;
    virtual void notifyEnd() = 0;
};

}  // namespace korvipdu
