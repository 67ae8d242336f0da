#include "engine/page/page_content.h"

#include "engine/pdf/document_writer.h"
#include "engine/pdf/output_stream.h"
#include "engine/pdf/stream_body.h"

namespace korvi {

PageContent::PageContent(DocumentWriter& writer, OutputStream& stream, std::int32_t parentObject, double width,
                         double height)
    : writer_(writer), stream_(stream), parentObject_(parentObject), width_(width), height_(height) {
    pageObject_ = writer_.newObject();
    contentsObject_ = writer_.newObject();
    lengthObject_ = writer_.newObject();
    writer_.beginObject(contentsObject_, false);
    stream_.printf("<<\r\n/Length %d 0 R\r\n", lengthObject_);
    stream_.printf("/Filter /FlateDecode\r\n");
    stream_.printf(">>\r\nstream\r\n");
    // The content stream is always compressed.
    body_.emplace(writer_, stream_, contentsObject_, lengthObject_, FilterMode::Flate);
}

void PageContent::end() {
    if (!body_) return;
    body_->end();
    body_.reset();
    writePageObject();
}

void PageContent::writePageObject() {
    writer_.beginObject(pageObject_, true);
    stream_.printf("<<\r\n/Type /Page\r\n");
    stream_.printf("/Parent %d 0 R\r\n", parentObject_);
    // Fonts, images and patterns add their procedure sets and dictionaries
    // here once pages can use them.
    stream_.printf("/Resources\r\n<<\r\n/ProcSet [ /PDF ");
    stream_.printf("]\r\n");
    stream_.printf(">>\r\n");
    stream_.printf("/Contents %d 0 R\r\n", contentsObject_);
    stream_.printf("/MediaBox[ 0 0 ");
    stream_.writeReal(width_, 5);
    stream_.printf(" ");
    stream_.writeReal(height_, 5);
    stream_.printf(" ]\r\n>>\r\n");
    writer_.endObject();
}

}  // namespace korvi
