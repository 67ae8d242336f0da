// JPEG data in memory decoded row by row through libjpeg's decompression
// API, as grey, RGB or CMYK samples (CMYK as amounts of ink: the inverted
// samples of Adobe's programs are turned back). A fatal error of the library
// does not end the process: the decoder stops and reports it. Warnings (data
// cut short, extraneous bytes) are not errors: the library goes on as
// readers do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace korvi {

class JpegDecoder {
public:
    // What the library may hold while it decodes: the coefficients of a
    // progressive photograph of some 85 megapixels. A few bytes of data can
    // claim far more.
    static constexpr long kMaxMemory = 512L << 20;

    // `data` must outlive the decoder. `invertedCmyk`: the header's say.
    JpegDecoder(const std::uint8_t* data, std::size_t size, bool invertedCmyk);
    ~JpegDecoder();
    JpegDecoder(const JpegDecoder&) = delete;
    JpegDecoder& operator=(const JpegDecoder&) = delete;

    // Reads the header and starts decompressing; false with error() set.
    bool start();
    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }
    std::int32_t components() const { return components_; }
    // The next row, width() x components() bytes; false with error() set
    // when the data cannot be decoded further or every row has been read.
    bool nextRow(std::uint8_t* out);
    const std::string& error() const { return error_; }

    struct State;  // the library's objects; opaque outside the decoder

private:
    friend struct JpegDecoderCallbacks;
    const std::uint8_t* data_;
    std::size_t size_;
    bool invertedCmyk_;
    std::unique_ptr<State> state_;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::int32_t components_ = 0;
    std::int32_t rowsRead_ = 0;
    bool started_ = false;
    std::string error_;
};

}  // namespace korvi
