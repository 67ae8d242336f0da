// The object behind an engine handle: one PDF file being written.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct DocInfoBlock;
struct SecurityRecord;

namespace korvi {
class DocumentResources;
class DocumentWriter;
class OutputFile;
class OutputStream;
class PageContent;
}  // namespace korvi

struct PdfEngine {
    // Creates the file named by the block's write path and writes the header
    // and, with fullDocument, the information dictionary. Null when info is
    // null or the file cannot be created.
    static PdfEngine* create(const DocInfoBlock* info, std::int32_t fullDocument, std::int32_t versionMinor,
                             std::int32_t streamTag, std::int32_t colorMode, const SecurityRecord* security,
                             std::int32_t useObjectStreams);
    // Ends an open page, finishes the document, closes the file and frees
    // the engine. True when every byte reached the file and it closed cleanly.
    static bool finish(PdfEngine* engine);

    ~PdfEngine();

    // 1; an open page is ended first.
    std::int32_t beginPage(double width, double height);
    // Closes one level left open by save(), ends the page. 1, or 0 when no
    // page is open or the file has already failed.
    std::int32_t endPage();
    // The open page, or null.
    korvi::PageContent* page();

    void save();
    void restore();

    korvi::OutputStream& stream() { return *stream_; }
    korvi::DocumentWriter& document() { return *document_; }
    korvi::DocumentResources& resources();

    std::uint32_t patternTransparent = 0;
    std::uint32_t transparentColour = 0;
    std::uint32_t fontBold = 0;
    std::uint32_t fontItalic = 0;
    std::int32_t saveDepth = 0;
    std::uint32_t fullDocument = 0;

private:
    PdfEngine() = default;

    std::unique_ptr<korvi::OutputFile> file_;
    std::unique_ptr<korvi::OutputStream> stream_;
    std::unique_ptr<korvi::DocumentWriter> document_;
};

namespace korvi {

// The paths of a list of NUL-terminated UTF-16 strings ended by an empty one.
template <typename Unit>
std::vector<std::u16string> splitMultiString(const Unit* list) {
    std::vector<std::u16string> paths;
    if (!list) return paths;
    for (const Unit* p = list; *p;) {
        std::u16string path;
        while (*p) path.push_back(static_cast<char16_t>(*p++));
        ++p;
        paths.push_back(std::move(path));
    }
    return paths;
}

}  // namespace korvi
