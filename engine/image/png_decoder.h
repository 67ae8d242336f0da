// PNG data in memory, as the engine writes it: the structure checked whole
// before a row is decoded (the signature; every chunk's length and CRC; the
// header's size, depth, colour type and methods; the palette and the
// transparency against the colour type; image data present and ended), then
// the rows decoded one at a time through zlib's inflate and PNG's filters
// (an interlaced image is put together whole first, within a bound). Rows
// come as the engine's samples: packed indices with their palette (palette
// images, and grey below 8 bits as a table of grey levels), 8-bit grey or
// 24-bit RGB; 16-bit samples keep their high byte, and transparency is shown
// over white paper.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvi {

struct PngChunkSpan {
    std::size_t offset;  // of the chunk's data in the file
    std::size_t length;
};

struct PngHeader {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t bitDepth = 0;    // 1, 2, 4, 8 or 16
    std::int32_t colourType = 0;  // 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGB and alpha
    bool interlaced = false;
    std::vector<std::uint32_t> palette;  // PLTE, red in the low byte
    std::vector<std::uint8_t> alphas;    // tRNS of a palette image, one per entry from the first
    std::optional<std::uint32_t> transparentGrey;
    std::optional<std::uint64_t> transparentRgb;  // red, green, blue of 16 bits each, red highest
    std::vector<PngChunkSpan> data;               // the IDAT chunks in order

    // The samples the rows come as: 1, 2, 4 or 8 bits of indices into
    // samplePalette(), 8 bits of grey, or 24 bits of RGB.
    std::int32_t sampleBits() const;
    bool indexed() const;
    bool gray() const { return !indexed() && sampleBits() == 8; }
    // The colours of the indices, transparency over white.
    std::vector<std::uint32_t> samplePalette() const;
};

// The longest side the engine decodes, as for JPEG.
constexpr std::int32_t kMaxPngSide = 65535;
// What an interlaced image may hold while it is put together: the rows of
// an 8000 by 8000 picture with alpha.
constexpr std::uint64_t kMaxInterlacedBytes = std::uint64_t{256} << 20;

// The header of a whole PNG file, its structure checked; empty with the
// reason in `why` otherwise.
std::optional<PngHeader> readPngHeader(const std::uint8_t* data, std::size_t size, std::string* why);

class PngDecoder {
public:
    // `data` must outlive the decoder; `header` is readPngHeader's of it.
    PngDecoder(const std::uint8_t* data, std::size_t size, PngHeader header);
    ~PngDecoder();
    PngDecoder(const PngDecoder&) = delete;
    PngDecoder& operator=(const PngDecoder&) = delete;

    const PngHeader& header() const { return header_; }
    // Bytes of one row as it comes.
    std::size_t rowBytes() const;
    // The next row from the top; false with error() set when the data cannot
    // be decoded further (or every row has been read).
    bool nextRow(std::uint8_t* out);
    const std::string& error() const { return error_; }

private:
    struct Inflater;
    bool fail(const char* why);
    // The next stored row of a pass (its filter undone) into `raw`.
    bool readStoredRow(std::size_t bytes, std::size_t pixelBytes, std::vector<std::uint8_t>& raw,
                       std::vector<std::uint8_t>& previous);
    bool assembleInterlaced();
    void convertRow(const std::uint8_t* raw, std::uint8_t* out) const;

    const std::uint8_t* data_;
    PngHeader header_;
    std::unique_ptr<Inflater> inflater_;
    std::size_t storedRowBytes_ = 0;  // of a whole row in the file's own layout
    std::vector<std::uint8_t> raw_;
    std::vector<std::uint8_t> previous_;
    std::vector<std::uint8_t> whole_;  // an interlaced image, rows of storedRowBytes_
    std::int32_t rowsRead_ = 0;
    bool failed_ = false;
    std::string error_;
};

}  // namespace korvi
