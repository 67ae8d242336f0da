// The PDF/A level a file claims in its catalog's XMP metadata, and the same
// metadata without the claim: a merged file keeps the existing file's
// metadata and output intent, and claims its level only where the new
// document claims the same one with an output intent of the same kind.
#pragma once

#include "merge/pdf_reader.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace korvipdc {

struct ArchiveClaim {
    int part = 0;             // ISO 19005 part; 0 when the file claims none
    std::string conformance;  // "A", "B" or "U"
    // The components of the /GTS_PDFA1 output intent's profile, 0 without one.
    std::int64_t intentComponents = 0;
    std::int32_t metadataNumber = 0;  // the catalog's metadata stream
    std::string packet;                // its XMP packet as it is stored
};

// What the file's catalog claims; no claim when it has no metadata the
// reader can decode.
ArchiveClaim readArchiveClaim(PdfReader& reader);

// Whether the merge of the new document into the existing file keeps the
// existing file's claim.
bool claimSurvives(const ArchiveClaim& existing, const ArchiveClaim& incoming);

// The part and conformance named by the pdfaid schema (as elements or as
// attributes of rdf:Description, under whatever prefix the packet binds to
// it), or 0 and "" when it names none.
void claimOf(std::string_view packet, int& part, std::string& conformance);
// The packet with every property of the pdfaid schema taken out.
std::string withoutClaim(std::string_view packet);
// The object text (after the object's header, up to "endobj") of an
// uncompressed metadata stream holding the packet.
std::string metadataObjectText(std::string_view packet);

}  // namespace korvipdc
