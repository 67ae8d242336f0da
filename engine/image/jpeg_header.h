// What a JPEG stream says of itself, read from its markers with every field
// checked against the stream: whether a PDF reader can decode it as it is
// (a DCTDecode image of its bytes unchanged), and the size, components and
// colour coding the image dictionary must state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace korvi {

struct JpegHeader {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t components = 0;  // 1 grey, 3 colour, 4 CMYK
    bool progressive = false;
    // An Adobe marker: its transform flag tells readers how colours are coded.
    bool adobe = false;
    // Three components named R, G and B with neither a JFIF nor an Adobe
    // marker: decoders take them as RGB, PDF readers as YCbCr unless told.
    bool rgbComponents = false;
    std::int32_t scans = 0;  // a reader passes over the whole picture for each

    // Adobe's programs store CMYK inverted; the image's decode array undoes it.
    bool invertedCmyk() const { return adobe && components == 4; }
};

// The longest side of a JPEG frame (a 16-bit field).
constexpr std::int32_t kMaxJpegSide = 65535;

// The header of a whole JPEG stream, from its start marker to its end
// marker: baseline, extended (Huffman, 8-bit samples) or progressive, in 1,
// 3 or 4 components, every table a scan uses defined before it, every
// component in some scan. Empty, with the reason in `why`, for anything else
// (lossless, hierarchical and arithmetic-coded streams, 12-bit samples, a
// height given after the first scan, damaged or cut-short data).
std::optional<JpegHeader> readJpegHeader(const std::uint8_t* data, std::size_t size, std::string* why);

}  // namespace korvi
