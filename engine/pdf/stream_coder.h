// The filters of the output stream: each filter mode has one coder that turns
// the bytes written in that mode into encoded bytes for the layer below.
#pragma once

#include <cstddef>
#include <cstdint>

namespace korvi {

// Where a coder delivers its output (the output stream's buffered write).
class ByteSink {
public:
    virtual void rawWrite(const void* bytes, std::size_t n) = 0;

protected:
    ~ByteSink() = default;
};

// A sink whose delivered bytes may still be changed: a coder whose format
// names a length ahead of the data it measures fills it in at the end.
class RewritableSink : public ByteSink {
public:
    // Replaces `n` bytes from `offset`, all of them delivered before.
    virtual void rewrite(std::uint64_t offset, const void* bytes, std::size_t n) = 0;

protected:
    ~RewritableSink() = default;
};

class StreamCoder {
public:
    virtual ~StreamCoder() = default;
    // The coder's mode has just been selected.
    virtual void start() {}
    virtual void write(const std::uint8_t* bytes, std::size_t n) = 0;
    // The mode is being left: deliver everything still held, and get ready
    // for the next stream.
    virtual void finish() = 0;
    // Whether the coder gave up (a lossy coder out of memory or refused):
    // what it delivered is incomplete and the caller codes the data anew.
    virtual bool failed() const { return false; }
};

}  // namespace korvi
