#include "engine/pdf/whole_flate_coder.h"

#include "engine/pdf/flate_choice.h"
#include "engine/pdf/flate_coder.h"

#include <libdeflate.h>

namespace korvi {

namespace {

// Buffers kept between streams up to this size: a page's content comes back
// at about the same size, one large font program need not stay.
constexpr std::size_t kKeptCapacity = std::size_t{1} << 20;

}  // namespace

struct WholeFlateCoder::Compressor {
    libdeflate_compressor* c = libdeflate_alloc_compressor(kWholeFlateLevel);
    Compressor() = default;
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;
    ~Compressor() { libdeflate_free_compressor(c); }
};

WholeFlateCoder::WholeFlateCoder(ByteSink& sink, std::size_t wholeLimit)
    : sink_(sink), wholeLimit_(wholeLimit), compressor_(std::make_unique<Compressor>()) {}

WholeFlateCoder::~WholeFlateCoder() = default;

void WholeFlateCoder::write(const std::uint8_t* bytes, std::size_t n) {
    // Without a compressor (no memory for it) every stream is streamed.
    if (!overflow_ && (in_.size() + n > wholeLimit_ || !compressor_->c)) startStreaming();
    if (overflow_) {
        overflow_->write(bytes, n);
        return;
    }
    in_.insert(in_.end(), bytes, bytes + n);
}

void WholeFlateCoder::startStreaming() {
    overflow_ = std::make_unique<FlateCoder>(sink_);
    if (!in_.empty()) overflow_->write(in_.data(), in_.size());
    release();
}

void WholeFlateCoder::finish() {
    if (!overflow_ && !compressor_->c) startStreaming();
    if (overflow_) {
        overflow_->finish();
        overflow_.reset();
        return;
    }
    out_.resize(libdeflate_zlib_compress_bound(compressor_->c, in_.size()));
    const std::size_t n = libdeflate_zlib_compress(compressor_->c, in_.data(), in_.size(), out_.data(), out_.size());
    // The bound always leaves room; should it not, zlib codes the stream.
    if (n == 0) {
        startStreaming();
        finish();
        return;
    }
    sink_.rawWrite(out_.data(), n);
    if (in_.capacity() > kKeptCapacity || out_.capacity() > kKeptCapacity) {
        release();
    } else {
        in_.clear();
    }
}

void WholeFlateCoder::release() {
    std::vector<std::uint8_t>().swap(in_);
    std::vector<std::uint8_t>().swap(out_);
}

}  // namespace korvi
