// One image XObject: begun with the bitmap's description, fed row by row
// (downsampled and coded as the rows arrive, into a spool of its own),
// closed (kept, or replaced by an identical earlier image), placed on pages,
// and written at the end of the document with its colour space.
#pragma once

#include "engine/image/image_records.h"
#include "engine/image/image_spool.h"
#include "engine/page/resources.h"
#include "engine/pdf/output_stream.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace korvi {

class Document;
class Downsampler;
class PageContent;

class PdfImage final : public ImageResource {
public:
    // `request` is followed by its palette. Null class settings mean Flate.
    static std::unique_ptr<PdfImage> begin(Document& document, const ImageRequest& request,
                                           const ImageClassSettings* colour, const ImageClassSettings* gray,
                                           const ImageClassSettings* mono);
    ~PdfImage() override;

    // One source row, from the top.
    void addRow(const std::uint8_t* row, std::size_t length);

    // Finishes the coding and keeps the image in the document, unless an
    // identical one is kept already: then that one is the result and this
    // one is gone. Null, and the document marked failed, when the image's
    // data was lost.
    static PdfImage* close(Document& document, std::unique_ptr<PdfImage> image);
    // Draws the image on the page into the unit square mapped by placement.
    void place(PageContent& page, const ImagePlacement& placement);

    std::int32_t objectNumber() const override { return objectNumber_; }
    std::int32_t index() const override { return index_; }
    bool isGray() const override { return isGray_; }
    bool hasColourTable() const override { return !palette_.empty(); }
    void writeObjects(DocumentWriter& writer) override;

    FilterMode filter() const { return filter_; }
    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }
    std::int32_t bitsPerPixel() const { return bits_; }

private:
    explicit PdfImage(Document& document);
    void startCoder(FilterMode filter, std::int32_t quality);
    void emitRow(const std::uint8_t* row, std::size_t n);
    bool finishCoding();
    bool sameAs(PdfImage& other);
    void writeColourSpace(DocumentWriter& writer, std::int32_t number);

    Document& document_;
    std::int32_t objectNumber_ = 0;
    std::int32_t index_ = 0;
    bool isGray_ = false;
    std::int32_t bits_ = 24;
    std::int32_t width_ = 1;
    std::int32_t height_ = 1;
    std::vector<std::uint32_t> palette_;  // the colour table; empty for direct colour
    FilterMode filter_ = FilterMode::Flate;
    ImageSpool spool_;
    std::unique_ptr<StreamCoder> coder_;
    std::unique_ptr<Downsampler> downsampler_;
    std::vector<std::uint8_t> row_;
    std::int32_t rowsOut_ = 0;
};

}  // namespace korvi
