// Where a job's PDF is written: under a temporary name beside its destination,
// which takes the destination's name only once the file is complete. A failed
// or abandoned job so never damages a file the user already has there, and two
// jobs to one destination never write into the same file. A destination that
// is itself a temporary of this process (a command's) is written in place.
#pragma once

#include "platform/file_replacement.h"
#include "platform/wintypes.h"

#include <memory>
#include <string>

namespace korvipdf {

struct JobFile {
    // Null until the job's file is planned; moves with the job on a reset.
    std::unique_ptr<platform::FileReplacement> replacement;
    // Where a complete file that could not take its destination's place is
    // kept instead; empty while the pages went where they were meant to.
    WString keptPages;

    // What the engine writes; empty when there is no file to write.
    WString path() const { return replacement ? replacement->temporary() : WString(); }
};

// Plans the file of a job for `destination`. False, with the cause in
// `why`, when no file can be written there (not a regular file, no folder,
// no access) or its path would not fit the engine's record.
bool planJobFile(JobFile& file, const WString& destination, std::string& why);
// Gives a complete file its destination's name, or removes an incomplete one.
// True when the destination now holds the complete file. A complete file
// that cannot take its place (the destination locked, made read-only or a
// folder, the folder's rights changed) leaves the destination as it was and
// is kept: beside it as "NAME (new pages).pdf" (platform::keepNewPages; a
// NAME too long for that cut short), or where it was written when nothing
// can be made there. `keptPages` then says
// where, and `why` why, with where.
bool settleJobFile(JobFile& file, bool complete, std::string& why);

}  // namespace korvipdf
