// JPEG 2000 (JPXDecode) through OpenJPEG: a complete JP2 file, grey as one
// component with the sGray colour space, colour as three sRGB components.
// The image is held until finish(), which codes it and delivers the file; a
// failure delivers nothing and is reported by failed(), with the samples
// still available (heldRow) so the caller can write the image another way.
#pragma once

#include "engine/pdf/stream_coder.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korvi {

struct JpxParams {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t components = 3;  // 1 grey or 3 RGB
    std::int32_t quality = 75;    // 0 to 100
};

// Quality q asks for coded data of q percent of the raw samples' size, which
// is OpenJPEG's compression ratio 100 / q; 100 is lossless, 0 is taken as 1.
float jpxCompressionRatio(std::int32_t quality);

class JpxCoder final : public StreamCoder {
public:
    JpxCoder(ByteSink& sink, const JpxParams& params);
    ~JpxCoder() override;
    JpxCoder(const JpxCoder&) = delete;
    JpxCoder& operator=(const JpxCoder&) = delete;

    void start() override;
    // One row of width x components bytes; a short row is completed with
    // zeros, rows past the height are ignored.
    void write(const std::uint8_t* row, std::size_t n) override;
    void finish() override;

    bool failed() const { return failed_; }
    const std::string& error() const { return error_; }
    // After a failed finish: row y as it was written (width x components bytes).
    std::vector<std::uint8_t> heldRow(std::int32_t y) const;

private:
    struct Image;
    bool encode(std::vector<std::uint8_t>& file);

    ByteSink& sink_;
    JpxParams params_;
    std::unique_ptr<Image> image_;
    std::int32_t rowsWritten_ = 0;
    bool failed_ = false;
    std::string error_;
};

}  // namespace korvi
