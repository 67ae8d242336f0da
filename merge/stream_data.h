// The data part of stream objects: finding it behind the dictionary and
// decoding the streams the reader needs itself.
#pragma once

#include "merge/lexer.h"
#include "merge/pdf_value.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace korvipdc {

struct StreamSpan {
    std::size_t dataStart = 0;
    std::size_t length = 0;
    // Found otherwise than the format asks (spaces or no line end after
    // "stream", a stated length that does not lead to "endstream"): a copy
    // must frame the data anew.
    bool irregular = false;
};

// At "stream" after a stream dictionary: the keyword, its line end, the data
// and "endstream". The data is `length` bytes when that leads to "endstream"
// or "endobj"; otherwise (or with no length) it ends at the line end before
// the next "endstream", as other readers recover it, unless the object ends
// before that: then its keyword is damaged, and the stated length holds (or,
// without one, the data ends at the object's end). The lexer is left after
// the data's end.
bool readStreamSpan(Lexer& lexer, std::optional<std::int64_t> length, StreamSpan& out);

// Decodes stream data that is unfiltered or Flate-encoded (with the predictor
// of /DecodeParms); any other filter fails. The result may not exceed `limit`.
bool decodeStream(const Value& dictionary, Bytes raw, std::size_t limit, std::vector<std::uint8_t>& out);

}  // namespace korvipdc
