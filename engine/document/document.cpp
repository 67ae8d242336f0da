/*
 * Carries one PDF file from its first byte to its last. Creation stacks the stream on the file and
 * the object writer on the stream; structure, resources and colours then write through that
 * writer. Pages pass between the resources and the colour manager, and an archive level has to be
 * claimed before the first of them. Failures and breaches of the level are only noted along the
 * way. Finishing turns them into the outcome: a false return, or a catalog told that the claim no
 * longer holds.
 */
#include "engine/document/document.h"

#include "engine/page/document_resources.h"
#include "engine/page/page_content.h"
#include "engine/pdf/document_writer.h"
#include "engine/pdf/output_file.h"
#include "engine/pdf/output_stream.h"
#include "engine/pdf/archive.h"
#include "engine/pdf/pdf_date.h"
#include "engine/pdf/security_handler.h"

#include <algorithm>

namespace korvi {

std::unique_ptr<Document> Document::create(const DocumentOptions& options) {
    auto file = OutputFile::create(options.path);
    if (!file) return nullptr;

    // The constructor is private, which std::make_unique cannot reach, hence the plain new.
    std::unique_ptr<Document> doc(new Document);
    doc->file_ = std::move(file);
    doc->fullDocument_ = options.fullDocument;
    doc->stream_ = std::make_unique<OutputStream>(*doc->file_, options.streamTag);
    const std::span<const std::uint8_t> updated = options.updated;
    // Only the last digit counts, so 17 and 7 both give PDF 1.7.
    doc->versionMinor_ = options.versionMinor % 10;
    if (updated.empty()) {
        // Encryption can raise the version. This has to be settled before the header is printed,
        // because the stream is written onward from there.
        if (SecurityHandler::wanted(options.security))
            doc->versionMinor_ = std::max(doc->versionMinor_, SecurityHandler::minimumVersionMinor(
                                                                  SecurityHandler::method(*options.security)));
        // The second line holds four bytes above 127, which mark the file as binary to tools that
        // look at its start.
        doc->stream_->printf("%%PDF-1.%d\r%%\342\343\317\323\r\n", doc->versionMinor_);
    } else {
        // The old file goes through the same stream, so offsets counted there include it. A line
        // end is added when the old bytes lack one, so that the first new object does not run on
        // from the last old line.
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
    if (options.fullDocument) {
        // The clock is read once, so the information dictionary and the metadata carry the same
        // moment.
        const platform::LocalTime now = platform::localNow();
        const int bias = platform::standardBiasMinutes();
        doc->structure_->writeInfo(options.info, pdfDate(now, bias), xmpDate(now, bias));
    }
    return doc;
}

std::string Document::claimArchiveLevel(ArchiveLevel level) {
    // The first test that fails supplies the answer, and the colour manager is asked only when all
    // the others pass. An empty `why` is what lets the claim through.
    std::string why;
    const int part = static_cast<int>(level);
    if (part < 1 || part > 3) why = "there is no such PDF/A level";
    else if (!fullDocument_) why = "the document is not written whole by the engine";
    else if (writer_->encrypted()) why = "a password protects it, and PDF/A allows no encryption";
    else if (part == 1 && writer_->useObjectStreams()) why = "PDF/A-1 is PDF 1.4, which has no object streams";
    else if (part == 1 && versionMinor_ > 4) why = "PDF/A-1 is PDF 1.4, and the file's header says a later version";
    else if (!resources_->pageObjects().empty()) why = "its pages were begun before the level was chosen";
    else if (!metadataCanCarry(structure_->info())) why = "its document information holds characters XML cannot carry";
    else why = colour_->archiveRefusal(part);
    // The level is set only here, so a refused claim leaves the structure as it was.
    if (why.empty()) structure_->setArchiveLevel(level);
    return why;
}

void Document::breakArchiveLevel(std::string_view reason) {
    // The level itself stays set after a breach; only the reason is recorded, and finish() passes
    // the result to the catalog.
    if (archiveLevel() != ArchiveLevel::None && archiveBreach_.empty()) archiveBreach_ = reason;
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
    // A marked failure goes before a write error, even when the write failed earlier.
    if (failed_) return reason_;
    if (stream_->failed()) return "a write to the file failed";
    return {};
}

bool Document::finish() {
    // A second call returns false without touching the file, even when the first one succeeded.
    if (finished_) return false;
    finished_ = true;
    resources_->endPage(*colour_);
    if (fullDocument_) {
        structure_->writePageTree(resources_->pageTreeObject(), resources_->pageObjects());
        resources_->writeResources(*colour_);
        // The fonts are asked after writeResources and before the catalog, which is the last place
        // where the claim can still be dropped.
        for (const auto& font : resources_->fonts())
            if (!font->programEmbedded()) breakArchiveLevel("a font's program could not be read to embed it");
        if (archiveLevel() == ArchiveLevel::A1b) {
            // The limits of PDF 1.4's readers, which PDF/A-1 keeps.
            constexpr double kLargestReal = 32767;
            constexpr std::size_t kMostKids = 8191;
            if (stream_->largestOperand() > kLargestReal)
                breakArchiveLevel("PDF/A-1 takes numbers up to 32767, and a drawing reaches past them");
            if (resources_->pages().size() > kMostKids)
                breakArchiveLevel("PDF/A-1 takes at most 8191 pages in one page tree");
            if (colour_->imagesNameLaterProfiles())
                breakArchiveLevel("PDF/A-1 takes colour profiles of ICC version 2, and a picture's own is later");
        }
        // This still runs after a breach, since the level stays set; the catalog is then written
        // with the claim flag false.
        if (archiveLevel() != ArchiveLevel::None) {
            const std::int32_t intent = writer_->newObject();
            writeOutputIntent(*writer_, intent, colour_->writeIntentProfile(*writer_),
                              colour_->intentProfile().description);
            structure_->setOutputIntent(intent);
        }
        structure_->writeCatalog(resources_->pageTreeObject(), archiveBreach_.empty());
    }
    writer_->finishDocument(structure_->catalogNumber());
    // Both closes are called whatever the first returns, so the file is closed even after a failed
    // write.
    const bool written = stream_->close();
    const bool closed = file_->close();
    // When the stream failed too, failureReason() already has its own text for that, so only a
    // failed close on its own is marked.
    if (written && !closed) markFailed("the file could not be closed");
    return written && closed && !failed_;
}

}  // namespace korvi
