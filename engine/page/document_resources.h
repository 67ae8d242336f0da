// The document-wide page list and resources of one engine handle: every page
// in the order begun, every font, image and pattern in order of creation, and
// the current font and image.
#pragma once

#include "engine/page/resources.h"
#include "engine/pdf/content_key.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace korvi {

class ColorManager;
class DocumentWriter;
class PageContent;

class DocumentResources {
public:
    // Numbers the page tree root.
    explicit DocumentResources(DocumentWriter& writer);
    ~DocumentResources();
    DocumentResources(const DocumentResources&) = delete;
    DocumentResources& operator=(const DocumentResources&) = delete;

    std::int32_t pageTreeObject() const { return pageTreeObject_; }
    // Starts a page and makes it current; a page still open is ended first.
    PageContent& beginPage(double width, double height, const ColorManager& colour);
    // Ends the current page, if any.
    void endPage(const ColorManager& colour);
    PageContent* currentPage() { return currentPage_; }
    const std::vector<std::unique_ptr<PageContent>>& pages() const { return pages_; }
    // The page objects in page order, for the page tree.
    std::vector<std::int32_t> pageObjects() const;

    // The document owns what is added; the reference stays valid until the end.
    FontResource& addFont(std::unique_ptr<FontResource> font);
    // Images and patterns are kept under a key of what makes two of them
    // equal, so that an equal one is looked for among those of its key alone:
    // a document of thousands of pictures or pattern fills is never searched whole.
    ImageResource& addImage(std::unique_ptr<ImageResource> image, std::uint64_t key);
    PatternResource& addPattern(std::unique_ptr<PatternResource> pattern, std::uint64_t key);
    // The first kept under `key` for which `same` is true, or null.
    ImageResource* findImage(std::uint64_t key, const std::function<bool(ImageResource&)>& same) const;
    PatternResource* findPattern(std::uint64_t key, const std::function<bool(PatternResource&)>& same) const;
    const std::vector<std::unique_ptr<FontResource>>& fonts() const { return fonts_; }
    const std::vector<std::unique_ptr<ImageResource>>& images() const { return images_; }
    const std::vector<std::unique_ptr<PatternResource>>& patterns() const { return patterns_; }

    FontResource* currentFont() { return currentFont_; }
    void setCurrentFont(FontResource* font) { currentFont_ = font; }
    ImageResource* currentImage() { return currentImage_; }
    void setCurrentImage(ImageResource* image) { currentImage_ = image; }

    // The objects the pages share, after the page tree: every font, the
    // colour spaces, every image, every pattern.
    void writeResources(ColorManager& colour);

private:
    DocumentWriter& writer_;
    std::int32_t pageTreeObject_;
    PageContent* currentPage_ = nullptr;
    std::vector<std::unique_ptr<PageContent>> pages_;
    std::vector<std::unique_ptr<FontResource>> fonts_;
    std::vector<std::unique_ptr<ImageResource>> images_;
    std::vector<std::unique_ptr<PatternResource>> patterns_;
    std::unordered_multimap<std::uint64_t, ImageResource*> imagesByKey_;
    std::unordered_multimap<std::uint64_t, PatternResource*> patternsByKey_;
    FontResource* currentFont_ = nullptr;
    ImageResource* currentImage_ = nullptr;
};

}  // namespace korvi
