// Image files read by the system's decoders: the size, the resolution and the
// pixels of the first frame, row by row from the top, as red, green and blue
// bytes (transparent pixels shown over white paper). GDI+ on win32; on the
// host libpng, libjpeg, libtiff, giflib and libwebp, and a reader of our own
// for BMP.
#pragma once

#include "platform/wintypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct ImageSize {
    std::uint32_t width = 0;   // pixels
    std::uint32_t height = 0;  // rows
    // Pixels per inch; 0 when the file does not say (or says nonsense).
    double dpiX = 0;
    double dpiY = 0;
};

class ImageDecoder {
public:
    virtual ~ImageDecoder() = default;
    const ImageSize& size() const { return size_; }
    // Decodes the next row into width × 3 bytes. False when the file turns out
    // damaged (error() says how); no row may be asked for after that or after
    // the last one.
    virtual bool nextRow(std::uint8_t* rgb) = 0;
    const std::string& error() const { return error_; }

protected:
    ImageSize size_;
    std::string error_;
};

// Opens an image file and reads its header. Null with `error` set (the cause,
// without the path) when the file is missing, unreadable, of a format no
// decoder reads, or damaged in its header.
std::unique_ptr<ImageDecoder> openImageFile(WStringView path, std::string& error);

// The file-name extensions the decoders read, each with its dot, upper case,
// in the decoders' order: ".BMP", ".JPG", ...
std::vector<std::string> imageFileExtensions();

// Light on the pixels shown over white paper: the colour a pixel of this
// alpha (0 transparent, 255 opaque) shows.
inline std::uint8_t overWhite(unsigned colour, unsigned alpha) {
    return static_cast<std::uint8_t>((colour * alpha + 255u * (255u - alpha) + 127u) / 255u);
}

}  // namespace platform
