// The objects of a PDF file found by scanning its bytes, for a file whose
// cross-reference information is missing or wrong: every "N G obj" header,
// the members of the object streams found, and the trailer dictionaries
// (after "trailer", and those of cross-reference streams).
#pragma once

#include "merge/lexer.h"
#include "merge/pdf_value.h"
#include "merge/xref.h"

#include <cstdint>
#include <vector>

namespace korvipdc {

struct ScannedFile {
    // Newest first: an object found later in the file replaces one found before.
    std::vector<XrefEntry> entries;
    std::vector<Value> trailers;  // newest first
    std::int32_t lastCatalog = 0;  // the last object whose /Type is /Catalog
};

ScannedFile scanObjects(Bytes image);

}  // namespace korvipdc
