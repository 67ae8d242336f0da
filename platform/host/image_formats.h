// The host's image decoders, one per format, each given the open file (its
// position at the start) by openImageFile, which has told the format by the
// file's first bytes.
#pragma once

#include "platform/image_decoder.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace platform::images {

struct CloseFile {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FileHandle = std::unique_ptr<std::FILE, CloseFile>;

// Bytes a decoder may hold at once of a picture it cannot read a row at a
// time (interlaced PNG and GIF, WebP and its file, a row of TIFF tiles, an
// animation's canvas): an 8000 by 8000 picture with alpha. A few bytes of a
// file can claim far more, so a larger one is refused rather than asked of
// memory.
constexpr std::uint64_t kMaxWholeBytes = std::uint64_t{256} << 20;
inline constexpr const char* kTooLargeWhole = "the image is too large to decode in memory";
// Pixels of all the pages an animation may give: each frame is a whole
// canvas, so a small file of many frames could otherwise ask for any time.
constexpr std::uint64_t kMaxAnimationPixels = std::uint64_t{1} << 30;
// And pages: each costs the document a few objects, whatever its size.
constexpr std::uint64_t kMaxAnimationFrames = 10000;
inline constexpr const char* kTooManyFrames =
    "the animation has too many frames of its size to convert (convert its first frame only)";

// A decoder once start() has read its header, or null with its error.
template <typename Decoder>
std::unique_ptr<ImageDecoder> started(std::unique_ptr<Decoder> decoder, std::string& error) {
    if (decoder->start()) return decoder;
    error = decoder->error();
    return nullptr;
}

// Red, green, blue and alpha pixels shown over white paper, as red, green, blue.
inline void rgbaOverWhite(const std::uint8_t* rgba, std::uint32_t width, std::uint8_t* rgb) {
    for (std::uint32_t x = 0; x < width; ++x, rgba += 4, rgb += 3) {
        rgb[0] = overWhite(rgba[0], rgba[3]);
        rgb[1] = overWhite(rgba[1], rgba[3]);
        rgb[2] = overWhite(rgba[2], rgba[3]);
    }
}

// A colour table entry (red, green, blue) over white paper, in the frame's
// palette form (red in the low byte).
inline std::uint32_t paletteEntry(unsigned red, unsigned green, unsigned blue, unsigned alpha = 255) {
    return std::uint32_t{overWhite(red, alpha)} | std::uint32_t{overWhite(green, alpha)} << 8 |
           std::uint32_t{overWhite(blue, alpha)} << 16;
}

// An n-bit sample to 8 bits, rounded.
inline std::uint8_t scaleTo8(std::uint32_t value, unsigned bits) {
    const std::uint32_t top = (std::uint32_t{1} << bits) - 1;
    return static_cast<std::uint8_t>((std::uint64_t{value} * 255 + top / 2) / top);
}

// Each returns null with `error` set when the header cannot be read.
std::unique_ptr<ImageDecoder> openPng(FileHandle file, std::string& error);
std::unique_ptr<ImageDecoder> openJpeg(FileHandle file, std::string& error);
std::unique_ptr<ImageDecoder> openTiff(FileHandle file, std::string& error, Frames frames);
std::unique_ptr<ImageDecoder> openGif(FileHandle file, std::string& error, Frames frames);
std::unique_ptr<ImageDecoder> openWebp(FileHandle file, std::string& error, Frames frames);
// A BMP file, or (`dib`) the same without its 14-byte file header.
std::unique_ptr<ImageDecoder> openBmp(FileHandle file, std::string& error, bool dib);

// Pixels per inch from pixels per metre (0 stays unknown).
inline double dpiFromMetres(double perMetre) { return perMetre > 0 ? perMetre * 0.0254 : 0; }

}  // namespace platform::images
