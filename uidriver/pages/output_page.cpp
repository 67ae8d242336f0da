/*
 * Carries the destination, existing-file action, attachments and PDF/A level between a settings
 * record and plain control values. outputInit fills the controls, showing 0 for an out-of-range
 * mode or action. outputApply checks the path its mode needs, then edits a copy of the record and
 * assigns it back once all the texts have fitted. sheetApply judges a whole record, so it needs
 * the pages' values already written.
 */
#include "uidriver/pages/output_page.h"

#include "common/archive_choice.h"
#include "common/string_pool.h"
#include "platform/files.h"
#include "uidriver/res/resource_ids.h"

#include <algorithm>

using velmocommon::DriverSettings;
using velmocommon::PoolEntry;
using velmocommon::poolList;
using velmocommon::poolString;
using velmocommon::setPoolList;
using velmocommon::setPoolString;

namespace korvipdu::pages {

namespace {

// Empty text counts as blank too, because all_of is true for an empty range.
bool blank(WStringView text) {
    return std::all_of(text.begin(), text.end(), [](WCHAR c) { return c == ' ' || c == '\t'; });
}

}  // namespace

OutputControls outputInit(const DriverSettings& s) {
    OutputControls c;
    c.destinationMode = s.destinationMode == 1 || s.destinationMode == 2 ? s.destinationMode : 0;
    c.existingFileAction = s.existingFileAction <= 3 ? s.existingFileAction : 0;
    c.folder = poolString(s, PoolEntry::OutputFolder);
    c.file = poolString(s, PoolEntry::OutputFile);
    c.attachments = poolList(s, PoolEntry::Attachments);
    c.pdfaConformance = static_cast<int>(velmocommon::pdfaConformanceOf(s));
    return c;
}

OutputEnabling outputEnabling(const OutputControls& c) { return {c.destinationMode == 1, c.destinationMode == 2}; }

PageResult outputApply(const OutputControls& c, DriverSettings& s) {
    // Only the path of the chosen mode is checked; with mode 0, both may be blank or relative and
    // are still stored.
    if (c.destinationMode == 1 && blank(c.folder)) return PageResult::refused(IDS_REFUSE_FOLDER);
    if (c.destinationMode == 2 && blank(c.file)) return PageResult::refused(IDS_REFUSE_FILE);
    // Stored, a relative path would be taken from whichever folder a program prints from.
    if (c.destinationMode == 1 && !platform::isAbsolutePath(c.folder))
        return PageResult::refused(IDS_REFUSE_RELATIVE_FOLDER);
    if (c.destinationMode == 2 && !platform::isAbsolutePath(c.file)) return PageResult::refused(IDS_REFUSE_RELATIVE_FILE);
    // The pool setters below can fail after earlier ones have succeeded, so they work on a copy; a
    // refusal then leaves the caller's record untouched.
    DriverSettings next = s;
    next.destinationMode = static_cast<std::uint8_t>(c.destinationMode == 1 || c.destinationMode == 2 ? c.destinationMode : 0);
    next.existingFileAction = static_cast<std::uint8_t>(c.existingFileAction >= 0 && c.existingFileAction <= 3 ? c.existingFileAction : 0);
    // An index outside 0 to 3, such as -1, is stored as 0.
    next.pdfaConformance = static_cast<std::uint8_t>(c.pdfaConformance >= 0 && c.pdfaConformance <= 3 ? c.pdfaConformance : 0);
    std::vector<WString> attachments;
    for (const WString& path : c.attachments)
        if (!path.empty()) attachments.push_back(path.substr(0, kMaxPath));
    if (!setPoolString(next, PoolEntry::OutputFolder, WStringView(c.folder).substr(0, kMaxPath)) ||
        !setPoolString(next, PoolEntry::OutputFile, WStringView(c.file).substr(0, kMaxPath)) ||
        !setPoolList(next, PoolEntry::Attachments, attachments))
        return PageResult::refused(IDS_REFUSE_LISTS_FULL);
    s = next;
    return PageResult::applied();
}

PageResult sheetApply(const DriverSettings& s) {
    return velmocommon::archiveContradicts(s) ? PageResult::refused(IDS_REFUSE_PDFA_PASSWORD) : PageResult::applied();
}

}  // namespace korvipdu::pages
