/*
 * Compresses a stream in constant memory: small writes collect in one buffer, deflate fills a
 * second, and each full output buffer goes to the sink. finish() must be called to get the tail
 * out, since the destructor only releases zlib's state.
 */
#include "engine/pdf/flate_coder.h"

#include "engine/pdf/flate_choice.h"

#include <zlib.h>

#include <cstring>

namespace korvi {

struct FlateCoder::Deflater {
    z_stream z{};
};

FlateCoder::FlateCoder(ByteSink& sink)
    : sink_(sink),
      deflater_(std::make_unique<Deflater>()),
      in_(std::make_unique_for_overwrite<std::uint8_t[]>(kBufferSize)),
      out_(std::make_unique_for_overwrite<std::uint8_t[]>(kBufferSize)) {
    deflateInit(&deflater_->z, kFlateLevel);
    deflater_->z.next_out = out_.get();
    deflater_->z.avail_out = kBufferSize;
}

FlateCoder::~FlateCoder() { deflateEnd(&deflater_->z); }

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
        // Deflate leaves input unread only when the output buffer is full, so emptying that buffer
        // lets the loop go on.
        while (z.avail_in > 0) {
            deflate(&z, Z_NO_FLUSH);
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
        deflate(&z, Z_FINISH);
        // Read before deliverOutput, which makes the whole buffer free again. A full buffer may
        // mean that more output is waiting; room left means the stream has ended.
        const bool roomLeft = z.avail_out != 0;
        deliverOutput();
        if (roomLeft) break;
    }
    // Readies zlib for another stream with the same level and buffers.
    deflateReset(&z);
}

}  // namespace korvi
