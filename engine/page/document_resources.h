// The document-wide page list and resources of one engine handle.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace korvi {

class DocumentWriter;
class OutputStream;
class PageContent;

class DocumentResources {
public:
    // Numbers the page tree root.
    DocumentResources(DocumentWriter& writer, OutputStream& stream);
    ~DocumentResources();
    DocumentResources(const DocumentResources&) = delete;
    DocumentResources& operator=(const DocumentResources&) = delete;

    std::int32_t pageTreeObject() const { return pageTreeObject_; }
    // Starts a page and makes it current; a page still open is ended first.
    PageContent& beginPage(double width, double height);
    // Ends the current page, if any.
    void endPage();
    PageContent* currentPage() { return currentPage_; }
    const std::vector<std::unique_ptr<PageContent>>& pages() const { return pages_; }

    // Writes the objects the pages share (fonts, colour spaces, images,
    // patterns), after the page tree.
    void writeResources();

private:
    DocumentWriter& writer_;
    OutputStream& stream_;
    std::int32_t pageTreeObject_;
    PageContent* currentPage_ = nullptr;
    std::vector<std::unique_ptr<PageContent>> pages_;
};

}  // namespace korvi
