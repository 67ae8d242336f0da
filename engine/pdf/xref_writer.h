// The cross-reference section: a classic table with its trailer, or a
// cross-reference stream.
#pragma once

#include "engine/pdf/file_identifier.h"

#include <cstdint>
#include <optional>
#include <string>

namespace korvi {

class DocumentWriter;

struct TrailerFields {
    std::optional<std::int32_t> root;  // the classic trailer names it only when a structure exists
    std::int32_t info = 0;             // written when > 0
    std::int32_t encrypt = 0;          // written when > 0
};

// Bytes per offset in a cross-reference stream for the largest offset.
int offsetWidth(std::int32_t largestOffset);
// One 20-byte entry of the classic table.
std::string classicEntry(std::int32_t offset, bool inUse);

void writeClassicXref(DocumentWriter& writer, const TrailerFields& trailer);
void writeXrefStream(DocumentWriter& writer, const TrailerFields& trailer);

}  // namespace korvi
