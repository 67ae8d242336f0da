// Device-independent bitmaps as the graphics engine receives them (a
// BITMAPINFO header, its masks and colour table, and the bits), shared by
// brushes and block transfers, and their form for the driver: an engine
// bitmap surface over the bits with the colour translation to the device's
// red-green-blue colours.
#pragma once

#include "hostgdi/services/drawing_objects.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace hostgdi {

// BITMAPINFOHEADER's compression and the colour-table usage of the DIB calls.
enum : std::uint32_t {
    BI_RGB = 0,
    BI_RLE8 = 1,
    BI_RLE4 = 2,
    BI_BITFIELDS = 3,
    BI_JPEG = 4,
    BI_PNG = 5,
    BI_ALPHABITFIELDS = 6,
};
enum : std::uint32_t { DIB_RGB_COLORS = 0, DIB_PAL_COLORS = 1, DIB_PAL_INDICES = 2 };

// Limits of one bitmap, checked from its header before anything is decoded.
// Run-length coded bits are decoded into memory of their own, so a few bytes
// of codes may ask for their whole size: no more than this.
constexpr std::uint64_t kMaxDecodedBytes = std::uint64_t{64} << 20;
// Width and height: the front places a bitmap's pixels in 32-bit device
// arithmetic, where sums of two sizes must fit (no record can carry more).
constexpr std::int64_t kMaxBitmapSide = std::int64_t{1} << 28;
// Bitmaps the front renders for the driver (stretched for a raster
// operation, turned for a turned world, gradients) keep below this many
// pixels; larger ones are rendered at less than the device's resolution and
// scaled by the driver, or not at all.
constexpr std::int64_t kMaxRenderedPixels = std::int64_t{16} << 20;
// Dib::read's reason for a bitmap past these limits (its other reasons name
// a fault of the bitmap).
inline constexpr const char* kBitmapTooLarge = "bitmap too large";

// GDI's default palette: its 20 static colours, red in the low byte.
std::span<const std::uint32_t> defaultPalette();

class Dib {
public:
    Dib() = default;
    Dib(Dib&&) = default;
    Dib& operator=(Dib&&) = default;
    Dib(const Dib&) = delete;
    Dib& operator=(const Dib&) = delete;

    // A blank bitmap of its own bits (zero), bottom-up unless topDown.
    static Dib blank(LONG width, LONG height, int bitCount, bool topDown = false);
    // The bitmap of a BITMAPINFO (a core, info, V4 or V5 header) and its
    // bits, each checked against the sizes given; nothing is read past them.
    // The bits are referenced, not copied, when `copyBits` is false (they
    // must then outlive the bitmap). With `allowCoded` the bits may be a
    // whole JPEG or PNG file (BI_JPEG, BI_PNG: its size in biSizeImage, or
    // the whole of the bits), kept as they are. Null with the reason in
    // `error` for anything it cannot read.
    static std::optional<Dib> read(const unsigned char* info, std::size_t infoSize, const unsigned char* bits,
                                   std::size_t bitsSize, std::uint32_t usage, bool copyBits, std::string* error,
                                   bool allowCoded = false);

    // BI_JPEG or BI_PNG for a bitmap whose bits are a coded file (no rows
    // then: decodeCoded gives them), else BI_RGB.
    std::uint32_t coding() const { return coding_; }
    std::span<const std::uint8_t> codedBytes() const { return {data_, codedSize_}; }

    LONG width() const { return width_; }
    LONG height() const { return height_; }
    int bitCount() const { return bitCount_; }
    bool topDown() const { return topDown_; }
    std::size_t stride() const { return (static_cast<std::size_t>(width_) * bitCount_ + 31) / 32 * 4; }
    // Row y counted from the top of the picture.
    const unsigned char* row(LONG y) const;
    unsigned char* mutableRow(LONG y);
    // The colour of a pixel (red in the low byte); alpha of 32-bit pixels in
    // the top byte when `withAlpha`.
    std::uint32_t pixel(LONG x, LONG y, bool withAlpha = false) const;
    const std::vector<std::uint32_t>& colours() const { return colours_; }
    void setColours(std::vector<std::uint32_t> colours) { colours_ = std::move(colours); }
    // A table of palette indices (DIB_PAL_COLORS) takes its colours from
    // `palette` (its first entry for an index past its end); read, it took
    // them from the default palette.
    void usePalette(std::span<const std::uint32_t> palette);
    // Red, green and blue masks of 16- and 32-bit pixels.
    const std::uint32_t* masks() const { return masks_; }

private:
    static std::optional<Dib> readCoded(Dib d, const unsigned char* info, std::int64_t height,
                                        std::uint32_t compression, const unsigned char* bits, std::size_t bitsSize,
                                        bool copyBits, std::string* error);
    // The bits, referenced or (with `copy`) copied.
    void keepBits(const unsigned char* bits, std::size_t n, bool copy);

    LONG width_ = 0;
    LONG height_ = 0;
    int bitCount_ = 0;
    bool topDown_ = false;
    std::uint32_t coding_ = BI_RGB;
    std::size_t codedSize_ = 0;
    std::vector<std::uint32_t> colours_;  // palette entries, red in the low byte
    std::vector<std::uint16_t> paletteIndices_;  // the table of a DIB_PAL_COLORS bitmap
    std::uint32_t masks_[3] = {0, 0, 0};
    std::vector<unsigned char> own_;
    const unsigned char* data_ = nullptr;
};

// A bitmap lent to the driver: an engine bitmap surface over its bits and
// the translation of its pixels to the device's colours (a table for 1, 4
// and 8 bits, masks for 16, 24 and 32 bits); for a JPEG or PNG bitmap a
// surface over the file's bytes.
class DibSurface {
public:
    explicit DibSurface(const Dib& dib);
    ~DibSurface();
    DibSurface(const DibSurface&) = delete;
    DibSurface& operator=(const DibSurface&) = delete;

    // Null when the engine refused the bitmap.
    SURFOBJ* surface() const { return surface_; }
    XLATEOBJ* translation() const { return &xlate_->xo; }

private:
    HSURF handle_ = nullptr;
    SURFOBJ* surface_ = nullptr;
    std::unique_ptr<HostXlate> xlate_;
};

}  // namespace hostgdi
