/*
 * Owns the pages and shared resources of a document and finds equal images and patterns again. The
 * vectors hold the objects, while the key indexes and currentPage_ hold plain pointers to them,
 * which stay valid because nothing is removed and growth moves only the owning pointers. beginPage
 * and endPage keep at most one page open at a time.
 */
#include "engine/page/document_resources.h"

#include "engine/color/color_manager.h"
#include "engine/page/page_content.h"
#include "engine/pdf/document_writer.h"

namespace korvi {

namespace {

template <typename T>
T& adopt(std::vector<std::unique_ptr<T>>& list, std::unique_ptr<T> item) {
    // The item is empty after the move, so the reference is taken from the list.
    list.push_back(std::move(item));
    return *list.back();
}

}  // namespace

// The tree's number is reserved at once because each page names it as its parent.
DocumentResources::DocumentResources(DocumentWriter& writer) : writer_(writer), pageTreeObject_(writer.newObject()) {}

// Defined here because deleting the pages needs the full PageContent type.
DocumentResources::~DocumentResources() = default;

PageContent& DocumentResources::beginPage(double width, double height, const ColorManager& colour) {
    // The old page must end first: constructing a PageContent begins a new object on the same
    // writer.
    endPage(colour);
    pages_.push_back(std::make_unique<PageContent>(writer_, pageTreeObject_, width, height));
    currentPage_ = pages_.back().get();
    return *currentPage_;
}

void DocumentResources::endPage(const ColorManager& colour) {
    if (!currentPage_) return;
    currentPage_->end(colour);
    currentPage_ = nullptr;
}

std::vector<std::int32_t> DocumentResources::pageObjects() const {
    std::vector<std::int32_t> numbers;
    numbers.reserve(pages_.size());
    // A page takes its number when constructed, so one still open is listed too.
    for (const auto& page : pages_) numbers.push_back(page->pageObject());
    return numbers;
}

FontResource& DocumentResources::addFont(std::unique_ptr<FontResource> font) { return adopt(fonts_, std::move(font)); }

ImageResource& DocumentResources::addImage(std::unique_ptr<ImageResource> image, std::uint64_t key) {
    ImageResource& kept = adopt(images_, std::move(image));
    imagesByKey_.emplace(key, &kept);
    return kept;
}

PatternResource& DocumentResources::addPattern(std::unique_ptr<PatternResource> pattern, std::uint64_t key) {
    PatternResource& kept = adopt(patterns_, std::move(pattern));
    patternsByKey_.emplace(key, &kept);
    return kept;
}

namespace {

template <typename Resource>
Resource* findKept(const std::unordered_multimap<std::uint64_t, Resource*>& index, std::uint64_t key,
                   const std::function<bool(Resource&)>& same) {
    // Different resources may share a key, so `same` decides. A key not in the index gives an
    // empty range and so null.
    for (auto [it, end] = index.equal_range(key); it != end; ++it)
        if (same(*it->second)) return it->second;
    return nullptr;
}

}  // namespace

ImageResource* DocumentResources::findImage(std::uint64_t key, const std::function<bool(ImageResource&)>& same) const {
    return findKept(imagesByKey_, key, same);
}

PatternResource* DocumentResources::findPattern(std::uint64_t key,
                                                const std::function<bool(PatternResource&)>& same) const {
    return findKept(patternsByKey_, key, same);
}

void DocumentResources::writeResources(ColorManager& colour) {
    // Everything added is written, whether or not a page used it.
    for (auto& font : fonts_) font->writeObjects(writer_);
    colour.writeObjects(writer_);
    for (auto& image : images_) image->writeObjects(writer_);
    for (auto& pattern : patterns_) pattern->writeObjects(writer_);
}

}  // namespace korvi
