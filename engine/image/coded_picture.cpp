#include "engine/image/coded_picture.h"

#include "engine/color/color_manager.h"
#include "engine/document/document.h"
#include "engine/image/jpeg_decoder.h"
#include "engine/image/jpeg_header.h"
#include "engine/image/pdf_image.h"

#include <vector>

namespace korvi {

namespace {

bool fail(std::string* why, const std::string& reason) {
    if (why) *why = reason;
    return false;
}

bool inside(const PictureArea& area, std::int32_t width, std::int32_t height) {
    return area.x >= 0 && area.y >= 0 && area.width > 0 && area.height > 0 && area.x <= width - area.width &&
           area.y <= height - area.height && area.targetWidth > 0 && area.targetHeight > 0;
}

bool resampled(const PictureArea& area) {
    return area.downsampleMethod != 0 && (area.targetWidth != area.width || area.targetHeight != area.height);
}

// Keeps the begun image; null (and the document told) when its data was lost.
PdfImage* keep(Document& document, std::unique_ptr<PdfImage> image, std::string* why) {
    PdfImage* kept = PdfImage::close(document, std::move(image));
    if (!kept) fail(why, "the image's data was lost");
    return kept;
}

// The area's samples decoded, written as any bitmap of their depth is.
PdfImage* decodedJpeg(Document& document, const std::uint8_t* data, std::size_t size, const JpegHeader& header,
                      const PictureArea& area, const PictureSettings& settings, std::string* why) {
    JpegDecoder decoder(data, size, header.invertedCmyk());
    if (!decoder.start()) return fail(why, "the JPEG data cannot be decoded: " + decoder.error()), nullptr;
    if (decoder.width() != header.width || decoder.height() != header.height)
        return fail(why, "the JPEG data decodes to another size than its header says"), nullptr;
    const std::int32_t components = decoder.components();
    const ImageDescription description{area.width,       area.height,           area.targetWidth, area.targetHeight,
                                       area.downsampleMethod, components * 8, components == 1,   {}};
    std::unique_ptr<PdfImage> image =
        PdfImage::begin(document, description, settings.colour, settings.gray, settings.mono);
    if (!image) return fail(why, "the image cannot be begun"), nullptr;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(decoder.width()) * components);
    const std::size_t first = static_cast<std::size_t>(area.x) * components;
    const std::size_t bytes = static_cast<std::size_t>(area.width) * components;
    for (std::int32_t y = 0; y < area.y + area.height; ++y) {
        if (!decoder.nextRow(row.data())) return fail(why, "the JPEG data cannot be decoded: " + decoder.error()), nullptr;
        if (y >= area.y) image->addRow(row.data() + first, bytes);
    }
    return keep(document, std::move(image), why);
}

}  // namespace

bool keepsJpegAsIs(const ColorManager& colour, const JpegHeader& header, const PictureArea& area) {
    const bool whole = area.x == 0 && area.y == 0 && area.width == header.width && area.height == header.height;
    const bool samplesKept = header.components != 3 || !colour.convertsImages();
    return whole && !resampled(area) && samplesKept;
}

PdfImage* keepJpegPicture(Document& document, const std::uint8_t* data, std::size_t size, const PictureArea& area,
                          const PictureSettings& settings, std::string* why) {
    std::string reason;
    const std::optional<JpegHeader> header = readJpegHeader(data, size, &reason);
    if (!header) return fail(why, reason), nullptr;
    if (!inside(area, header->width, header->height)) return fail(why, "the area lies outside the picture"), nullptr;
    if (!keepsJpegAsIs(document.colour(), *header, area))
        return decodedJpeg(document, data, size, *header, area, settings, why);
    return keep(document, PdfImage::fromJpeg(document, data, size, *header), why);
}

bool readPictureInfo(std::int32_t kind, const std::uint8_t* data, std::size_t size, KorviPictureInfo& info,
                     std::string* why) {
    info = KorviPictureInfo{};
    if (kind == KORVI_PICTURE_JPEG) {
        const std::optional<JpegHeader> header = readJpegHeader(data, size, why);
        if (!header) return false;
        info = KorviPictureInfo{header->width, header->height, header->components, header->components * 8, 0};
        return true;
    }
    return fail(why, "a picture of an unknown kind");
}

PdfImage* keepPicture(Document& document, std::int32_t kind, const std::uint8_t* data, std::size_t size,
                      const PictureArea& area, const PictureSettings& settings, std::string* why) {
    if (kind == KORVI_PICTURE_JPEG) return keepJpegPicture(document, data, size, area, settings, why);
    return fail(why, "a picture of an unknown kind"), nullptr;
}

}  // namespace korvi
