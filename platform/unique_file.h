// Files with names that no other caller can get at the same time, readable by
// their owner alone: the engine's temporary image data in the temporary folder.
#pragma once

#include "platform/wintypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Creates a new, empty file in `folder` (which ends with a separator, or is
// empty for the current folder) named `stem`, random hexadecimal digits and
// ".tmp". Creation is exclusive, so two callers never get the same file.
// Returns its path, or an empty string when no file could be created.
WString createUniqueFile(WStringView folder, WStringView stem);

// A file of this process: createUniqueFile's file named `stem`, the process
// id and "-" before its digits, so that a later process can tell whose it is.
WString createProcessFile(WStringView folder, WStringView stem);
// Removes the files createProcessFile made in `folder` with `stem` for
// processes that have ended (killed before they could remove them), at most
// `most` of them; false when that many were removed and more may be left.
bool removeEndedProcessFiles(WStringView folder, WStringView stem, std::size_t most = SIZE_MAX);
// The process id that a name `stem`<pid>-<digits>.tmp carries; 0 for any other name.
std::uint32_t processFileOwner(WStringView fileName, WStringView stem);

namespace detail {
enum class CreateResult { Created, Exists, Failed };
// Creates `path` only if no file of that name exists.
CreateResult createNewFile(WStringView path);
// Bits that differ between processes and calls (process id, clock).
std::uint64_t entropy();
std::uint32_t currentProcessId();
// Whether the process runs (or may run: it is not ours to ask).
bool processRunning(std::uint32_t pid);
// The names of the files in a folder (ending with a separator), without it.
std::vector<WString> folderEntries(WStringView folder);
}  // namespace detail

}  // namespace platform
