// Flate by zlib's streaming deflate, for streams written as they arrive (an
// image spooled to its file, an attachment): memory stays flat whatever the
// stream's size. makeFlateCoder (flate_choice.h) decides who gets it.
#pragma once

#include "engine/pdf/flate_choice.h"
#include "engine/pdf/stream_coder.h"

#include <memory>

namespace korvi {

class FlateCoder final : public StreamCoder {
public:
    static constexpr std::size_t kBufferSize = 204800;

    // `level` is zlib's, kFlateLevel unless flate_choice says otherwise.
    explicit FlateCoder(ByteSink& sink, int level = kFlateLevel);
    ~FlateCoder() override;
    FlateCoder(const FlateCoder&) = delete;
    FlateCoder& operator=(const FlateCoder&) = delete;

    // Small writes are gathered; one of kBufferSize bytes or more is
    // compressed straight from the caller's memory.
    void write(const std::uint8_t* bytes, std::size_t n) override;
    void finish() override;

    // Bytes gathered and not yet compressed.
    std::size_t gathered() const { return gathered_; }

private:
    void compress(const std::uint8_t* bytes, std::size_t n);
    void deliverOutput();

    struct Deflater;
    ByteSink& sink_;
    std::unique_ptr<Deflater> deflater_;
    std::unique_ptr<std::uint8_t[]> in_;
    std::unique_ptr<std::uint8_t[]> out_;
    std::size_t gathered_ = 0;
};

}  // namespace korvi
