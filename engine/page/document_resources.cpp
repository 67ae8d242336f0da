#include "engine/page/document_resources.h"

#include "engine/page/page_content.h"
#include "engine/pdf/document_writer.h"

namespace korvi {

DocumentResources::DocumentResources(DocumentWriter& writer, OutputStream& stream)
    : writer_(writer), stream_(stream), pageTreeObject_(writer.newObject()) {}

DocumentResources::~DocumentResources() = default;

PageContent& DocumentResources::beginPage(double width, double height) {
    endPage();
    pages_.push_back(std::make_unique<PageContent>(writer_, stream_, pageTreeObject_, width, height));
    currentPage_ = pages_.back().get();
    return *currentPage_;
}

void DocumentResources::endPage() {
    if (!currentPage_) return;
    currentPage_->end();
    currentPage_ = nullptr;
}

void DocumentResources::writeResources() {
    // No shared resources exist yet: pages use device RGB and path operators only.
}

}  // namespace korvi
