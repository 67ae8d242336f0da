// The text calls' decisions that do not need a font file: the single-byte
// code of a character and whether a face is embedded.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace velmocommon {
struct DriverSettings;
}

namespace korvipdf::textcalls {

// The character's code in the Windows Latin encoding, or nothing.
std::optional<std::uint8_t> singleByteCode(char16_t c);

// Whether the face (a leading "@" ignored) is embedded: the built-in list,
// then the embed list, then the no-embed list, then "embed all fonts". Names
// compare exactly, case included.
bool embedDecision(const velmocommon::DriverSettings& settings, std::u16string_view faceName);

}  // namespace korvipdf::textcalls
