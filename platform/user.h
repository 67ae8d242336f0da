// Who runs the process, and how 8-bit text given by a caller names a file.
#pragma once

#include "platform/wintypes.h"

#include <string_view>

namespace platform {

// The user's login name (at most 64 UTF-16 units); empty when it cannot be told.
WString currentUserName();
// A path given as 8-bit text: the ANSI code page on win32; on the host the
// bytes of the file name as they are (UTF-8 when they are text).
WString pathFromSystemText(std::string_view text);

}  // namespace platform
