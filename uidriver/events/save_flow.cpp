#include "uidriver/events/save_flow.h"

#include "common/driver_escapes.h"
#include "common/string_pool.h"
#include "platform/files.h"
#include "platform/fixed_string.h"
#include "uidriver/events/document_name.h"

#include <string>
#include <string_view>
#include <vector>

using velmocommon::AttachmentProblem;
using velmocommon::DriverDevmode;
using velmocommon::DriverSettings;
using velmocommon::ESC_GET_KEPT_PAGES;
using velmocommon::ESC_GET_LEFT_OUT_ATTACHMENTS;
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

bool endsWithSeparator(SaveSystem& system, const WString& folder) {
    // A forward slash counts beside the system's own separator, so a folder ending in either gets
    // no second one.
    return !folder.empty() && (folder.back() == system.separator() || folder.back() == UTF16('/'));
}

// The suggestion of the Save-As dialog: the cleaned name and ".pdf", the
// name shortened to what a file's name may be (it is only a proposal).
WString suggestedName(const WString& cleaned) { return platform::fittedName(cleaned, kPdf, 0, kMaxPathLength); }

// FNV-1a of the name's units.
std::uint32_t digestOf(const WString& name) {
    std::uint32_t h = 2166136261u;
    for (WCHAR c : name) h = (h ^ static_cast<std::uint32_t>(c)) * 16777619u;
    return h;
}

// The document's file in `folderPart` (which ends with a separator): the
// cleaned name and ".pdf". A name that does not fit (the path field, or what
// a file's name may be) keeps as much of itself as fits, then "~" and eight
// hexadecimal digits of the whole name's digest: two long names that begin
// alike stay two files, and one name is always the same file, to which the
// existing-file action applies as to any other.
WString documentFile(const WString& folderPart, const WString& cleaned) {
    const WString whole = cleaned + kPdf;
    if (platform::nameLength(whole) <= platform::kLongestName && folderPart.size() + whole.size() <= kMaxPathLength)
        return folderPart + whole;
    WString end = UTF16("~");
    const std::uint32_t digest = digestOf(cleaned);
    for (int shift = 28; shift >= 0; shift -= 4) end += static_cast<WCHAR>("0123456789abcdef"[(digest >> shift) & 15]);
    end += kPdf;
    return folderPart + platform::fittedName(cleaned, end, folderPart.size(), kMaxPathLength);
}

// Whether `path` fits the path fields of the hand-over; a path that does not
// is refused, saying so, and never cut.
bool fitsPathField(SaveSystem& system, const WString& path) {
    if (path.size() <= kMaxPathLength) return true;
    system.tell(Notice::PathTooLong, path, {});
    return false;
}

// The Save-As question; a chosen name gets ".pdf" unless it ends so.
Destination askForFile(SaveSystem& system, const WString& cleaned, DocInfoBlock& info) {
    WString path = suggestedName(cleaned);
    switch (system.chooseFile(path, info)) {
    case Answer::Cancelled:
        return {StartResult::Cancelled, {}};
    case Answer::Unavailable:
        return {StartResult::Failed, {}};
    case Answer::Chosen:
        break;
    }
    if (!hasPdfExtension(path)) path += kPdf;
    return {StartResult::Started, path};
}

// The path of the output folder or the fixed file; empty after telling the
// user why there is none.
WString configuredPath(SaveSystem& system, DestinationMode mode, const DriverSettings& s, const WString& cleaned) {
    // An empty or relative folder or file would be taken from the
    // application's working folder (the settings refuse both now; a record
    // stored before may hold one).
    const bool file = mode == DestinationMode::OutputFile;
    const WString stored = poolString(s, file ? PoolEntry::OutputFile : PoolEntry::OutputFolder);
    if (stored.empty()) {
        system.tell(file ? Notice::NoOutputFile : Notice::NoOutputFolder, stored, {});
        return {};
    }
    if (!system.isFullPath(stored)) {
        system.tell(Notice::RelativePath, stored, {});
        return {};
    }
    if (file) return stored;
    if (!system.isFolder(stored)) {
        system.tell(Notice::FolderMissing, stored, {});
        return {};
    }
    WString folderPart = stored;
    if (!endsWithSeparator(system, stored)) folderPart += system.separator();
    return documentFile(folderPart, cleaned);
}

// Whether a path can be the destination: it fits, and a file already there
// can be opened for writing (not locked, read-only or out of reach).
bool usableDestination(SaveSystem& system, const WString& path) {
    if (path.empty() || !fitsPathField(system, path)) return false;
    if (!system.exists(path) || system.openExclusively(path)) return true;
    system.tell(Notice::OpenFailed, path, {});
    return false;
}

// A mode the record does not know asks, as mode 0 does.
DestinationMode destinationModeOf(std::uint8_t stored) {
    const auto mode = static_cast<DestinationMode>(stored);
    return mode == DestinationMode::OutputFolder || mode == DestinationMode::OutputFile ? mode
                                                                                         : DestinationMode::SaveAs;
}

WriteMode writeModeOf(ExistingFileAction action) {
    switch (action) {
    case ExistingFileAction::Append:
        return WriteMode::Append;
    case ExistingFileAction::Insert:
        return WriteMode::Insert;
    default:
        return WriteMode::Overwrite;
    }
}

// The action byte of the hand-over. A new file has no existing-file action:
// it is handed over as Ask, which the end of the document reads as nothing
// to merge.
std::uint8_t actionByte(WriteMode mode) {
    switch (mode) {
    case WriteMode::NewFile:
        return static_cast<std::uint8_t>(ExistingFileAction::Ask);
    case WriteMode::Overwrite:
        return static_cast<std::uint8_t>(ExistingFileAction::Overwrite);
    case WriteMode::Append:
        return static_cast<std::uint8_t>(ExistingFileAction::Append);
    case WriteMode::Insert:
        return static_cast<std::uint8_t>(ExistingFileAction::Insert);
    }
    return 0;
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

// Keeps new pages that did not reach the destination beside it, under a
// name that replaces nothing (platform::keepNewPages). Where they are now.
WString keepNewPages(SaveSystem& system, const WString& newPath, const WString& destination) {
    const WString kept = platform::keepNewPages(destination, kMaxPathLength, [&](const WString& name) {
        return !system.exists(name) && system.moveToNewName(newPath, name);
    });
    return kept.empty() ? newPath : kept;  // it stays where it was written
}

// Where the driver kept the job's complete file because it could not take
// the place of the file it was written for; empty when it took it.
WString keptByDriver(DriverEscapes& driver) {
    WCHAR path[kOutputPathUnits] = {};
    if (driver.escape(ESC_GET_KEPT_PAGES, nullptr, 0, path, sizeof path) <= 0) return {};
    return velmo::readSlot<WString>(path);
}

// The attachments the driver says the job left out, from the entries of
// ESC_GET_LEFT_OUT_ATTACHMENTS (one that names no problem it knows is passed over).
std::vector<LeftOutAttachment> leftOutAttachments(DriverEscapes& driver) {
    // The paths come from the settings' string pool, with one unit more each.
    std::vector<char16_t> list(velmocommon::kStringPoolSize, u'\0');
    std::vector<LeftOutAttachment> out;
    if (driver.escape(ESC_GET_LEFT_OUT_ATTACHMENTS, nullptr, 0, list.data(),
                      static_cast<std::uint32_t>(list.size() * sizeof(char16_t))) <= 0)
        return out;
    list.back() = u'\0';
    for (std::size_t at = 0; at < list.size() && list[at] != u'\0';) {
        const std::u16string entry(list.data() + at);
        at += entry.size() + 1;
        const auto problem = static_cast<AttachmentProblem>(entry[0]);
        if (entry.size() < 2 || problem < AttachmentProblem::Missing || problem > AttachmentProblem::ArchiveLevel)
            continue;
        out.push_back({WString(entry.begin() + 1, entry.end()), problem});
    }
    return out;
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

std::vector<std::string> readArchiveNotes(DriverEscapes& driver) {
    char text[2048] = {};
    std::vector<std::string> lines;
    if (driver.escape(velmocommon::ESC_GET_ARCHIVE_NOTES, nullptr, 0, text, sizeof text) <= 0) return lines;
    std::string_view rest(text);
    for (std::size_t end; (end = rest.find('\n')) != std::string_view::npos; rest.remove_prefix(end + 1))
        lines.emplace_back(rest.substr(0, end));
    return lines;
}

Destination chooseDestination(SaveSystem& system, DestinationMode mode, const DriverSettings& settings,
                              const WString& cleanedName, DocInfoBlock& info) {
    for (;;) {
        Destination chosen;
        if (mode == DestinationMode::SaveAs) {
            chosen = askForFile(system, cleanedName, info);
            if (chosen.outcome != StartResult::Started) return chosen;
        } else {
            chosen.path = configuredPath(system, mode, settings, cleanedName);
        }
        if (usableDestination(system, chosen.path)) return chosen;
        // Whatever stood in the way, the user chooses the file next, as often as needed.
        if (!system.canChooseFile()) return {StartResult::Failed, {}};
        mode = DestinationMode::SaveAs;
    }
}

WritePlan planWrite(SaveSystem& system, std::uint32_t jobId, const WString& destination, std::uint8_t action) {
    WritePlan plan{StartResult::Started, destination, {}, WriteMode::NewFile};
    if (system.exists(destination)) {
        auto chosen = static_cast<ExistingFileAction>(action);
        // A value the record does not know is asked about, never taken for an overwrite.
        if (action > static_cast<std::uint8_t>(ExistingFileAction::Insert)) chosen = ExistingFileAction::Ask;
        if (chosen == ExistingFileAction::Ask) {
            switch (system.chooseExistingFileAction(destination, chosen)) {
            case Answer::Cancelled:
                return {StartResult::Cancelled, {}, {}, WriteMode::NewFile};
            case Answer::Unavailable:
                return {StartResult::Failed, {}, {}, WriteMode::NewFile};
            case Answer::Chosen:
                break;
            }
        }
        plan.mode = writeModeOf(chosen);
    }
    const bool merging = plan.mode == WriteMode::Append || plan.mode == WriteMode::Insert;
    // A file to write that is not there has been told about by the system.
    plan.writePath = merging ? temporaryMergeFile(system, jobId) : system.fileToWrite(destination);
    if (plan.writePath.empty() || !fitsPathField(system, plan.writePath)) plan.outcome = StartResult::Failed;
    return plan;
}

namespace {

// The destination, the action and the document information with the file to
// write, to the driver; then the start notification.
bool handOver(SaveSystem& system, const WritePlan& plan, DocInfoBlock& info) {
    if (!sendOutputPath(system, plan.destination) || !sendAppendMode(system, actionByte(plan.mode))) return false;
    velmo::writeSlot(info.writePath, plan.writePath);
    if (!sendDocumentInfo(system, info)) return false;
    system.notifyStart(plan.destination);
    return true;
}

}  // namespace

WritePlan startDocument(SaveSystem& system, std::uint32_t jobId, const std::optional<WString>& documentName) {
    const WritePlan failed{StartResult::Failed, {}, {}, WriteMode::NewFile, false};
    DriverDevmode devmode;
    if (!readSettings(system, devmode)) return failed;
    const DriverSettings& s = devmode.settings;

    DocInfoBlock info{};
    fillIdentity(system, documentName, info);
    const WString cleaned = cleanDocumentName(documentName ? *documentName : WString());

    const Destination destination =
        chooseDestination(system, destinationModeOf(s.destinationMode), s, cleaned, info);
    if (destination.outcome != StartResult::Started) return {destination.outcome, {}, {}, WriteMode::NewFile, false};
    WritePlan plan = planWrite(system, jobId, destination.path, s.existingFileAction);
    if (plan.outcome != StartResult::Started) return plan;
    plan.openAfterCreate = s.openAfterCreate != 0;
    return handOver(system, plan, info) ? plan : failed;
}

bool endDocument(SaveSystem& system, const WritePlan& job) {
    if (job.outcome != StartResult::Started) return false;
    const WString& destination = job.destination;
    // The driver writes beside the file it is given and renames at the end;
    // when that failed (on Windows, where it is given the destination), its
    // complete file is kept under another name, and the pages are there.
    const WString keptPages = keptByDriver(system);
    const WString& writePath = keptPages.empty() ? job.writePath : keptPages;
    bool finished = true;
    const bool merging = job.mode == WriteMode::Append || job.mode == WriteMode::Insert;
    if (merging && job.writePath != destination) {
        if (!system.exists(writePath)) {
            finished = false;  // the job printed nothing: the existing file stays as it is
        } else {
            const MergeResult merged = system.merge(writePath, destination, job.mode == WriteMode::Insert);
            if (merged == MergeResult::Merged) {
                system.removeFile(writePath);
            } else {
                // The existing file is unchanged; the new pages must not be lost with the temporary file.
                finished = false;
                const WString kept = keepNewPages(system, writePath, destination);
                system.tell(merged == MergeResult::Failed ? Notice::MergeFailed : Notice::MergeUnavailable,
                            destination, kept);
            }
        }
    } else if (!keptPages.empty()) {
        // The destination is as it was: the user is told where the pages are.
        finished = false;
        system.tell(Notice::ReplaceFailed, destination, keptPages);
    } else if (!merging && !writePath.empty() && writePath != destination && !system.putInPlace(writePath, destination)) {
        // A file written beside its destination that cannot take its place is kept, and said where.
        finished = false;
        system.tell(Notice::ReplaceFailed, destination, keepNewPages(system, writePath, destination));
    }
    if (const std::vector<LeftOutAttachment> leftOut = leftOutAttachments(system); !leftOut.empty())
        system.tellLeftOut(destination, leftOut);
    system.notifyEnd();
    if (job.openAfterCreate && finished) system.openFile(destination);
    return true;
}

}  // namespace korvipdu
