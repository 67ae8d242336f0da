// What a file needs to claim a PDF/A level at conformance B: the XMP metadata
// packet that mirrors the information dictionary, its stream, and the output
// intent that names the profile the page colours are meant for.
#pragma once

#include "engine/pdf/records.h"

#include <cstdint>
#include <string>

namespace korvi {

class DocumentWriter;

// ISO 19005 part 1, 2 or 3 at level B; None claims nothing.
enum class ArchiveLevel : std::uint8_t { None = 0, A1b = 1, A2b = 2, A3b = 3 };

// "PDF/A-1b" ... ("" for None).
const char* archiveName(ArchiveLevel level);

// Whether XML can carry every text of the block as it is: no control
// character but tab, line feed and carriage return, no unpaired surrogate,
// neither U+FFFE nor U+FFFF. The metadata must equal the information
// dictionary, so a text XML cannot hold keeps a document from claiming a level.
bool metadataCanCarry(const DocInfoBlock& info);

// The XMP packet, UTF-8 without a byte-order mark or an encoding attribute:
// the part and conformance unless `level` is None, then the title, author,
// subject, keywords, creator tool and producer that the block holds (empty
// ones are left out, as the information dictionary leaves them out), and
// both dates as `date` (an xmpDate).
std::string xmpPacket(ArchiveLevel level, const DocInfoBlock& info, const std::string& date);

// The packet as the catalog's /Metadata stream, uncompressed.
void writeMetadataStream(DocumentWriter& writer, std::int32_t number, const std::string& packet);

// The output intent /GTS_PDFA1 whose destination profile is the stream
// `profileObject`, identified by the profile's description.
void writeOutputIntent(DocumentWriter& writer, std::int32_t number, std::int32_t profileObject,
                       const std::string& description);

}  // namespace korvi
