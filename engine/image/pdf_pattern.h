// Brush patterns: a brush's tile bitmap becomes a tiling pattern and the
// fill colour of the page. A plain pattern draws the tile as an image; a
// masked one uses it as a stencil painted in the armed transparent colour.
// Equal patterns are stored once per document.
#pragma once

#include "engine/image/image_records.h"
#include "engine/page/resources.h"

#include <cstdint>
#include <vector>

namespace korvi {

// Where a tile lands on the page: its size and its top-left corner in the
// page's y-downward points; unset, the fixed unit cell.
struct PatternCell {
    bool set = false;
    double width = 0, height = 0, originX = 0, originY = 0;
};

class Document;
class ImageResource;

class PdfPattern final : public PatternResource {
public:
    // Turns the tile (an ImageRequest followed by its palette and its rows,
    // each padded to 32 bits) into a pattern and makes it the fill colour of
    // the open page: masked with `colour` when `masked`, else plain. Returns
    // false, writing nothing, for a tile that cannot be read.
    static bool fill(Document& document, const ImageRequest& tile, bool masked, std::uint32_t colour,
                     const PatternCell& cell = {});

    std::int32_t objectNumber() const override { return objectNumber_; }
    std::int32_t patternNumber() const override { return patternNumber_; }
    PatternKind kind() const override { return image_ ? PatternKind::Plain : PatternKind::Masked; }
    void writeObjects(DocumentWriter& writer) override;

    // The stencil of a masked pattern: 1 bit per pixel, rows of (width + 7) / 8
    // bytes, 0 where the colour is painted.
    const std::vector<std::uint8_t>& mask() const { return mask_; }

private:
    PdfPattern() = default;
    bool sameAs(const PdfPattern& other) const;

    std::int32_t objectNumber_ = 0;
    std::int32_t patternNumber_ = 0;
    ImageResource* image_ = nullptr;  // plain: the tile's image, owned by the document
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    bool cellSet_ = false;
    double matrix_[6] = {1.92, 0, 0, -0.96, 144.6, 222.99};  // the cell on the page
    std::vector<std::uint8_t> mask_;  // masked
};

}  // namespace korvi
