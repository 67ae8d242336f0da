// One page: its object numbers, its compressed content stream, its save
// level, the resources it uses, and its page object with the resource
// dictionary and media box.
#pragma once

#include "engine/pdf/stream_body.h"

#include <cstdint>
#include <optional>
#include <unordered_set>
#include <vector>

namespace korvi {

class ColorManager;
class DocumentWriter;
class FontResource;
class ImageResource;
class OutputStream;
class PatternResource;

class PageContent {
public:
    // Numbers the page, its content stream and the stream's length, and
    // opens the content stream (compressed, encrypted when the file is).
    PageContent(DocumentWriter& writer, std::int32_t parentObject, double width, double height);
    PageContent(const PageContent&) = delete;
    PageContent& operator=(const PageContent&) = delete;

    // Closes every level of the graphics state the page left open, the
    // content stream, then writes its length and the page object.
    void end(const ColorManager& colour);

    OutputStream& stream() { return stream_; }
    std::int32_t pageObject() const { return pageObject_; }
    std::int32_t contentsObject() const { return contentsObject_; }
    double width() const { return width_; }
    // Also the H of the y flip: user-space y = H - y.
    double height() const { return height_; }

    // "q" and "Q", counted on the page; a restore without a save writes nothing.
    void save();
    void restore();
    std::int32_t saveDepth() const { return saveDepth_; }

    // Resources used on this page, each listed once, in order of first use.
    void useFont(FontResource& font);
    void useImage(ImageResource& image);
    void usePattern(PatternResource& pattern);
    const std::vector<FontResource*>& fonts() const { return fonts_; }
    const std::vector<ImageResource*>& images() const { return images_; }
    const std::vector<PatternResource*>& patterns() const { return patterns_; }

private:
    void writePageObject(const ColorManager& colour);

    DocumentWriter& writer_;
    OutputStream& stream_;
    std::int32_t parentObject_;
    std::int32_t pageObject_ = 0;
    std::int32_t contentsObject_ = 0;
    std::int32_t lengthObject_ = 0;
    std::optional<StreamBody> body_;  // while the content stream is open
    double width_;
    double height_;
    std::int32_t saveDepth_ = 0;
    std::vector<FontResource*> fonts_;
    std::vector<ImageResource*> images_;
    std::vector<PatternResource*> patterns_;
    // The numbers listed, so that a page of thousands of images finds each
    // use without walking the list.
    std::unordered_set<std::int32_t> fontNumbers_, imageNumbers_, patternNumbers_;
};

}  // namespace korvi
