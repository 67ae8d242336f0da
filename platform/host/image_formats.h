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

// Bytes a decoder may hold of an image it must decode whole (interlaced PNG
// and GIF, WebP): an 8000 by 8000 picture with alpha. A few bytes of a file
// can claim far more, so a larger one is refused rather than asked of memory.
constexpr std::uint64_t kMaxWholeBytes = std::uint64_t{256} << 20;
inline constexpr const char* kTooLargeWhole = "the image is too large to decode in memory";

// A decoder once start() has read its header, or null with its error.
template <typename Decoder>
std::unique_ptr<ImageDecoder> started(std::unique_ptr<Decoder> decoder, std::string& error) {
    if (decoder->start()) return decoder;
    error = decoder->error();
    return nullptr;
}

// Red, green, blue and alpha pixels shown over white paper.
inline void rgbaOverWhite(const std::uint8_t* rgba, std::uint32_t width, std::uint8_t* rgb) {
    for (std::uint32_t x = 0; x < width; ++x, rgba += 4, rgb += 3) {
        rgb[0] = overWhite(rgba[0], rgba[3]);
        rgb[1] = overWhite(rgba[1], rgba[3]);
        rgb[2] = overWhite(rgba[2], rgba[3]);
    }
}

// Each returns null with `error` set when the header cannot be read.
std::unique_ptr<ImageDecoder> openPng(FileHandle file, std::string& error);
std::unique_ptr<ImageDecoder> openJpeg(FileHandle file, std::string& error);
std::unique_ptr<ImageDecoder> openTiff(FileHandle file, std::string& error);
std::unique_ptr<ImageDecoder> openGif(FileHandle file, std::string& error);
std::unique_ptr<ImageDecoder> openWebp(FileHandle file, std::string& error);
std::unique_ptr<ImageDecoder> openBmp(FileHandle file, std::string& error);

// Pixels per inch from pixels per metre (0 stays unknown).
inline double dpiFromMetres(double perMetre) { return perMetre > 0 ? perMetre * 0.0254 : 0; }

}  // namespace platform::images
