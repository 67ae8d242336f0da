// Merging two PDF files: the new document's pages are appended to (or
// inserted before) those of the existing file, which is replaced only by a
// complete merged file that reads back correctly.
#pragma once

#include "platform/wintypes.h"

#include <string>
#include <vector>

namespace korvipdc {

struct MergeOutcome {
    bool ok = false;
    std::string error;  // one sentence for the user when not ok
    // When ok: what the user should know of the merged file, a sentence each
    // (the PDF/A level the existing file claimed and this one does not, the
    // new pages' protection that it does not keep).
    std::vector<std::string> notes;
};

// Reads both files, writes the merged document into a new file in the
// existing file's folder and puts it in the existing file's place in one
// step. On failure the existing file is untouched and nothing is left behind.
MergeOutcome mergeFiles(WStringView newPath, WStringView existingPath, bool insertAtBeginning);

}  // namespace korvipdc
