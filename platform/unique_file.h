// Files with names that no other caller can get at the same time, readable by
// their owner alone: the engine's temporary image data in the temporary folder.
#pragma once

#include "platform/wintypes.h"

#include <cstdint>

namespace platform {

// Creates a new, empty file in `folder` (which ends with a separator, or is
// empty for the current folder) named `stem`, random hexadecimal digits and
// ".tmp". Creation is exclusive, so two callers never get the same file.
// Returns its path, or an empty string when no file could be created.
WString createUniqueFile(WStringView folder, WStringView stem);

namespace detail {
enum class CreateResult { Created, Exists, Failed };
// Creates `path` only if no file of that name exists.
CreateResult createNewFile(WStringView path);
// Bits that differ between processes and calls (process id, clock).
std::uint64_t entropy();
}  // namespace detail

}  // namespace platform
