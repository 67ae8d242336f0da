// One image XObject: begun with the bitmap's description, fed row by row
// (downsampled and coded as the rows arrive, into a spool of its own),
// closed (kept, or replaced by an identical earlier image), placed on pages,
// and written at the end of the document with its colour space.
#pragma once

#include "engine/color/image_space.h"
#include "engine/image/image_records.h"
#include "engine/image/image_spool.h"
#include "engine/page/resources.h"
#include "engine/pdf/output_stream.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace korvi {

class Document;
class Downsampler;
class PageContent;

// An image its caller describes in full (an image file): the samples as
// they come, their colour space and the filter. Rows are not resampled
// and not converted to the document's colour mode.
struct ImageSource {
    std::int32_t width = 1;
    std::int32_t height = 1;
    int components = 3;        // 1, 3 or 4
    int bitsPerComponent = 8;  // 8, or 1 for black and white (1 component)
    // Indices into this table (1 component of 8 bits); empty for direct colour.
    std::vector<std::uint32_t> palette;
    // The samples' space; in the document's, 1 component is grey, 3 the
    // document's colour and 4 CMYK. A palette's entries are RGB.
    ImageSpace space;
    FilterMode filter = FilterMode::Flate;
    std::int32_t quality = 80;  // of JPEG and JPEG 2000
};

class PdfImage final : public ImageResource {
public:
    // `request` is followed by its palette. Null class settings mean Flate.
    // Null for a depth other than 1, 2, 4, 8 or 24 bits.
    static std::unique_ptr<PdfImage> begin(Document& document, const ImageRequest& request,
                                           const ImageClassSettings* colour, const ImageClassSettings* gray,
                                           const ImageClassSettings* mono);
    // Null for a shape the samples cannot have (see ImageSource).
    static std::unique_ptr<PdfImage> begin(Document& document, const ImageSource& source);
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
    // Written in grey: grey images, and indices that come without a palette.
    bool isGray() const override { return isGray_ || (bits_ <= 8 && palette_.empty()); }
    // Grey images count as having their grey table, so pages name them /ImageB only.
    bool hasColourTable() const override { return !palette_.empty() || isGray(); }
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
    // Own: the caller's space, rows as they come; else the document's, rows
    // converted to its colour mode.
    std::optional<ImageSpace> ownSpace_;
    FilterMode filter_ = FilterMode::Flate;
    ImageSpool spool_;
    std::unique_ptr<StreamCoder> coder_;
    std::unique_ptr<Downsampler> downsampler_;
    std::vector<std::uint8_t> row_;
    std::int32_t rowsOut_ = 0;
};

}  // namespace korvi
