// Font selection and text runs of one document: the engine side of
// GInterpret, TransferEx and EmbedAllTypeFont.
#pragma once

#include "engine/text/text_records.h"

#include <cstddef>
#include <cstdint>

namespace korvi {

class Document;
class OutputStream;
class PdfFont;
struct FontOptions;

// Finds the document's font for the request, or creates it (the first
// selection's options stay with the font); makes it current and lists it on
// the open page.
PdfFont& selectFont(Document& document, const FontRequest& request, const FontOptions& options);

// The document's current font, if any.
PdfFont* currentFont(Document& document);

struct RunStyle {
    bool outline = false;
    bool simulatedBold = false;
    bool simulatedItalic = false;
};

// One text object for `count` glyphs whose y is already in PDF user space
// (upward); every glyph is recorded in the font's used list. The entries are
// read only.
void writeTextRun(OutputStream& out, PdfFont& font, const TextTransform& transform, const GlyphPlacement* entries,
                  std::size_t count, const RunStyle& style);

}  // namespace korvi
