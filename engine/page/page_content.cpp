/*
 * Writes one page of a PDF. The constructor opens the compressed content stream, callers then
 * write into the shared output, and end() closes the stream and writes the page object. Resource
 * calls made before end() fill the lists that the page's resource dictionary is built from. The
 * content stream is open while body_ holds a value; afterwards save, restore and end do nothing.
 */
#include "engine/page/page_content.h"

#include "engine/page/resource_dictionary.h"
#include "engine/page/resources.h"
#include "engine/pdf/document_writer.h"
#include "engine/pdf/output_stream.h"

#include <algorithm>

namespace korvi {

namespace {

// Appends unless an entry with the same number is listed.
template <typename T>
void addOnce(std::vector<T*>& list, std::unordered_set<std::int32_t>& listed, T& item, std::int32_t number) {
    if (listed.insert(number).second) list.push_back(&item);
}

}  // namespace

PageContent::PageContent(DocumentWriter& writer, std::int32_t parentObject, double width, double height)
    : writer_(writer), stream_(writer.stream()), parentObject_(parentObject), width_(width), height_(height) {
    // All three numbers are taken before anything is written, because the stream's dictionary
    // refers to its length object while the length is still unknown.
    pageObject_ = writer_.newObject();
    contentsObject_ = writer_.newObject();
    lengthObject_ = writer_.newObject();
    writer_.beginObject(contentsObject_, false);
    stream_.printf("<<\r\n/Length %d 0 R\r\n", lengthObject_);
    stream_.printf("/Filter /FlateDecode\r\n");
    stream_.printf(">>\r\nstream\r\n");
    // The content stream is always compressed.
    body_.emplace(writer_, contentsObject_, lengthObject_, FilterMode::Flate);
}

void PageContent::save() {
    if (!body_) return;
    stream_.write("q\r\n");
    ++saveDepth_;
}

void PageContent::restore() {
    if (!body_ || saveDepth_ <= 0) return;
    stream_.write("Q\r\n");
    --saveDepth_;
}

void PageContent::useFont(FontResource& font) { addOnce(fonts_, fontNumbers_, font, font.objectNumber()); }

void PageContent::useImage(ImageResource& image) { addOnce(images_, imageNumbers_, image, image.objectNumber()); }

void PageContent::usePattern(PatternResource& pattern) {
    addOnce(patterns_, patternNumbers_, pattern, pattern.patternNumber());
}

void PageContent::end(const ColorManager& colour) {
    if (!body_) return;
    while (saveDepth_ > 0) restore();
    // The stream must be closed before the page object starts: both go to the same output, and PDF
    // objects cannot nest.
    body_->end();
    body_.reset();
    writePageObject(colour);
}

void PageContent::writePageObject(const ColorManager& colour) {
    writer_.beginObject(pageObject_, true);
    stream_.printf("<<\r\n/Type /Page\r\n");
    stream_.printf("/Parent %d 0 R\r\n", parentObject_);
    const std::int32_t patternSpace = writeResourceDictionary(writer_, *this, colour);
    stream_.printf("/Contents %d 0 R\r\n", contentsObject_);
    stream_.printf("/MediaBox[ 0 0 ");
    stream_.writeReal(width_, 5);
    stream_.printf(" ");
    stream_.writeReal(height_, 5);
    stream_.printf(" ]\r\n>>\r\n");
    writer_.endObject();
    // The resource dictionary only refers to this number, so the object itself waits until the
    // page object is closed.
    if (patternSpace != 0) writePatternColourSpace(writer_, patternSpace, colour);
}

}  // namespace korvi
