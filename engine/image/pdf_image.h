// One image XObject: begun with the bitmap's description, fed row by row
// (downsampled and coded as the rows arrive, into a spool of its own),
// closed (kept, or replaced by an identical earlier image), placed on pages,
// and written at the end of the document with its colour space.
#pragma once

#include "engine/color/image_space.h"
#include "engine/image/image_filter.h"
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
struct JpegHeader;

// An image as its rows will arrive, and the size it is written at.
struct ImageDescription {
    std::int32_t sourceWidth = 0;
    std::int32_t sourceHeight = 0;
    std::int32_t targetWidth = 0;
    std::int32_t targetHeight = 0;
    std::int32_t downsampleMethod = 0;  // 1 average, 2 subsampling, 3 bicubic; else none
    // 1, 2, 4, 8 (palette indices, or grey levels without a palette), 24
    // (red, green, blue) or 32 (cyan, magenta, yellow, black).
    std::int32_t bitsPerPixel = 24;
    bool isGray = false;  // 8 bits of grey levels (the palette, if any, is their ramp)
    std::vector<std::uint32_t> palette;
    // Written with Flate and PNG predictors, whatever the class settings say,
    // unless it is resampled.
    bool lossless = false;
    // A 1-bit stencil: index 0 paints in the colour of palette entry 0,
    // index 1 leaves the page as it is.
    bool stencil = false;
    // The samples' own colour space (an image file's profile, CIELab; a
    // palette's entries are RGB): the rows are written as they come, neither
    // promoted nor converted to the document's colour mode. Empty: the
    // document's space.
    std::optional<ImageSpace> space = std::nullopt;
};

class PdfImage final : public ImageResource {
public:
    // Null class settings mean Flate. Null for a depth other than those above.
    static std::unique_ptr<PdfImage> begin(Document& document, const ImageDescription& description,
                                           const ImageClassSettings* colour, const ImageClassSettings* gray,
                                           const ImageClassSettings* mono);
    // The same for the record the driver hands over, `request` followed by
    // its palette: 1, 2, 4, 8 or 24 bits.
    static std::unique_ptr<PdfImage> begin(Document& document, const ImageRequest& request,
                                           const ImageClassSettings* colour, const ImageClassSettings* gray,
                                           const ImageClassSettings* mono);
    // An image whose data is a whole JPEG stream, kept as it is; `header` is
    // readJpegHeader's of it. Grey, RGB or CMYK as the stream says.
    static std::unique_ptr<PdfImage> fromJpeg(Document& document, const std::uint8_t* data, std::size_t size,
                                              const JpegHeader& header,
                                              const std::optional<ImageSpace>& space = std::nullopt);
    ~PdfImage() override;

    // One source row, from the top.
    void addRow(const std::uint8_t* row, std::size_t length);

    // Finishes the coding and keeps the image in the document, unless an
    // identical one is kept already: then that one is the result and this
    // one is gone. Null, and the document marked failed, when the image's
    // data was lost.
    static PdfImage* close(Document& document, std::unique_ptr<PdfImage> image);
    // Draws the image on the page into the unit square mapped by placement;
    // a stencil paints in `paint` (an identical stencil of another colour
    // may be the image kept), else in its own colour.
    void place(PageContent& page, const ImagePlacement& placement, std::optional<std::uint32_t> paint = {});
    bool isStencil() const { return stencil_; }
    std::uint32_t stencilColour() const { return stencilColour_; }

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
    void startCoder(FilterMode filter, std::int32_t quality, bool predictor);
    FilterParameters filterParameters() const;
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
    bool predictor_ = false;          // Flate rows through PNG predictors
    bool cmykSamples_ = false;        // 32-bit rows that arrive as CMYK, not promoted RGB
    bool invertedCmyk_ = false;       // CMYK stored inverted: /Decode undoes it
    bool noColourTransform_ = false;  // JPEG colour samples that are RGB, not YCbCr
    bool stencil_ = false;            // an image mask
    std::uint32_t stencilColour_ = 0;
    std::optional<ImageSpace> ownSpace_;  // as ImageDescription's
    ImageSpool spool_;
    std::unique_ptr<StreamCoder> coder_;
    std::unique_ptr<Downsampler> downsampler_;
    std::vector<std::uint8_t> row_;
    std::int32_t rowsOut_ = 0;
};

}  // namespace korvi
