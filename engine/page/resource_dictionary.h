// The /Resources entry of a page object, from the resources the page used.
#pragma once

#include <cstdint>

namespace korvi {

class ColorManager;
class DocumentWriter;
class PageContent;

// Writes "/Resources << ... >>": the procedure sets, /Font, /XObject,
// /ColorSpace (/Cs1 the document's colour space, /Cs0 for plain patterns,
// /Cs2 for masked ones) and /Pattern. Returns the object number reserved for
// the masked patterns' colour space, or 0 when the page has none.
std::int32_t writeResourceDictionary(DocumentWriter& writer, const PageContent& page, const ColorManager& colour);

// The colour space of masked patterns, as object `number`, after the page object.
void writePatternColourSpace(DocumentWriter& writer, std::int32_t number, const ColorManager& colour);

}  // namespace korvi
