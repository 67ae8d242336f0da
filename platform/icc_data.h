// Reading the parts of an ICC profile the product needs from its bytes:
// the header's data colour space and the text of the 'desc' tag. Every
// offset and length is checked against the bytes given.
#pragma once

#include "platform/color.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// False when the bytes do not begin with a profile header.
bool iccHeaderSpace(const std::uint8_t* data, std::size_t n, ProfileSpace& out);
// The data of tag `signature` in a whole profile; false when absent or out of bounds.
bool iccFindTag(const std::uint8_t* data, std::size_t n, std::uint32_t signature, const std::uint8_t*& tag,
                std::size_t& length);
// The 8-bit text of a description tag's data: the ASCII part of the 'desc'
// type, or the first (preferably English) record of the 'mluc' type with
// characters outside ASCII written as '?'.
bool iccDescriptionText(const std::uint8_t* tag, std::size_t n, std::string& out);

constexpr std::uint32_t kIccDescTag = 0x64657363;  // 'desc'

}  // namespace platform
