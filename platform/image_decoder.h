// Image files read by the system's decoders: for each picture of the file
// (the pages of a TIFF, the frames of an animation) its size, resolution,
// orientation and colour, and its rows from the first stored one, in the
// layout the file keeps them in (black and white, grey, a colour table, RGB,
// CMYK or CIELab; transparent parts already shown over white paper). GDI+ on
// win32; on the host libpng, libjpeg, libtiff, giflib and libwebp, and a
// reader of our own for BMP.
#pragma once

#include "platform/wintypes.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// How the bytes of a row describe its pixels.
enum class PixelLayout : std::uint8_t {
    BlackAndWhite,  // a bit per pixel, the first pixel in the top bit; 1 white, 0 black
    Grey,           // a byte per pixel, 0 black
    Indexed,        // a byte per pixel, an entry of the frame's palette
    Rgb,            // red, green, blue
    Cmyk,           // cyan, magenta, yellow, black; 0 is no ink
    Lab,            // L* (0 to 255 for 0 to 100), a* and b* (0 to 255 for -128 to 127)
};

// Samples per pixel: 1, 3 or 4.
int componentsOf(PixelLayout layout);
std::size_t rowBytes(PixelLayout layout, std::uint32_t width);

// Light on the paper of D50, the white of CIELab files that name none.
constexpr std::array<double, 3> kD50White{0.9642, 1.0, 0.8249};

struct ImageFrame {
    std::uint32_t width = 0;   // pixels of a stored row
    std::uint32_t height = 0;  // stored rows
    // Pixels per inch along the stored rows and columns; 0 when the file
    // does not say (or says nonsense).
    double dpiX = 0;
    double dpiY = 0;
    PixelLayout layout = PixelLayout::Rgb;
    // Indexed: the colour of each entry, red in the low byte, then green and
    // blue; at most 256 entries, every index of the rows among them.
    std::vector<std::uint32_t> palette;
    // Where the stored rows go to be seen upright, as EXIF numbers it: 1 as
    // stored, 2 mirrored, 3 turned half round, 4 upside down, 5 to 8 with
    // rows and columns exchanged (6: the first row goes to the right side).
    int orientation = 1;
    // The ICC profile the file gives its pixels (its layout's colour space);
    // empty when it gives none.
    std::vector<std::uint8_t> iccProfile;
    // Lab: the white point of the samples (CIE XYZ).
    std::array<double, 3> labWhite = kD50White;
    // The file keeps these exact pixels: no lossy coding stands between
    // them and the file.
    bool lossless = true;
    // The whole file is one JPEG picture (its data may be copied as it is).
    bool jpegFile = false;
};

class ImageDecoder {
public:
    virtual ~ImageDecoder() = default;
    const ImageFrame& frame() const { return frame_; }
    // Decodes the next stored row into rowBytes(layout, width) bytes. False
    // when the file turns out damaged (error() says how); no row may be
    // asked for after that or after the last one.
    virtual bool nextRow(std::uint8_t* row) = 0;
    // Moves to the next picture of the file (when it was opened for all of
    // them), whether or not every row of this one was read. False at the
    // end, with error() empty, or with error() set when the next picture
    // cannot be read.
    virtual bool nextFrame() { return false; }
    const std::string& error() const { return error_; }
    // What the decoder mended on its way, for the user (libjpeg's warnings
    // about damaged data, a colour table made up): a few lines at most.
    const std::vector<std::string>& warnings() const { return warnings_; }

protected:
    void warn(const std::string& text);

    ImageFrame frame_;
    std::string error_;
    std::vector<std::string> warnings_;
};

// The most scans a progressive JPEG picture may have (about ten is usual):
// a decoder passes over the whole picture for each, so a small file of many
// could ask for any time.
constexpr int kMaxJpegScans = 500;

// The pictures wanted of a file of several.
enum class Frames { First, All };

// Opens an image file and reads the header of its first picture; no buffer
// of the picture's size is taken until its first row is asked for. Null with
// `error` set (the cause, without the path) when the file is missing,
// unreadable, of a format no decoder reads, or damaged in its header.
std::unique_ptr<ImageDecoder> openImageFile(WStringView path, std::string& error, Frames frames = Frames::First);

// The file-name extensions the decoders read, each with its dot, upper case,
// in the decoders' order: ".BMP", ".JPG", ...
std::vector<std::string> imageFileExtensions();

// Light on the pixels shown over white paper: the level a sample of this
// alpha (0 transparent, 255 opaque) shows where 255 is white.
inline std::uint8_t overWhite(unsigned level, unsigned alpha) {
    return static_cast<std::uint8_t>((level * alpha + 255u * (255u - alpha) + 127u) / 255u);
}
// The same for a sample whose paper is 0 (ink) or `paper` (a* and b* of Lab).
inline std::uint8_t overPaper(unsigned level, unsigned alpha, unsigned paper) {
    return static_cast<std::uint8_t>((level * alpha + paper * (255u - alpha) + 127u) / 255u);
}

}  // namespace platform
