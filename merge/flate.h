// Decoding of the streams the reader needs itself (cross-reference and object
// streams): zlib-wrapped Flate, decoded whole by libdeflate, and the PNG and
// TIFF predictors.
#pragma once

#include "merge/lexer.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace korvipdc {

// Inflates zlib-wrapped data. False when the data is damaged or truncated, or
// when the result would grow beyond `limit` bytes.
bool inflateBytes(Bytes in, std::size_t limit, std::vector<std::uint8_t>& out);

struct PredictorParams {
    int predictor = 1;
    int colors = 1;
    int bitsPerComponent = 8;
    int columns = 1;
};

// Undoes a predictor in place: 1 does nothing, 2 is the TIFF predictor (8 bits
// per component), 10 to 15 the PNG row filters. False for any other value,
// for parameters out of range, and for a row filter byte that is unknown.
// A last row that is not complete is dropped.
bool undoPredictor(const PredictorParams& params, std::vector<std::uint8_t>& data);

}  // namespace korvipdc
