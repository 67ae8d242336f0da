// The names and codings a font gets from its character set: the code page of
// its text, whether it is written with two-byte codes, the /Encoding name, the
// CID ordering, and the /BaseFont name with its subset tag.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace korvi {

// The Windows code page of a character set (0: the system's default).
std::uint32_t codePageOf(std::uint8_t charSet);
bool isTwoByteCodePage(std::uint32_t codePage);

// The predefined CMap of a Chinese, Japanese or Korean character set, else
// "WinAnsiEncoding"; "Identity-H"/"-V" when the text is coded by glyph index
// (needsUnicode, or an embedded font with a CMap name).
std::string encodingName(std::uint8_t charSet, bool vertical, bool needsUnicode, bool embed);

// The CIDSystemInfo ordering, with its parentheses: "(Japan1)" ...
std::string_view orderingOf(std::uint8_t charSet);

// A font name as a PDF name body: blanks become "_", and bytes a name cannot
// hold are written as #xx.
std::string pdfNameOf(std::string_view fontName);

}  // namespace korvi
