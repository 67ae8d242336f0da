// The system's folder browser, for the settings page that names the output
// folder. The host has none: it always reports a cancel. Free of the system
// headers, so that the engine's export units can use it.
#pragma once

#include <cstddef>

namespace platform {

// A UTF-16 unit as the system's headers spell it.
#ifdef _WIN32
using FolderChar = wchar_t;
#else
using FolderChar = char16_t;
#endif

// Shows the browser owned by `owner` (a window handle); true with the chosen
// folder's file-system path, NUL-terminated, in `path` (room for `capacity`
// units); false when the user cancels, or the choice has no such path or
// does not fit.
bool chooseFolder(void* owner, FolderChar* path, std::size_t capacity);

}  // namespace platform
