// Conversion between UTF-16 text and the system's ANSI code page (1252 on the host).
#pragma once

#include "platform/wintypes.h"

#include <string>

namespace platform {

// Every character without a mapping becomes "?".
std::string toAnsi(WStringView text);

// One character in a Windows code page (0: the system's ANSI page): one byte,
// or two with the lead byte first; `defaultChar` when the page lacks it.
std::string toCodePage(unsigned codePage, char16_t character, char defaultChar);

// The character of a one- or two-byte code (lead byte in the high byte) of a
// Windows code page; 0 when the page has none.
char16_t fromCodePage(unsigned codePage, unsigned code);

// 8-bit text of the system's ANSI code page (a double-byte page's codes
// lead byte first) as UTF-16; a code without a character becomes "?".
WString fromAnsi(std::string_view bytes);

}  // namespace platform
