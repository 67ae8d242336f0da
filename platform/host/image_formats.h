// The host's image decoders, one per format, each given the open file (its
// position at the start) by openImageFile, which has told the format by the
// file's first bytes.
#pragma once

#include "platform/image_decoder.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

namespace platform::images {

struct CloseFile {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FileHandle = std::unique_ptr<std::FILE, CloseFile>;

// Each returns null with `error` set when the header cannot be read.
std::unique_ptr<ImageDecoder> openPng(FileHandle file, std::string& error);
std::unique_ptr<ImageDecoder> openJpeg(FileHandle file, std::string& error);
std::unique_ptr<ImageDecoder> openTiff(FileHandle file, std::string& error);
std::unique_ptr<ImageDecoder> openGif(FileHandle file, std::string& error);
std::unique_ptr<ImageDecoder> openWebp(FileHandle file, std::string& error);
std::unique_ptr<ImageDecoder> openBmp(FileHandle file, std::string& error);

// Pixels per inch from whole pixels per metre (0 stays unknown), to a tenth:
// 11811 per metre is the 300 dpi it was written for, not 299.9994.
inline double dpiFromMetres(double perMetre) {
    return perMetre > 0 ? std::round(perMetre * 0.254) / 10 : 0;
}

}  // namespace platform::images
