// The object behind an engine handle: one document being written, and the
// state the drawing calls carry from one call to the next.
#pragma once

#include "engine/document/document.h"
#include "engine/image/pdf_image.h"
#include "engine/image/pdf_pattern.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

struct DocInfoBlock;
struct SecurityRecord;

struct PdfEngine {
    // Null when info is null or the file cannot be created.
    static PdfEngine* create(const DocInfoBlock* info, std::int32_t fullDocument, std::int32_t versionMinor,
                             std::int32_t streamTag, korvi::ColorSettings colour, const SecurityRecord* security,
                             std::int32_t useObjectStreams);
    // A handle that writes an incremental update of the file whose bytes are
    // given (KorviUpdatePDFFile). Null when info is null or the file cannot
    // be created.
    static PdfEngine* createUpdate(const DocInfoBlock* info, std::span<const std::uint8_t> file,
                                   std::int32_t previousXref, std::int32_t useObjectStreams);
    // Ends an open page, finishes the document, closes the file and frees
    // the engine. True when every byte reached the file and it closed cleanly;
    // otherwise why, in `reason` when given.
    static bool finish(PdfEngine* engine, std::string* reason = nullptr);

    korvi::Document& document() { return *document_; }

    std::uint32_t patternTransparent = 0;
    std::uint32_t transparentColour = 0;
    korvi::PatternCell patternCell;  // of the next brush patterns
    std::uint32_t fontBold = 0;
    std::uint32_t fontItalic = 0;
    // The image being received, between EndCustomDraw and CloseImages.
    std::unique_ptr<korvi::PdfImage> image;

private:
    std::unique_ptr<korvi::Document> document_;
};

namespace korvi {

// The paths of a list of NUL-terminated UTF-16 strings ended by an empty one.
template <typename Unit>
std::vector<std::u16string> splitMultiString(const Unit* list) {
    std::vector<std::u16string> paths;
    if (!list) return paths;
    for (const Unit* p = list; *p;) {
        std::u16string path;
        while (*p) path.push_back(static_cast<char16_t>(*p++));
        ++p;
        paths.push_back(std::move(path));
    }
    return paths;
}

}  // namespace korvi
