// One page: its object numbers, its compressed content stream and its page
// object with the resource dictionary and media box.
#pragma once

#include "engine/pdf/stream_body.h"

#include <cstdint>
#include <optional>

namespace korvi {

class DocumentWriter;
class OutputStream;

class PageContent {
public:
    // Numbers the page, its content stream and the stream's length, and
    // opens the content stream (compressed, encrypted when the file is).
    PageContent(DocumentWriter& writer, OutputStream& stream, std::int32_t parentObject, double width, double height);
    PageContent(const PageContent&) = delete;
    PageContent& operator=(const PageContent&) = delete;

    // Closes the content stream and writes its length and the page object.
    void end();

    OutputStream& stream() { return stream_; }
    std::int32_t pageObject() const { return pageObject_; }
    std::int32_t contentsObject() const { return contentsObject_; }
    double width() const { return width_; }
    // Also the H of the y flip: user-space y = H - y.
    double height() const { return height_; }

private:
    void writePageObject();

    DocumentWriter& writer_;
    OutputStream& stream_;
    std::int32_t parentObject_;
    std::int32_t pageObject_ = 0;
    std::int32_t contentsObject_ = 0;
    std::int32_t lengthObject_ = 0;
    std::optional<StreamBody> body_;  // while the content stream is open
    double width_;
    double height_;
};

}  // namespace korvi
