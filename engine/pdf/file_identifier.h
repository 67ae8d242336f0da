// The two halves of a file's /ID.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace korvi {

using FileIdentifier = std::array<std::uint8_t, 32>;

// First half: MD5 over the path's UTF-16 code units (little-endian) and the
// time formatted "%010d". Second half: MD5 over "%08d" of one draw of the C
// runtime's generator seeded with the output position.
FileIdentifier makeFileIdentifier(std::u16string_view path, std::uint32_t secondsSince1970, std::int32_t position);

// "/ID [<first half>< second half>]\r\n" in upper-case hexadecimal.
std::string identifierLine(const FileIdentifier& id);

}  // namespace korvi
