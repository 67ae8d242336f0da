// Flate by libdeflate for a stream the engine holds whole: the input is
// gathered and coded in one call when the stream ends.
#pragma once

#include "engine/pdf/stream_coder.h"

#include <memory>
#include <vector>

namespace korvi {

class FlateCoder;

class WholeFlateCoder final : public StreamCoder {
public:
    // Held whole, a stream costs about twice its size in memory; one that
    // grows past this is handed to zlib's streaming coder instead.
    static constexpr std::size_t kWholeLimit = std::size_t{16} << 20;

    explicit WholeFlateCoder(ByteSink& sink, std::size_t wholeLimit = kWholeLimit);
    ~WholeFlateCoder() override;
    WholeFlateCoder(const WholeFlateCoder&) = delete;
    WholeFlateCoder& operator=(const WholeFlateCoder&) = delete;

    void write(const std::uint8_t* bytes, std::size_t n) override;
    void finish() override;

    // Bytes held for the stream being written.
    std::size_t held() const { return in_.size(); }
    // True once the stream being written went to the streaming coder.
    bool streaming() const { return overflow_ != nullptr; }

private:
    void startStreaming();
    void release();

    struct Compressor;
    ByteSink& sink_;
    std::size_t wholeLimit_;
    std::unique_ptr<Compressor> compressor_;
    std::vector<std::uint8_t> in_;
    std::vector<std::uint8_t> out_;
    std::unique_ptr<FlateCoder> overflow_;
};

}  // namespace korvi
