// CCITT fax coders for black-and-white images: Group 3 one-dimensional
// (CCITTFaxDecode /K 0) and Group 4 (/K -1). Each write is one packed row,
// 1 bits white; rows are not byte-aligned and no end-of-line or end-of-block
// codes are written. finish() pads the last byte with zero bits.
#pragma once

#include "engine/image/bit_writer.h"

#include <cstdint>
#include <vector>

namespace korvi {

class CcittGroup3Coder final : public StreamCoder {
public:
    CcittGroup3Coder(ByteSink& sink, std::int32_t width);

    void start() override;
    // Codes the first min(width, 8 n) pixels of the row.
    void write(const std::uint8_t* row, std::size_t n) override;
    void finish() override;

private:
    BitWriter bits_;
    std::int32_t width_;
};

class CcittGroup4Coder final : public StreamCoder {
public:
    CcittGroup4Coder(ByteSink& sink, std::int32_t width);

    // The first row is coded against an all-white reference line.
    void start() override;
    // Codes width pixels; pixels missing from a short row are white.
    void write(const std::uint8_t* row, std::size_t n) override;
    void finish() override;

private:
    void codeRow(const std::uint8_t* row);

    BitWriter bits_;
    std::int32_t width_;
    std::vector<std::uint8_t> reference_;
    std::vector<std::uint8_t> padded_;
};

}  // namespace korvi
