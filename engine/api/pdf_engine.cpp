/*
 * Turns a document description into a heap-allocated engine that owns one korvi::Document, and
 * later finishes and frees it. One factory starts a new file, the other an incremental update of
 * an existing one; both return null when the input is refused or the document cannot be created.
 * The raw pointer belongs to the caller until finish takes it back, so it must be finished once
 * and not used afterwards.
 */
#include "engine/api/pdf_engine.h"

#include "engine/api/korvicore.h"
#include "engine/pdf/engine_failure.h"
#include "platform/fixed_string.h"

#include <cstddef>

static_assert(sizeof(DocInfoBlock) == 1936, "the document information block is 1936 bytes");
// Moving a field stops the build here. From writePath at 1416 to the end at 1936 lie 520 bytes,
// room for 260 UTF-16 units.
static_assert(offsetof(DocInfoBlock, subject) == 256 && offsetof(DocInfoBlock, author) == 512 &&
                  offsetof(DocInfoBlock, keywords) == 640 && offsetof(DocInfoBlock, creator) == 1160 &&
                  offsetof(DocInfoBlock, producer) == 1288 && offsetof(DocInfoBlock, writePath) == 1416,
              "document information block layout");

PdfEngine* PdfEngine::create(const DocInfoBlock* info, std::int32_t fullDocument, std::int32_t versionMinor,
                             std::int32_t streamTag, korvi::ColorSettings colour, const SecurityRecord* security,
                             std::int32_t useObjectStreams) {
    if (!info) return nullptr;
    // Spools of processes that ended with a job are removed once a process,
    // before its first document.
    korvi::ImageSpool::removeAbandoned();
    korvi::DocumentOptions options;
    options.path = velmo::readSlot<std::u16string>(info->writePath);
    options.info = *info;
    options.fullDocument = fullDocument != 0;
    options.versionMinor = versionMinor;
    options.streamTag = streamTag;
    options.useObjectStreams = useObjectStreams != 0;
    options.security = security;
    options.colour = std::move(colour);
    auto document = korvi::Document::create(options);
    if (!document) return nullptr;
    auto engine = std::make_unique<PdfEngine>();
    engine->document_ = std::move(document);
    return engine.release();
}

PdfEngine* PdfEngine::createUpdate(const DocInfoBlock* info, std::span<const std::uint8_t> file,
                                   std::int32_t previousXref, std::int32_t useObjectStreams) {
    // An update needs the old bytes and a positive offset to name as /Prev, so 0 is refused too.
    if (!info || file.empty() || previousXref <= 0) return nullptr;
    korvi::DocumentOptions options;
    options.path = velmo::readSlot<std::u16string>(info->writePath);
    options.fullDocument = false;
    options.useObjectStreams = useObjectStreams != 0;
    options.updated = file;
    options.previousXref = previousXref;
    auto document = korvi::Document::create(options);
    if (!document) return nullptr;
    auto engine = std::make_unique<PdfEngine>();
    engine->document_ = std::move(document);
    return engine.release();
}

bool PdfEngine::finish(PdfEngine* engine, std::string* reason) {
    if (!engine) return false;
    // Frees the engine on every return below, a failed finish included.
    std::unique_ptr<PdfEngine> owned(engine);
    bool complete = false;
    try {
        complete = owned->document_->finish();
    } catch (...) {
        owned->document_->markFailed(korvi::exceptionReason());
    }
    // The caller's string stays untouched on success and for a null engine.
    if (!complete && reason) *reason = owned->document_->failureReason();
    return complete;
}
