#include "engine/pdf/flate_coder.h"

#include "engine/pdf/engine_failure.h"
#include "engine/pdf/flate_choice.h"

#include <zlib.h>

#include <cstring>
#include <new>

namespace korvi {

namespace {

// zlib allocates through operator new, as the rest of the engine does, so
// that running out of memory fails it the same way (and the tests' failing
// allocator reaches it). zlib itself must see a null, never an exception.
voidpf allocate(voidpf, uInt items, uInt size) {
    if (size != 0 && items > static_cast<std::size_t>(-1) / size) return Z_NULL;
    try {
        return ::operator new(std::size_t{items} * size);
    } catch (const std::bad_alloc&) {
        return Z_NULL;
    }
}

void release(voidpf, voidpf address) { ::operator delete(address); }

// A result of zlib that says the stream can go on; anything else ends the
// document's stream (and the document) at once, rather than calling again a
// deflater that makes no progress.
void check(int result) {
    if (result == Z_OK || result == Z_STREAM_END) return;
    if (result == Z_MEM_ERROR) throw std::bad_alloc();
    throw EngineFailure("the Flate coder failed");
}

}  // namespace

struct FlateCoder::Deflater {
    z_stream z{};
    explicit Deflater(int level) {
        z.zalloc = allocate;
        z.zfree = release;
        check(deflateInit(&z, level));
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
    // Its result only says whether a stream was left unfinished, which a
    // coder dropped mid-stream is.
    ~Deflater() { deflateEnd(&z); }
};

FlateCoder::FlateCoder(ByteSink& sink, int level)
    : sink_(sink),
      deflater_(std::make_unique<Deflater>(level)),
      in_(std::make_unique_for_overwrite<std::uint8_t[]>(kBufferSize)),
      out_(std::make_unique_for_overwrite<std::uint8_t[]>(kBufferSize)) {
    deflater_->z.next_out = out_.get();
    deflater_->z.avail_out = kBufferSize;
}

FlateCoder::~FlateCoder() = default;

void FlateCoder::write(const std::uint8_t* bytes, std::size_t n) {
    // Gathered bytes go first to keep the order. With 200000 gathered, a write of 10000 would pass
    // 204800, so the 200000 are compressed and the 10000 start a new batch.
    if (gathered_ + n > kBufferSize) {
        compress(in_.get(), gathered_);
        gathered_ = 0;
    }
    if (n >= kBufferSize) {
        compress(bytes, n);
        return;
    }
    std::memcpy(in_.get() + gathered_, bytes, n);
    gathered_ += n;
}

void FlateCoder::compress(const std::uint8_t* bytes, std::size_t n) {
    z_stream& z = deflater_->z;
    while (n > 0) {
        // avail_in is 32 bits wide; feed very large writes in slices.
        const uInt slice = n > 0x40000000u ? 0x40000000u : static_cast<uInt>(n);
        z.next_in = const_cast<Bytef*>(bytes);
        z.avail_in = slice;
        while (z.avail_in > 0) {
            check(deflate(&z, Z_NO_FLUSH));
            if (z.avail_out == 0) deliverOutput();
        }
        bytes += slice;
        n -= slice;
    }
}

void FlateCoder::deliverOutput() {
    z_stream& z = deflater_->z;
    const std::size_t filled = kBufferSize - z.avail_out;
    if (filled > 0) sink_.rawWrite(out_.get(), filled);
    z.next_out = out_.get();
    z.avail_out = kBufferSize;
}

void FlateCoder::finish() {
    compress(in_.get(), gathered_);
    gathered_ = 0;
    z_stream& z = deflater_->z;
    z.next_in = nullptr;
    z.avail_in = 0;
    for (;;) {
        const int result = deflate(&z, Z_FINISH);
        check(result);
        const bool roomLeft = z.avail_out != 0;
        deliverOutput();
        // Z_STREAM_END with the output full still leaves room next time.
        if (roomLeft || result == Z_STREAM_END) break;
    }
    check(deflateReset(&z));
}

}  // namespace korvi
