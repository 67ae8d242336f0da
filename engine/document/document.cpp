#include "engine/document/document.h"

#include "engine/page/document_resources.h"
#include "engine/page/page_content.h"
#include "engine/pdf/document_writer.h"
#include "engine/pdf/output_file.h"
#include "engine/pdf/output_stream.h"
#include "engine/pdf/pdf_date.h"
#include "engine/pdf/security_handler.h"

#include <algorithm>

namespace korvi {

std::unique_ptr<Document> Document::create(const DocumentOptions& options) {
    auto file = OutputFile::create(options.path);
    if (!file) return nullptr;

    std::unique_ptr<Document> doc(new Document);
    doc->file_ = std::move(file);
    doc->fullDocument_ = options.fullDocument;
    doc->stream_ = std::make_unique<OutputStream>(*doc->file_, options.streamTag);
    const std::span<const std::uint8_t> updated = options.updated;
    if (updated.empty()) {
        int versionMinor = options.versionMinor % 10;
        if (SecurityHandler::wanted(options.security))
            versionMinor =
                std::max(versionMinor, SecurityHandler::minimumVersionMinor(SecurityHandler::method(*options.security)));
        doc->stream_->printf("%%PDF-1.%d\r%%\342\343\317\323\r\n", versionMinor);
    } else {
        doc->stream_->write(updated.data(), updated.size());
        if (updated.back() != '\n' && updated.back() != '\r') doc->stream_->write("\r\n");
    }
    doc->writer_ = std::make_unique<DocumentWriter>(*doc->stream_, options.path, options.security,
                                                    options.useObjectStreams);
    if (!updated.empty()) doc->writer_->setUpdate(options.previousXref);
    // Numbering order: catalog, page tree, colour spaces, information.
    doc->structure_ = std::make_unique<DocumentStructure>(*doc->writer_, options.fullDocument);
    doc->resources_ = std::make_unique<DocumentResources>(*doc->writer_);
    doc->colour_ = std::make_unique<ColorManager>(*doc->writer_, options.colour);
    if (options.fullDocument) doc->structure_->writeInfo(options.info, pdfDateNow());
    return doc;
}

Document::~Document() = default;

PageContent& Document::beginPage(double width, double height) {
    return resources_->beginPage(width, height, *colour_);
}

PageContent* Document::page() { return resources_->currentPage(); }

bool Document::endPage() {
    if (!page()) return false;
    resources_->endPage(*colour_);
    return !failed();
}

void Document::markFailed(std::string_view reason) {
    if (!failed_) reason_ = reason;
    failed_ = true;
}

bool Document::failed() const { return failed_ || stream_->failed(); }

std::string Document::failureReason() const {
    if (failed_) return reason_;
    if (stream_->failed()) return "a write to the file failed";
    return {};
}

bool Document::finish() {
    if (finished_) return false;
    finished_ = true;
    resources_->endPage(*colour_);
    if (fullDocument_) {
        structure_->writePageTree(resources_->pageTreeObject(), resources_->pageObjects());
        resources_->writeResources(*colour_);
        structure_->writeCatalog(resources_->pageTreeObject());
    }
    writer_->finishDocument(structure_->catalogNumber());
    const bool written = stream_->close();
    const bool closed = file_->close();
    if (written && !closed) markFailed("the file could not be closed");
    return written && closed && !failed_;
}

}  // namespace korvi
