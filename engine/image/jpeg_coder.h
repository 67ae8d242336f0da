// Baseline JPEG (DCTDecode) through libjpeg's compression API. Each write is
// one row of width x components bytes (grey, RGB or CMYK). A fatal error of
// the library does not end the process: the coder abandons the JPEG data,
// delivers nothing more and reports failed(); the caller then writes the
// image another way. Data already delivered before a failure in the middle of
// an image is incomplete, so callers check failed() after start() and finish().
#pragma once

#include "engine/pdf/stream_coder.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korvi {

struct JpegCallbacks;

struct JpegParams {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t components = 3;  // 1 grey, 3 RGB, 4 CMYK
    std::int32_t quality = 75;    // 0 to 100
};

class JpegCoder final : public StreamCoder {
public:
    static constexpr std::size_t kBufferSize = 4096;

    JpegCoder(ByteSink& sink, const JpegParams& params);
    ~JpegCoder() override;
    JpegCoder(const JpegCoder&) = delete;
    JpegCoder& operator=(const JpegCoder&) = delete;

    void start() override;
    // A short row is completed with zero bytes; rows past the height are ignored.
    void write(const std::uint8_t* row, std::size_t n) override;
    // Rows never written are completed by repeating the last one (or zeros).
    void finish() override;

    // Memory the coder and the library hold per pixel of the width: the
    // row and libjpeg's buffers of one row of blocks (about 7 bytes a sample
    // measured with libjpeg-turbo 2.1, with room to spare).
    static std::size_t bytesPerColumn(std::int32_t components) { return 10 * static_cast<std::size_t>(components); }

    bool failed() const override { return failed_; }
    // The library's message for the failure.
    const std::string& error() const { return error_; }

    struct State;  // the library's objects; opaque outside the coder

private:
    friend struct JpegCallbacks;
    void abandon();

    ByteSink& sink_;
    JpegParams params_;
    std::unique_ptr<State> state_;
    std::vector<std::uint8_t> row_;
    std::int32_t rowsWritten_ = 0;
    bool active_ = false;
    bool failed_ = false;
    std::string error_;
};

}  // namespace korvi
