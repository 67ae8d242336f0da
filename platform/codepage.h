// Conversion of UTF-16 text to the system's ANSI code page (1252 on the host).
#pragma once

#include "platform/wintypes.h"

#include <string>

namespace platform {

// Every character without a mapping becomes "?".
std::string toAnsi(WStringView text);

}  // namespace platform
