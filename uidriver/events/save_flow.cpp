/*
 * Runs the start and the end of a printed document against an abstract system and keeps no state
 * of its own between the two. The start reads the driver's settings, settles a destination in a
 * loop that can fall back to asking, decides what becomes of an existing file, and then sends the
 * append mode and the document information, the output path having gone first. The end reads the
 * settings again and takes the destination, the write path and the action from them, so it depends
 * on what the start handed over. Only append and insert use a temporary file and a merge.
 */
#include "uidriver/events/save_flow.h"

#include "common/driver_escapes.h"
#include "common/string_pool.h"
#include "platform/fixed_string.h"
#include "uidriver/events/document_name.h"

#include <string>
#include <vector>

using velmocommon::DriverDevmode;
using velmocommon::DriverSettings;
using velmocommon::ESC_GET_SETTINGS;
using velmocommon::ESC_SET_APPEND_MODE;
using velmocommon::ESC_SET_DOCINFO;
using velmocommon::ESC_SET_OUTPUT_PATH;
using velmocommon::PoolEntry;
using velmocommon::kAppendModeSize;
using velmocommon::kDocInfoBlockSize;
using velmocommon::kOutputPathSize;
using velmocommon::kOutputPathUnits;
using velmocommon::poolString;

namespace korvipdu {
namespace {

constexpr WCHAR kPdf[] = UTF16(".pdf");

// Widens each char by itself, which is right for ASCII only; the callers pass decimal digits.
WString toWString(const std::string& ascii) { return WString(ascii.begin(), ascii.end()); }

// The path chosen for one destination mode, or why there is none.
struct Choice {
    StartResult stop = StartResult::Started;  // Started: `path` holds the choice
    WString path;
};

bool endsWithSeparator(SaveSystem& system, const WString& folder) {
    // A forward slash counts beside the system's own separator, so a folder ending in either gets
    // no second one.
    return !folder.empty() && (folder.back() == system.separator() || folder.back() == UTF16('/'));
}

// The suggestion of the Save-As dialog: the cleaned name and ".pdf", the
// name shortened to fit the dialog's path field (it is only a proposal).
WString suggestedName(const WString& cleaned) {
    // std::size counts the terminator, so ".pdf" takes 5 - 1 = 4 units and the name keeps at most
    // 259 - 4 = 255.
    const std::size_t room = kMaxPathLength - (std::size(kPdf) - 1);
    return cleaned.substr(0, room) + kPdf;
}

// Each round starts from the suggested name again, so a rejected path is not offered back. The
// loop ends when the user cancels, nobody can be asked, or the path fits.
Choice askForFile(SaveSystem& system, const WString& cleaned, DocInfoBlock& info) {
    for (;;) {
        WString path = suggestedName(cleaned);
        switch (system.chooseFile(path, info)) {
        case Answer::Cancelled:
            return {StartResult::Cancelled, {}};
        case Answer::Unavailable:
            return {StartResult::Failed, {}};
        case Answer::Chosen:
            break;
        }
        // The extension is added before the length is measured: a typed path of 257 units without
        // it becomes 261 and is asked for again.
        if (!hasPdfExtension(path)) path += kPdf;
        if (path.size() <= kMaxPathLength) return {StartResult::Started, path};
        system.tell(Notice::PathTooLong, path, {});
    }
}

// The path of a destination mode that does not ask; empty after telling the
// user why there is none.
WString configuredPath(SaveSystem& system, const DriverSettings& s, const WString& cleaned) {
    // startDocument calls this for modes 1 and 2 only, so whatever passes this test is mode 2.
    if (s.destinationMode == 1) {
        const WString folder = poolString(s, PoolEntry::OutputFolder);
        // An empty folder would write into the application's working folder.
        if (folder.empty()) {
            system.tell(Notice::NoOutputFolder, folder, {});
            return {};
        }
        if (!system.isFolder(folder)) {
            system.tell(Notice::FolderMissing, folder, {});
            return {};
        }
        WString path = folder;
        if (!endsWithSeparator(system, folder)) path += system.separator();
        path += cleaned + kPdf;
        // Unlike the dialog's suggestion, the name is not shortened here: a path that is too long
        // is reported and given up.
        if (path.size() > kMaxPathLength) {
            system.tell(Notice::PathTooLong, path, {});
            return {};
        }
        return path;
    }
    // The configured file is taken as it stands, with no extension added and no length check;
    // startDocument measures it.
    const WString file = poolString(s, PoolEntry::OutputFile);
    if (file.empty()) system.tell(Notice::NoOutputFile, file, {});
    return file;
}

bool sendEscape(DriverEscapes& driver, std::uint32_t code, const void* in, std::uint32_t size) {
    return driver.escape(code, in, size, nullptr, 0) > 0;
}

// The order matters: presetProperties runs last so that a title given beforehand replaces the
// application's document name. Without a name the title keeps the zeros the caller set.
void fillIdentity(SaveSystem& system, const std::optional<WString>& documentName, DocInfoBlock& info) {
    if (documentName) velmo::writeSlot(info.title, *documentName);
    velmo::writeSlot(info.author, system.userName());
    velmo::writeSlot(info.creator, system.applicationName());
    velmo::writeSlot(info.producer, system.producerText());
    system.presetProperties(info);
}

// Keeps the new pages of a merge that did not happen beside the destination,
// under a name that replaces nothing: "NAME (new pages).pdf", then
// "NAME (new pages 2).pdf" and on. Where they are now.
WString keepNewPages(SaveSystem& system, const WString& newPath, const WString& destination) {
    WString stem = destination;
    if (hasPdfExtension(stem)) stem.resize(stem.size() - 4);
    for (int n = 1; n <= 99; ++n) {
        WString kept = stem + UTF16(" (new pages");
        if (n > 1) kept += WString(UTF16(" ")) + toWString(std::to_string(n));
        kept += UTF16(")");
        kept += kPdf;
        // Later numbers only make the name longer, so trying them would be pointless.
        if (kept.size() > kMaxPathLength) break;
        // moveToNewName refuses an existing name itself, which covers a file that appears after
        // the check. A move that fails for another reason also goes on to the next number.
        if (!system.exists(kept) && system.moveToNewName(newPath, kept)) return kept;
    }
    return newPath;  // it stays in the temporary folder
}

}  // namespace

// The name depends only on the folder and the job number, so SavedJob::outcome can compute it
// again to delete the file. Two jobs sharing a number would share the file.
WString temporaryMergeFile(SaveSystem& system, std::uint32_t jobId) {
    return system.temporaryFolder() + UTF16("KorviPDCoreAppendReplace") + toWString(std::to_string(jobId)) + kPdf;
}

bool readSettings(DriverEscapes& driver, DriverDevmode& devmode) {
    return driver.escape(ESC_GET_SETTINGS, nullptr, 0, &devmode, sizeof devmode) > 0;
}

bool sendOutputPath(DriverEscapes& driver, const WString& destination) {
    // The block is sent at its full size whatever the path's length, so it starts zeroed to leave
    // no stray stack contents behind the path.
    WCHAR path[kOutputPathUnits] = {};
    if (!velmo::fitsSlot(path, destination)) return false;
    velmo::writeSlot(path, destination);
    static_assert(sizeof path == kOutputPathSize);
    return sendEscape(driver, ESC_SET_OUTPUT_PATH, path, sizeof path);
}

bool sendAppendMode(DriverEscapes& driver, std::uint8_t action) {
    return sendEscape(driver, ESC_SET_APPEND_MODE, &action, kAppendModeSize);
}

bool sendDocumentInfo(DriverEscapes& driver, const DocInfoBlock& info) {
    static_assert(sizeof info == kDocInfoBlockSize);
    return sendEscape(driver, ESC_SET_DOCINFO, &info, sizeof info);
}

// Works on a local copy of the settings. The action changed here reaches the driver through
// sendAppendMode; the changed destination mode is not sent and lasts for this call only.
StartResult startDocument(SaveSystem& system, std::uint32_t jobId, const std::optional<WString>& documentName) {
    DriverDevmode devmode;
    if (!readSettings(system, devmode)) return StartResult::Failed;
    DriverSettings& s = devmode.settings;

    DocInfoBlock info{};
    fillIdentity(system, documentName, info);
    const WString cleaned = cleanDocumentName(documentName ? *documentName : WString());

    WString destination;
    for (;;) {
        if (s.destinationMode == 1 || s.destinationMode == 2) {
            destination = configuredPath(system, s, cleaned);
        } else {
            const Choice choice = askForFile(system, cleaned, info);
            if (choice.stop != StartResult::Started) return choice.stop;
            destination = choice.path;
        }
        // This matters for mode 2, whose file has not been measured yet; the other two ways have
        // checked their length already.
        if (!destination.empty() && destination.size() > kMaxPathLength) {
            system.tell(Notice::PathTooLong, destination, {});
            destination.clear();
        }
        // A new file passes without being opened; an existing one must open first. An empty
        // destination has already been explained to the user, so it gets no second message below.
        if (!destination.empty() && (!system.exists(destination) || system.openExclusively(destination))) break;
        if (!destination.empty()) system.tell(Notice::OpenFailed, destination, {});
        // Whatever stood in the way, the user chooses the file next, as often as needed.
        if (!system.canChooseFile()) return StartResult::Failed;
        // Sends the next round to askForFile; with the old mode the same configured path would be
        // tried forever.
        s.destinationMode = 0;
    }

    WString writePath;
    if (!system.exists(destination)) {
        // A stored append or insert must not survive for a new file: with 2 left in the record,
        // endDocument would see a merge to do. Sending 0 prevents that.
        s.existingFileAction = kActionAsk;
        if (!sendOutputPath(system, destination)) return StartResult::Failed;
    } else {
        if (!sendOutputPath(system, destination)) return StartResult::Failed;
        // A reference, so the user's answer lands in the record that sendAppendMode reads below.
        std::uint8_t& action = s.existingFileAction;
        // A value the record does not know is asked about, never taken for an overwrite.
        if (action > kActionInsert) action = kActionAsk;
        if (action == kActionAsk) {
            switch (system.chooseExistingFileAction(destination, action)) {
            case Answer::Cancelled:
                return StartResult::Cancelled;
            case Answer::Unavailable:
                return StartResult::Failed;
            case Answer::Chosen:
                break;
            }
        }
        // The existing file has to stay whole until the merge, so the job writes its pages
        // elsewhere.
        if (action == kActionAppend || action == kActionInsert) {
            writePath = temporaryMergeFile(system, jobId);
            if (writePath.size() > kMaxPathLength) {
                system.tell(Notice::PathTooLong, writePath, {});
                return StartResult::Failed;
            }
        }
    }
    // Still empty means a new or overwritten file. fileToWrite may name another file than the
    // destination, so its length is checked anew.
    if (writePath.empty()) {
        writePath = system.fileToWrite(destination);
        if (writePath.empty()) return StartResult::Failed;
        if (writePath.size() > kMaxPathLength) {
            system.tell(Notice::PathTooLong, writePath, {});
            return StartResult::Failed;
        }
    }
    if (!sendAppendMode(system, s.existingFileAction)) return StartResult::Failed;
    velmo::writeSlot(info.writePath, writePath);
    if (!sendDocumentInfo(system, info)) return StartResult::Failed;
    // Reached only after all the escapes succeeded; it announces the final destination, not the
    // temporary file.
    system.notifyStart(destination);
    return StartResult::Started;
}

bool endDocument(SaveSystem& system) {
    DriverDevmode devmode;
    if (!readSettings(system, devmode)) return false;
    const DriverSettings& s = devmode.settings;
    const WString destination = poolString(s, PoolEntry::DestinationPath);
    const WString writePath = poolString(s, PoolEntry::WritePath);
    bool finished = true;
    const bool merging = s.existingFileAction == kActionAppend || s.existingFileAction == kActionInsert;
    // The comparison keeps a file from being merged into itself and then removed as the temporary
    // one.
    if (merging && !writePath.empty() && writePath != destination) {
        if (!system.exists(writePath)) {
            finished = false;  // the job printed nothing: the existing file stays as it is
        } else {
            const MergeResult merged =
                system.merge(writePath, destination, s.existingFileAction == kActionInsert);
            if (merged == MergeResult::Merged) {
                // The temporary file goes only once its pages are in the destination.
                system.removeFile(writePath);
            } else {
                // The existing file is unchanged; the new pages must not be lost with the temporary file.
                finished = false;
                const WString kept = keepNewPages(system, writePath, destination);
                system.tell(merged == MergeResult::Failed ? Notice::MergeFailed : Notice::MergeUnavailable,
                            destination, kept);
            }
        }
    }
    system.notifyEnd();
    if (s.openAfterCreate != 0 && finished) system.openFile(destination);
    // True even after a failed merge: that failure travels through tell, and only keeps the file
    // from being opened.
    return true;
}

}  // namespace korvipdu
