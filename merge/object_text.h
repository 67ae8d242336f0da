// The PDF text the merge writes for objects of the new document: values
// written again token by token with their references renumbered.
#pragma once

#include "merge/pdf_value.h"

#include <cstdint>
#include <string>
#include <unordered_map>

namespace korvipdc {

using Renumbering = std::unordered_map<std::int32_t, std::int32_t>;

void appendInteger(std::string& out, std::int64_t value);
// "(...)" with backspace, tab, line feed, form feed and carriage return as
// \b \t \n \f \r and "(", ")", "\" escaped; every other byte unchanged.
void appendLiteralString(std::string& out, std::string_view bytes);
// "n 0 R" with the new number; false when the number is not renumbered.
bool appendReference(std::string& out, std::int32_t oldNumber, const Renumbering& renumber);

// Encodes the bytes of the strings of the object being written (encrypts
// them with its key, for a protected file).
class StringEncoder {
public:
    virtual ~StringEncoder() = default;
    virtual std::string encode(std::string_view bytes) const = 0;
};

// Writes a value again: dictionaries as "<<\r\n", "/Key " and the value for
// each entry (nothing between entries), "\r\n>>"; arrays as "[", each value
// and a space, "]"; reals with their source digits; strings as literal
// strings. A /Parent whose object is not renumbered is left out (it leads
// outside what is copied); any other such reference names an object the
// document does not have, and is written as null. With an encoder, strings
// are written as it encodes them (but a signature's /Contents).
void appendValue(std::string& out, const Value& value, const Renumbering& renumber,
                 const StringEncoder* encoder = nullptr);

}  // namespace korvipdc
