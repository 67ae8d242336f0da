// Pictures that arrive coded as whole files (the driver's JPEG and PNG
// sources, image files): a JPEG is kept as it is when nothing about it has
// to change, else decoded once and written as any bitmap is, by the class
// settings; a PNG is decoded once and written losslessly unless resampled.
// The engine's rules for images (reuse of identical ones, resampling as
// asked) hold for both.
#pragma once

#include "engine/image/image_records.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace korvi {

class ColorManager;
class Document;
class PdfImage;
struct JpegHeader;

// The part of a picture drawn (in its pixels) and the size it is written at.
struct PictureArea {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t targetWidth = 0;
    std::int32_t targetHeight = 0;
    std::int32_t downsampleMethod = 0;  // as ImageRequest's; 0 none

    // The whole picture at its own size.
    static PictureArea whole(std::int32_t width, std::int32_t height) {
        return {0, 0, width, height, width, height, 0};
    }
};

// The class settings the decoded samples are written by (null: Flate).
struct PictureSettings {
    const ImageClassSettings* colour = nullptr;
    const ImageClassSettings* gray = nullptr;
    const ImageClassSettings* mono = nullptr;
};

// Whether a JPEG of this header is written as its own bytes for `area`: the
// whole picture, not resampled, in grey or CMYK, or in RGB where the
// document's colour mode keeps RGB samples as they are.
bool keepsJpegAsIs(const ColorManager& colour, const JpegHeader& header, const PictureArea& area);

// The image of `area` of the JPEG stream `data`, kept in the document (an
// identical earlier image instead, as PdfImage::close does). Null with the
// reason in `why` when the stream cannot be read, the area lies outside the
// picture, or the image's data was lost (the document then says so).
PdfImage* keepJpegPicture(Document& document, const std::uint8_t* data, std::size_t size, const PictureArea& area,
                          const PictureSettings& settings, std::string* why);

// The image of `area` of the PNG file `data`, decoded once and written
// losslessly unless resampled, then by the class settings; as keepJpegPicture.
PdfImage* keepPngPicture(Document& document, const std::uint8_t* data, std::size_t size, const PictureArea& area,
                         const PictureSettings& settings, std::string* why);

// What the picture's own headers say (kind KORVI_PICTURE_JPEG or _PNG);
// false with the reason in `why` when the engine cannot draw it.
bool readPictureInfo(std::int32_t kind, const std::uint8_t* data, std::size_t size, KorviPictureInfo& info,
                     std::string* why);
// keepJpegPicture or keepPngPicture by kind.
PdfImage* keepPicture(Document& document, std::int32_t kind, const std::uint8_t* data, std::size_t size,
                      const PictureArea& area, const PictureSettings& settings, std::string* why);

}  // namespace korvi
