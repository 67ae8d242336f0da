#include "engine/api/pdf_engine.h"

#include "engine/api/korvicore.h"
#include "engine/pdf/engine_failure.h"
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
                             std::int32_t streamTag, korvi::ColorSettings colour, const SecurityRecord* security,
                             std::int32_t useObjectStreams) {
    if (!info) return nullptr;
    korvi::DocumentOptions options;
    options.path = slot(info->writePath);
    options.fullDocument = fullDocument != 0;
    options.versionMinor = versionMinor;
    options.streamTag = streamTag;
    options.useObjectStreams = useObjectStreams != 0;
    options.security = security;
    options.colour = std::move(colour);
    options.info = {slot(info->title),    slot(info->subject), slot(info->author),
                    slot(info->keywords), slot(info->creator), slot(info->producer)};
    auto document = korvi::Document::create(options);
    if (!document) return nullptr;
    auto engine = std::make_unique<PdfEngine>();
    engine->document_ = std::move(document);
    engine->fullDocument = fullDocument != 0;
    return engine.release();
}

bool PdfEngine::finish(PdfEngine* engine, std::string* reason) {
    if (!engine) return false;
    std::unique_ptr<PdfEngine> owned(engine);
    bool complete = false;
    try {
        complete = owned->document_->finish();
    } catch (...) {
        owned->document_->markFailed(korvi::exceptionReason());
    }
    if (!complete && reason) *reason = owned->document_->failureReason();
    return complete;
}
