// RunLengthDecode data: runs of up to 128 equal bytes and literal runs of up
// to 128 bytes, ended by the byte 128. Runs may span writes; at most
// kBufferSize input bytes are held.
#pragma once

#include "engine/pdf/stream_coder.h"

#include <array>
#include <cstdint>

namespace korvi {

class RunLengthCoder final : public StreamCoder {
public:
    static constexpr std::size_t kBufferSize = 2048;

    explicit RunLengthCoder(ByteSink& sink) : sink_(sink) {}

    void write(const std::uint8_t* bytes, std::size_t n) override;
    void finish() override;

private:
    // Codes the held bytes; unless final, a run that reaches their end is kept
    // for the next write, since it may go on.
    void codeBuffer(bool final);
    void emit(std::uint8_t length, const std::uint8_t* bytes, std::size_t n);

    ByteSink& sink_;
    std::array<std::uint8_t, kBufferSize> buffer_{};
    std::size_t fill_ = 0;
};

}  // namespace korvi
