#include "engine/api/pdf_engine.h"

#include "engine/api/korvicore.h"
#include "engine/page/content_operators.h"
#include "engine/page/document_resources.h"
#include "engine/page/page_content.h"
#include "engine/pdf/document_structure.h"
#include "engine/pdf/document_writer.h"
#include "engine/pdf/output_file.h"
#include "engine/pdf/output_stream.h"
#include "engine/pdf/pdf_date.h"
#include "platform/fixed_string.h"

#include <cstddef>

static_assert(sizeof(DocInfoBlock) == 1936, "the document information block is 1936 bytes");
static_assert(offsetof(DocInfoBlock, subject) == 256 && offsetof(DocInfoBlock, author) == 512 &&
                  offsetof(DocInfoBlock, keywords) == 640 && offsetof(DocInfoBlock, creator) == 1160 &&
                  offsetof(DocInfoBlock, producer) == 1288 && offsetof(DocInfoBlock, writePath) == 1416,
              "document information block layout");

namespace {

std::u16string slot(const auto& text) { return velmo::readSlot<std::u16string>(text); }

}  // namespace

PdfEngine* PdfEngine::create(const DocInfoBlock* info, std::int32_t fullDocument, std::int32_t versionMinor,
                             std::int32_t streamTag, std::int32_t /*colorMode*/, const SecurityRecord* security,
                             std::int32_t useObjectStreams) {
    using namespace korvi;
    if (!info) return nullptr;
    const std::u16string path = slot(info->writePath);
    auto file = OutputFile::create(path);
    if (!file) return nullptr;

    std::unique_ptr<PdfEngine> engine(new PdfEngine);
    engine->file_ = std::move(file);
    engine->stream_ = std::make_unique<OutputStream>(*engine->file_, streamTag);
    engine->stream_->printf("%%PDF-1.%d\r%%\342\343\317\323\r\n", versionMinor % 10);
    engine->document_ = std::make_unique<DocumentWriter>(*engine->stream_, path, security, useObjectStreams != 0);
    engine->document_->setStructure(
        std::make_unique<DocumentStructure>(*engine->document_, *engine->stream_, fullDocument != 0));
    // Every colour mode is written as device RGB for now, so no colour-space
    // objects are numbered.
    if (fullDocument) {
        const DocumentInfo text{slot(info->title),    slot(info->subject), slot(info->author),
                                slot(info->keywords), slot(info->creator), slot(info->producer)};
        engine->document_->structure()->writeInfo(text, pdfDateNow());
    }
    engine->fullDocument = fullDocument != 0;
    return engine.release();
}

PdfEngine::~PdfEngine() = default;

bool PdfEngine::finish(PdfEngine* engine) {
    if (!engine) return false;
    std::unique_ptr<PdfEngine> owned(engine);
    owned->endPage();
    owned->document_->finishDocument(owned->fullDocument != 0);
    const bool written = owned->stream_->close();
    owned->document_.reset();
    owned->stream_.reset();
    const bool closed = owned->file_->close();
    return written && closed;
}

korvi::DocumentResources& PdfEngine::resources() { return document_->structure()->resources(); }

korvi::PageContent* PdfEngine::page() { return resources().currentPage(); }

std::int32_t PdfEngine::beginPage(double width, double height) {
    if (page()) endPage();
    resources().beginPage(width, height);
    return 1;
}

std::int32_t PdfEngine::endPage() {
    korvi::PageContent* current = page();
    if (!current) return 0;
    if (saveDepth > 0) {
        korvi::ops::restore(*current);
        --saveDepth;
    }
    resources().endPage();
    return stream_->failed() ? 0 : 1;
}

void PdfEngine::save() {
    if (korvi::PageContent* current = page()) {
        korvi::ops::save(*current);
        ++saveDepth;
    }
}

void PdfEngine::restore() {
    if (korvi::PageContent* current = page()) {
        korvi::ops::restore(*current);
        --saveDepth;
    }
}
