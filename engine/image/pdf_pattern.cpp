/*
 * Turns a brush's tile into a PDF tiling pattern and selects it as the fill colour of the open
 * page. fill checks the tile, builds either a stencil or a document image from it, and looks for
 * an equal pattern before storing the new one; only then does it write the colour operators to the
 * page. writeObjects later emits the stored pattern, whose cell is one unit square scaled and
 * placed by the matrix. The matrix and the cell's content each flip the y axis, so the tile ends
 * upright.
 */
#include "engine/image/pdf_pattern.h"

#include "engine/color/color_manager.h"
#include "engine/document/document.h"
#include "engine/image/pdf_image.h"
#include "engine/page/document_resources.h"
#include "engine/page/page_content.h"
#include "engine/pdf/document_writer.h"
#include "engine/pdf/output_stream.h"
#include "engine/pdf/stream_body.h"

#include <algorithm>
#include <memory>

namespace korvi {

namespace {

// Tiles are small; anything larger is not a brush.
constexpr std::int32_t kMaxTileSide = 4096;

std::size_t paddedRowBytes(std::int32_t bits, std::int32_t width) {
    // Rounds the row up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, so 4 words or 16
    // bytes.
    return (static_cast<std::size_t>(bits) * width + 31) / 32 * 4;
}

// Must pass before the tile's data is touched: fill finds the rows by stepping over paletteCount
// entries, and the accepted depths are ones that PdfImage::begin accepts too, so tileImage gets an
// image to feed.
bool readableTile(const ImageRequest& tile) {
    const int bits = tile.bitsPerPixel;
    return (bits == 1 || bits == 4 || bits == 8 || bits == 24) && tile.sourceWidth > 0 && tile.sourceHeight > 0 &&
           tile.sourceWidth <= kMaxTileSide && tile.sourceHeight <= kMaxTileSide && tile.paletteCount >= 0 &&
           tile.paletteCount <= 256;
}

// The colour of pixel x of a row (red in the low byte).
std::uint32_t pixelColour(const ImageRequest& tile, const std::uint32_t* palette, const std::uint8_t* row,
                          std::int32_t x) {
    const int bits = tile.bitsPerPixel;
    if (bits == 24) return row[3 * x] | row[3 * x + 1] << 8 | row[3 * x + 2] << 16;
    const std::size_t bit = static_cast<std::size_t>(x) * bits;
    // Pixels are packed from the high bits down: at 4 bits, pixel 0 is the high half of the first
    // byte and pixel 1 the low half.
    const unsigned index = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
    if (static_cast<std::int32_t>(index) < tile.paletteCount) return palette[index] & 0xFFFFFF;
    // Indices without a palette entry are grey levels.
    const unsigned grey = index * 255 / ((1u << bits) - 1);
    // The index is stretched to the full range, so 4-bit index 5 becomes 5 * 255 / 15 = 85 in all
    // three channels.
    return grey | grey << 8 | grey << 16;
}

// A 1-bit tile is the stencil as it is (0 paints). A deeper one is reduced:
// its pixels in the transparent colour paint, all others stay clear.
std::vector<std::uint8_t> stencilOf(const ImageRequest& tile, const std::uint32_t* palette,
                                    const std::uint8_t* rows, std::uint32_t colour) {
    const std::int32_t w = tile.sourceWidth, h = tile.sourceHeight;
    // Source rows are padded to 32 bits but mask rows only to whole bytes, as PDF image data
    // requires; a 10-pixel 1-bit row shrinks from 4 bytes to 2.
    const std::size_t stride = paddedRowBytes(tile.bitsPerPixel, w), maskRow = (static_cast<std::size_t>(w) + 7) / 8;
    std::vector<std::uint8_t> mask(maskRow * h, 0);
    for (std::int32_t y = 0; y < h; ++y) {
        const std::uint8_t* row = rows + y * stride;
        std::uint8_t* out = mask.data() + y * maskRow;
        if (tile.bitsPerPixel == 1) {
            std::copy(row, row + maskRow, out);
            continue;
        }
        // A set bit stays clear and a zero bit paints, the leftmost pixel being the high bit:
        // pixel 10 is bit 0x20 of byte 1. The top byte of colour is ignored, as pixelColour leaves
        // it zero.
        for (std::int32_t x = 0; x < w; ++x)
            if (pixelColour(tile, palette, row, x) != (colour & 0xFFFFFF)) out[x / 8] |= 0x80 >> (x % 8);
    }
    return mask;
}

// The plain kind's tile as an image of the document (an identical image
// already kept is reused).
ImageResource* tileImage(Document& document, const ImageRequest& tile, const std::uint8_t* rows) {
    ImageClassSettings flate{}, none{};
    flate.compression = 1;
    auto image = PdfImage::begin(document, tile, &flate, &flate, &none);
    const std::size_t stride = paddedRowBytes(tile.bitsPerPixel, tile.sourceWidth);
    // The whole padded stride is passed; when the tile is not resampled, PdfImage cuts each row to
    // its own length and drops the padding.
    for (std::int32_t y = 0; y < tile.sourceHeight; ++y) image->addRow(rows + y * stride, stride);
    return PdfImage::close(document, std::move(image));
}

}  // namespace

bool PdfPattern::fill(Document& document, const ImageRequest& tile, bool masked, std::uint32_t colour,
                      const PatternCell& cell) {
    PageContent* page = document.page();
    if (!page || !readableTile(tile)) return false;
    const auto* palette = reinterpret_cast<const std::uint32_t*>(&tile + 1);
    const auto* rows = reinterpret_cast<const std::uint8_t*>(palette + tile.paletteCount);

    DocumentResources& resources = document.resources();
    std::unique_ptr<PdfPattern> made(new PdfPattern);
    // The number is used up only if the pattern is stored below, so a reused pattern leaves no
    // gap.
    made->patternNumber_ = static_cast<std::int32_t>(resources.patterns().size()) + 1;
    made->width_ = tile.sourceWidth;
    made->height_ = tile.sourceHeight;
    // Turns the y-downward corner into PDF's upward axis: an 8 by 8 cell at (100, 50) on a page
    // 792 high gives [8 0 0 -8 100 742], covering y 742 down to 734.
    if (cell.set) {
        // The unit cell's top edge (y 0 of the upside-down cell) at the origin.
        const double m[6] = {cell.width, 0, 0, -cell.height, cell.originX, page->height() - cell.originY};
        std::copy(m, m + 6, made->matrix_);
        made->cellSet_ = true;
    }
    if (masked) {
        made->mask_ = stencilOf(tile, palette, rows, colour);
    } else {
        made->image_ = tileImage(document, tile, rows);
        // Null means the image's data was lost; PdfImage::close has then already marked the
        // document failed.
        if (!made->image_) return false;
    }

    ContentKey key;
    key.add(made->kind());
    for (double v : made->matrix_) key.add(v + 0.0);  // -0 as 0, as they compare
    // Equal tile images have already been merged by PdfImage::close, so the pointer identifies the
    // picture. A stencil needs its size as well, because tiles 7 and 8 pixels wide can have the
    // same mask bytes. The colour is left out: it is written on the page, so one stencil serves
    // several colours.
    if (made->image_)
        key.add(made->image_);
    else
        key.add(made->width_).add(made->height_).add(made->mask_.data(), made->mask_.size());
    auto* used = static_cast<PdfPattern*>(resources.findPattern(key.value(), [&](PatternResource& existing) {
        auto* pattern = dynamic_cast<PdfPattern*>(&existing);
        return pattern && pattern->sameAs(*made);
    }));
    if (!used) {
        made->objectNumber_ = document.writer().newObject();
        // Taken before the move, after which made is null; the object itself stays where it is.
        used = made.get();
        resources.addPattern(std::move(made), key.value());
    }
    page->usePattern(*used);

    OutputStream& out = page->stream();
    // A stencil pattern carries no colour, so its components must precede the pattern name; a
    // plain one brings its own colours and needs the name alone.
    if (masked) {
        out.write("/Cs2 cs\r\n");
        document.colour().writePatternComponents(out, colour);
        out.printf(" /P%d scn\r\n", used->patternNumber_);
    } else {
        out.write("/Pattern cs\r\n");
        out.printf("/P%d scn\r\n", used->patternNumber_);
    }
    return true;
}

bool PdfPattern::sameAs(const PdfPattern& other) const {
    // The matrix is compared rather than cellSet_, as it holds the fixed cell's values when no
    // cell was given.
    if (kind() != other.kind() || !std::equal(matrix_, matrix_ + 6, other.matrix_)) return false;
    if (image_) return image_ == other.image_;
    return width_ == other.width_ && height_ == other.height_ && mask_ == other.mask_;
}

void PdfPattern::writeObjects(DocumentWriter& writer) {
    OutputStream& out = writer.stream();
    writer.beginObject(objectNumber_, false);
    // The length gets an object of its own because the compressed size is not known while the
    // dictionary is being written.
    const std::int32_t length = writer.newObject();
    out.printf("<<\r\n/Type/Pattern\r\n/Filter/FlateDecode\r\n/Length %d 0 R\r\n/PaintType %d\r\n", length,
               image_ ? 1 : 2);
    // The unit cell on the page: the fixed 1.92 by 0.96 units unless the
    // driver gave the tile's size and origin.
    if (cellSet_) {
        out.write("/Matrix[");
        for (int k = 0; k < 6; ++k) {
            if (k) out.write(" ");
            out.writeReal(matrix_[k], 5);
        }
        out.write("]");
    } else {
        // These figures must agree with the default of matrix_, which stands for them in the key
        // and in sameAs.
        out.write("/Matrix[1.92 0 0 -0.96 144.6 222.99]");
    }
    out.printf("\r\n/PatternType 1\r\n/XStep 1\r\n/YStep 1\r\n"
               "/TilingType 1\r\n/BBox[0 0 1 1]\r\n/Resources\r\n<<\r\n/ProcSet [ /PDF ");
    // The image name declared here must match the one drawn in the stream below; a stencil is
    // written inline and needs no resource.
    if (image_) {
        out.printf("%s ]\r\n/XObject\r\n<<\r\n/Im%d %d 0 R\r\n>>\r\n>>\r\n",
                   image_->isGray() ? "/ImageB" : image_->hasColourTable() ? "/ImageI" : "/ImageC", image_->index(),
                   image_->objectNumber());
    } else {
        out.printf("/ImageB  ]\r\n>>\r\n");
    }
    out.printf(">>\r\nstream\r\n");
    StreamBody body(writer, objectNumber_, length, FilterMode::Flate);
    // Upside down, so that the tile's top row is at the top of the cell.
    out.printf("q\r\n1 0 0 -1 0 1 cm\r\n");
    if (image_) {
        out.printf("/Im%d Do\r\n", image_->index());
    } else {
        // Exactly one whitespace byte may separate ID from the data. The reader works out the
        // data's length from /W and /H, so the mask must hold (width + 7) / 8 bytes for each row.
        out.printf("BI\r\n/BPC 1\r\n/H %d\r\n/W %d\r\n/IM true\r\nID\r", height_, width_);
        out.write(mask_.data(), mask_.size());
        out.printf("\rEI\r\n");
    }
    out.printf("Q\r\n");
    body.end();
}

}  // namespace korvi
