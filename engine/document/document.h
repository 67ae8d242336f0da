// One PDF file being written: the context that every part of the engine
// reaches. It owns, side by side, the file, the output stream, the object
// writer, the document structure, the colour manager and the resources.
#pragma once

#include "engine/color/color_manager.h"
#include "engine/pdf/document_structure.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace korvi {

class DocumentResources;
class DocumentWriter;
class OutputFile;
class OutputStream;
class PageContent;

struct DocumentOptions {
    std::u16string path;  // the file to create (an existing one is replaced)
    // The document information as the caller's record holds it, written at
    // once with fullDocument (its write path is not read: `path` is the file).
    DocInfoBlock info{};
    bool fullDocument = true;      // the engine writes info, page tree and catalog itself
    std::int32_t versionMinor = 4;
    std::int32_t streamTag = 0;    // names the job's temporary files
    bool useObjectStreams = false;
    const SecurityRecord* security = nullptr;  // read during create only
    ColorSettings colour;
    // An incremental update of this file (read during create only): its bytes
    // come first, in place of the header, and the cross-reference section
    // lists only the objects written now, chained to the file's at
    // previousXref. Without fullDocument.
    std::span<const std::uint8_t> updated;
    std::int32_t previousXref = 0;
};

class Document {
public:
    // Creates the file and writes the header (or the file it updates); with
    // fullDocument also the information dictionary. Null when the file cannot
    // be created.
    static std::unique_ptr<Document> create(const DocumentOptions& options);
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    OutputStream& stream() { return *stream_; }
    DocumentWriter& writer() { return *writer_; }
    DocumentStructure& structure() { return *structure_; }
    ColorManager& colour() { return *colour_; }
    DocumentResources& resources() { return *resources_; }

    // Starts a page (ending one still open).
    PageContent& beginPage(double width, double height);
    // The open page, or null.
    PageContent* page();
    // Ends the open page. False when no page was open or the file has failed.
    bool endPage();

    // Something went wrong that the file cannot show (an exhausted allocation
    // in the middle of an object): the document will be reported incomplete.
    // `reason` says what, in a few words; the first one is kept.
    void markFailed(std::string_view reason);
    bool failed() const;
    // Why the document failed ("" while it has not).
    std::string failureReason() const;

    // Makes the document claim a PDF/A level: its metadata, output intent,
    // fonts, images and attachments are then written as the level requires.
    // "" when it will claim it; otherwise why it cannot (a password protects
    // it, level 1 with object streams or a header past PDF 1.4, pages already
    // begun, texts the metadata cannot carry, colours no output intent
    // describes), and it claims none.
    std::string claimArchiveLevel(ArchiveLevel level);
    ArchiveLevel archiveLevel() const { return structure_->archiveLevel(); }
    // Something written that the claimed level does not allow: the file then
    // claims no level (the first reason is kept).
    void breakArchiveLevel(std::string_view reason);
    // Why the claim was given up after it was made, "" while it holds.
    const std::string& archiveBreach() const { return archiveBreach_; }

    // Ends an open page, writes the end of the document and closes the file.
    // True when every byte reached the file and it closed cleanly.
    bool finish();

private:
    Document() = default;

    std::unique_ptr<OutputFile> file_;
    std::unique_ptr<OutputStream> stream_;
    std::unique_ptr<DocumentWriter> writer_;
    std::unique_ptr<DocumentStructure> structure_;
    std::unique_ptr<DocumentResources> resources_;
    std::unique_ptr<ColorManager> colour_;
    bool fullDocument_ = true;
    std::int32_t versionMinor_ = 4;
    std::string archiveBreach_;
    bool failed_ = false;
    std::string reason_;  // of the first failure
    bool finished_ = false;
};

}  // namespace korvi
