/*
 * Turns a whole JPEG or PNG file into an image of the document. The header is read first and the
 * wanted area checked against it, before any pixel is decoded. A JPEG that needs no change goes in
 * as its own bytes; everything else is decoded row by row, cut to the area and fed to an image
 * that was begun with the matching description. Every path that yields an image ends in the same
 * closing step, and failures come back as null or false with a reason.
 */
#include "engine/image/coded_picture.h"

#include "engine/color/color_manager.h"
#include "engine/document/document.h"
#include "engine/image/jpeg_decoder.h"
#include "engine/image/jpeg_header.h"
#include "engine/image/pdf_image.h"
#include "engine/image/png_decoder.h"

#include <vector>

namespace korvi {

namespace {

bool fail(std::string* why, const std::string& reason) {
    // The caller may pass no string. The result is false on every path, so callers that return a
    // pointer write `fail(...), nullptr`.
    if (why) *why = reason;
    return false;
}

bool inside(const PictureArea& area, std::int32_t width, std::int32_t height) {
    // The limits are subtracted rather than added so that large values cannot overflow: a width of
    // 40 in a picture of 100 allows x up to 60, and x + width is never formed.
    return area.x >= 0 && area.y >= 0 && area.width > 0 && area.height > 0 && area.x <= width - area.width &&
           area.y <= height - area.height && area.targetWidth > 0 && area.targetHeight > 0;
}

bool resampled(const PictureArea& area) {
    // With method 0 a different target size does not count as resampling, so such a JPEG can still
    // be kept as its own bytes.
    return area.downsampleMethod != 0 && (area.targetWidth != area.width || area.targetHeight != area.height);
}

// Keeps the begun image; null (and the document told) when its data was lost.
PdfImage* keep(Document& document, std::unique_ptr<PdfImage> image, std::string* why) {
    // The returned image may be an earlier identical one, so the caller must not assume that it is
    // the one just filled.
    PdfImage* kept = PdfImage::close(document, std::move(image));
    if (!kept) fail(why, "the image's data was lost");
    return kept;
}

// The area's samples decoded, written as any bitmap of their depth is.
PdfImage* decodedJpeg(Document& document, const std::uint8_t* data, std::size_t size, const JpegHeader& header,
                      const PictureArea& area, const PictureSettings& settings, std::string* why) {
    // The decoder is told about inverted CMYK from the header, since it is given only the raw data
    // otherwise.
    JpegDecoder decoder(data, size, header.invertedCmyk());
    if (!decoder.start()) return fail(why, "the JPEG data cannot be decoded: " + decoder.error()), nullptr;
    // The area was checked against the header's size, but the row buffer follows the decoder's.
    // Unless the two agree, the offsets below could reach past the row.
    if (decoder.width() != header.width || decoder.height() != header.height)
        return fail(why, "the JPEG data decodes to another size than its header says"), nullptr;
    const std::int32_t components = decoder.components();
    const ImageDescription description{area.width,           area.height,    area.targetWidth, area.targetHeight,
                                       area.downsampleMethod, components * 8, components == 1,  {}};
    std::unique_ptr<PdfImage> image =
        PdfImage::begin(document, description, settings.colour, settings.gray, settings.mono);
    if (!image) return fail(why, "the image cannot be begun"), nullptr;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(decoder.width()) * components);
    // Samples are one byte each, so the cut is a plain byte offset: x = 10 in an RGB picture
    // starts at byte 30.
    const std::size_t first = static_cast<std::size_t>(area.x) * components;
    const std::size_t bytes = static_cast<std::size_t>(area.width) * components;
    // Rows come only in sequence, so those above the area are decoded and dropped. Rows below it
    // are not decoded at all.
    for (std::int32_t y = 0; y < area.y + area.height; ++y) {
        if (!decoder.nextRow(row.data()))
            return fail(why, "the JPEG data cannot be decoded: " + decoder.error()), nullptr;
        if (y >= area.y) image->addRow(row.data() + first, bytes);
    }
    return keep(document, std::move(image), why);
}

// `pixels` pixels of a packed row from `first` on, moved to the row's start;
// the bits past them are cleared, so that equal parts code equally.
void cutRow(const std::uint8_t* row, std::size_t rowBytes, std::size_t first, std::int32_t bits, std::size_t pixels,
            std::uint8_t* out) {
    // With 4-bit pixels, first = 3 and pixels = 3: bit is 12, so copying starts in byte 1 with a
    // shift of 4 and fills 2 bytes. Each output byte joins the low half of one source byte to the
    // high half of the next.
    const std::size_t bit = first * static_cast<std::size_t>(bits);
    const std::size_t from = bit / 8, bytes = (pixels * static_cast<std::size_t>(bits) + 7) / 8;
    const int shift = static_cast<int>(bit % 8);
    for (std::size_t k = 0; k < bytes; ++k) {
        // The last pixels may end in the row's final byte; the byte after it then counts as 0
        // instead of being read.
        const unsigned hi = row[from + k], lo = from + k + 1 < rowBytes ? row[from + k + 1] : 0;
        out[k] = static_cast<std::uint8_t>(shift ? (hi << shift) | (lo >> (8 - shift)) : hi);
    }
    // The low byte of 0xFF00 >> used keeps the top `used` bits: 3 used bits give the mask 0xE0.
    if (const std::size_t used = pixels * static_cast<std::size_t>(bits) % 8; used != 0)
        out[bytes - 1] &= static_cast<std::uint8_t>(0xFF00 >> used);
}

}  // namespace

bool keepsJpegAsIs(const ColorManager& colour, const JpegHeader& header, const PictureArea& area) {
    // The caller's area has to match the header exactly, since a JPEG's own bytes cannot be
    // cropped here.
    const bool whole = area.x == 0 && area.y == 0 && area.width == header.width && area.height == header.height;
    // Only three-component pictures depend on the colour mode; grey and CMYK samples pass this
    // test in any mode.
    const bool samplesKept = header.components != 3 || !colour.convertsImages();
    return whole && !resampled(area) && samplesKept;
}

PdfImage* keepJpegPicture(Document& document, const std::uint8_t* data, std::size_t size, const PictureArea& area,
                          const PictureSettings& settings, std::string* why) {
    // A local string takes the reader's reason, so that a null `why` needs no care here.
    std::string reason;
    const std::optional<JpegHeader> header = readJpegHeader(data, size, &reason);
    if (!header) return fail(why, reason), nullptr;
    if (!inside(area, header->width, header->height)) return fail(why, "the area lies outside the picture"), nullptr;
    if (!keepsJpegAsIs(document.colour(), *header, area))
        return decodedJpeg(document, data, size, *header, area, settings, why);
    return keep(document, PdfImage::fromJpeg(document, data, size, *header), why);
}

PdfImage* keepPngPicture(Document& document, const std::uint8_t* data, std::size_t size, const PictureArea& area,
                         const PictureSettings& settings, std::string* why) {
    std::string reason;
    std::optional<PngHeader> header = readPngHeader(data, size, &reason);
    if (!header) return fail(why, reason), nullptr;
    if (!inside(area, header->width, header->height)) return fail(why, "the area lies outside the picture"), nullptr;
    // Everything needed from the header is taken before it is moved into the decoder below.
    const std::int32_t bits = header->sampleBits();
    const ImageDescription description{area.width,           area.height, area.targetWidth, area.targetHeight,
                                       area.downsampleMethod, bits,        header->gray(),   header->samplePalette(),
                                       true};
    PngDecoder decoder(data, size, std::move(*header));
    std::unique_ptr<PdfImage> image =
        PdfImage::begin(document, description, settings.colour, settings.gray, settings.mono);
    if (!image) return fail(why, "the image cannot be begun"), nullptr;
    // `row` holds a full picture row and `part` only the area's, rounded up to whole bytes: 13
    // pixels of 1 bit take 2.
    std::vector<std::uint8_t> row(decoder.rowBytes()), part((static_cast<std::size_t>(area.width) * bits + 7) / 8);
    for (std::int32_t y = 0; y < area.y + area.height; ++y) {
        if (!decoder.nextRow(row.data()))
            return fail(why, "the PNG data cannot be decoded: " + decoder.error()), nullptr;
        if (y < area.y) continue;
        // Pixels can be narrower than a byte, so the area may start in the middle of one and a
        // byte offset would not do.
        cutRow(row.data(), row.size(), static_cast<std::size_t>(area.x), bits, static_cast<std::size_t>(area.width),
               part.data());
        image->addRow(part.data(), part.size());
    }
    return keep(document, std::move(image), why);
}

bool readPictureInfo(std::int32_t kind, const std::uint8_t* data, std::size_t size, KorviPictureInfo& info,
                     std::string* why) {
    // Cleared first, so a failed read leaves zeros and not an earlier picture's numbers.
    info = KorviPictureInfo{};
    if (kind == KORVI_PICTURE_JPEG) {
        const std::optional<JpegHeader> header = readJpegHeader(data, size, why);
        if (!header) return false;
        info = KorviPictureInfo{header->width, header->height, header->components, header->components * 8, 0};
        return true;
    }
    if (kind == KORVI_PICTURE_PNG) {
        const std::optional<PngHeader> header = readPngHeader(data, size, why);
        if (!header) return false;
        const std::int32_t bits = header->sampleBits();
        // Only 24-bit samples count as three components; grey and palette pictures count as one,
        // and the last field tells the palette ones apart.
        info = KorviPictureInfo{header->width, header->height, bits == 24 ? 3 : 1, bits, header->indexed() ? 1 : 0};
        return true;
    }
    return fail(why, "a picture of an unknown kind");
}

PdfImage* keepPicture(Document& document, std::int32_t kind, const std::uint8_t* data, std::size_t size,
                      const PictureArea& area, const PictureSettings& settings, std::string* why) {
    // The kind given by the caller decides which reader runs; nothing here tries the other one
    // when it fails.
    if (kind == KORVI_PICTURE_JPEG) return keepJpegPicture(document, data, size, area, settings, why);
    if (kind == KORVI_PICTURE_PNG) return keepPngPicture(document, data, size, area, settings, why);
    return fail(why, "a picture of an unknown kind"), nullptr;
}

}  // namespace korvi
