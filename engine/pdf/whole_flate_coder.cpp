#include "engine/pdf/whole_flate_coder.h"

#include "engine/pdf/flate_choice.h"
#include "engine/pdf/flate_coder.h"

#include <libdeflate.h>

#include <atomic>
#include <new>

namespace korvi {

namespace {

// libdeflate allocates through operator new, as zlib and the rest of the
// engine do, so that running out of memory reaches it the same way (and the
// tests' failing allocator fails it). The allocator is set as the library is
// loaded, before any compressor of the process exists.
void* allocate(std::size_t n) {
    try {
        return ::operator new(n);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void release(void* p) { ::operator delete(p); }

[[maybe_unused]] const bool kAllocatorSet = (libdeflate_set_memory_allocator(allocate, release), true);

// Buffers kept between streams up to this size: a page's content comes back
// at about the same size, one large font program need not stay.
constexpr std::size_t kKeptCapacity = std::size_t{1} << 20;

}  // namespace

// One compressor is kept for the next document of the process: allocating
// one costs more than coding a small document, and the next job of the
// spooler (or the next input of a fuzz run) needs the same.
struct WholeFlateCoder::Compressor {
    libdeflate_compressor* c;
    Compressor() : c(takeSpare()) {
        if (!c) c = libdeflate_alloc_compressor(kWholeFlateLevel);
    }
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;
    ~Compressor() {
        if (c && !keepSpare(c)) libdeflate_free_compressor(c);
    }

private:
    struct Spare {
        std::atomic<libdeflate_compressor*> kept{nullptr};
        ~Spare() { libdeflate_free_compressor(kept.load()); }
    };
    static Spare& spare() {
        static Spare s;
        return s;
    }
    static libdeflate_compressor* takeSpare() { return spare().kept.exchange(nullptr); }
    static bool keepSpare(libdeflate_compressor* c) {
        libdeflate_compressor* none = nullptr;
        return spare().kept.compare_exchange_strong(none, c);
    }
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
