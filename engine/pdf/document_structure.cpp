#include "engine/pdf/document_structure.h"

#include "engine/page/document_resources.h"
#include "engine/page/page_content.h"
#include "engine/pdf/attachments.h"
#include "engine/pdf/document_writer.h"
#include "engine/pdf/output_stream.h"

namespace korvi {

DocumentStructure::DocumentStructure(DocumentWriter& writer, OutputStream& stream, bool fullDocument)
    : writer_(writer), stream_(stream) {
    if (fullDocument) catalogNumber_ = writer_.newObject();
    resources_ = std::make_unique<DocumentResources>(writer_, stream_);
}

DocumentStructure::~DocumentStructure() = default;

void DocumentStructure::writeInfo(const DocumentInfo& info, const std::string& date) {
    const std::int32_t n = writer_.newObject();
    writer_.setInfoNumber(n);
    writer_.beginObject(n, false);
    stream_.printf("<<\r\n");
    stream_.printf("/ModDate ");
    stream_.writeLiteral(date.data(), date.size(), n, 0);
    stream_.printf("\r\n/CreationDate ");
    stream_.writeLiteral(date.data(), date.size(), n, 0);
    const struct {
        const char* key;
        const std::u16string& text;
    } entries[] = {
        {"\r\n/Title", info.title},       {"\r\n/Subject", info.subject}, {"\r\n/Author", info.author},
        {"\r\n/Keywords", info.keywords}, {"\r\n/Creator", info.creator}, {"\r\n/Producer", info.producer},
    };
    for (const auto& e : entries) {
        if (e.text.empty()) continue;
        stream_.write(e.key);
        stream_.writeTextString(e.text, n, 0);
    }
    stream_.printf("\r\n>>\r\n");
    writer_.endObject();
}

void DocumentStructure::addAttachments(const std::vector<std::u16string>& paths) {
    for (const std::u16string& path : paths)
        if (!path.empty()) attachments_.push_back(path);
}

void DocumentStructure::writePageTree() {
    writer_.beginObject(resources_->pageTreeObject(), true);
    stream_.printf("<<");
    stream_.printf("\r\n/Kids[ ");
    for (const auto& page : resources_->pages()) stream_.printf("%d 0 R ", page->pageObject());
    stream_.printf("]");
    stream_.printf("\r\n/Count %d", static_cast<int>(resources_->pages().size()));
    stream_.printf("\r\n/Type /Pages\r\n>>\r\n");
    writer_.endObject();
}

void DocumentStructure::writeStructure() {
    // Written even without pages, so that the catalog's /Pages names an object.
    writePageTree();
    resources_->writeResources();

    AttachmentSet attachments(attachments_);
    std::int32_t namesNumber = 0;
    writer_.beginObject(catalogNumber_, false);
    stream_.printf("<<\r\n/Pages %d 0 R", resources_->pageTreeObject());
    stream_.printf("\r\n/Type /Catalog\r\n");
    if (!attachments.empty()) {
        namesNumber = writer_.newObject();
        stream_.printf("/PageMode/UseAttachments\r\n/Names %d 0 R\r\n", namesNumber);
    }
    stream_.printf(">>\r\n");
    writer_.endObject();
    if (namesNumber != 0) attachments.write(writer_, stream_, namesNumber);
}

}  // namespace korvi
