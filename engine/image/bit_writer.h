// Packs codes of a few bits, most significant bit first, into bytes for a sink.
#pragma once

#include "engine/pdf/stream_coder.h"

#include <cstdint>

namespace korvi {

class BitWriter {
public:
    explicit BitWriter(ByteSink& sink) : sink_(sink) {}

    // The low `count` bits of `code`, highest first.
    void put(std::uint32_t code, int count) {
        for (int i = count - 1; i >= 0; --i) {
            if ((code >> i) & 1u) bits_ |= static_cast<std::uint8_t>(0x80u >> bitCount_);
            if (++bitCount_ == 8) {
                sink_.rawWrite(&bits_, 1);
                bits_ = 0;
                bitCount_ = 0;
            }
        }
    }

    // A partial byte goes out padded with zero bits.
    void flush() {
        if (bitCount_ > 0) sink_.rawWrite(&bits_, 1);
        bits_ = 0;
        bitCount_ = 0;
    }

    void reset() {
        bits_ = 0;
        bitCount_ = 0;
    }

private:
    ByteSink& sink_;
    std::uint8_t bits_ = 0;
    int bitCount_ = 0;
};

}  // namespace korvi
