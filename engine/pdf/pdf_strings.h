// Byte-level forms of PDF strings: escaping for literal strings and the
// UTF-16 forms of text strings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace korvi {

// Escapes every byte for use inside a literal string: backspace, tab, line
// feed, form feed and carriage return become \b \t \n \f \r; "(", ")" and "\"
// get a backslash; every other byte stays as it is (no octal escapes).
std::string escapeLiteralBytes(const std::uint8_t* bytes, std::size_t n);

// "<FEFF" then each code unit as four upper-case hexadecimal digits, then ">".
std::string hexTextString(std::u16string_view text);

// "(" 0xFE 0xFF, the code units big-endian, ")": the unescaped literal form
// of a text string, ready to be encrypted between its parentheses.
std::string literalTextStringBytes(std::u16string_view text);

}  // namespace korvi
