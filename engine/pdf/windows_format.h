// Formatted text by the rules of the Windows wvsprintfA function, which every
// piece of PDF syntax the engine writes goes through.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

namespace korvi {

// The longest text one formatted write produces (a 1024-byte buffer with its NUL).
inline constexpr std::size_t kFormatLimit = 1023;

// Supports %d %i %u %x %X %c %s %% with the flags "-", "0" and "#", a width, a
// precision and the size prefixes "l" and "h" (every integer is 32 bits).
// Output beyond kFormatLimit characters is cut off.
std::string windowsFormatV(const char* format, std::va_list args);

}  // namespace korvi
