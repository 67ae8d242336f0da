#include "engine/page/page_content.h"

#include "engine/pdf/document_writer.h"
#include "engine/pdf/output_stream.h"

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
    stream_.setMode(FilterMode::Flate);
    stream_.encryptFor(contentsObject_, 0);
    streamStart_ = stream_.position();
}

void PageContent::end() {
    stream_.setMode(FilterMode::Plain);
    stream_.stopEncrypting();
    const std::int32_t p = stream_.position();
    stream_.printf("\r\nendstream\r\n");
    writer_.endObject();

    writer_.beginObject(lengthObject_, false);
    stream_.printf("%d\r\n", p - streamStart_);
    writer_.endObject();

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
