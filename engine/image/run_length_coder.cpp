/*
 * Packs bytes into length-prefixed runs through one fixed buffer. Each write copies input in and
 * has codeBuffer turn it into runs, the unfinished tail moving to the front; finish codes that
 * tail and adds the end mark.
 */
#include "engine/image/run_length_coder.h"

#include <algorithm>
#include <cstring>

namespace korvi {

namespace {
constexpr std::size_t kMaxRun = 128;
constexpr std::uint8_t kEndOfData = 128;
}  // namespace

void RunLengthCoder::write(const std::uint8_t* bytes, std::size_t n) {
    while (n > 0) {
        // codeBuffer(false) leaves at most 128 bytes held, so there is room here and the loop
        // advances.
        const std::size_t part = std::min(n, kBufferSize - fill_);
        std::memcpy(buffer_.data() + fill_, bytes, part);
        fill_ += part;
        bytes += part;
        n -= part;
        codeBuffer(false);
    }
}

void RunLengthCoder::finish() {
    codeBuffer(true);
    sink_.rawWrite(&kEndOfData, 1);
}

void RunLengthCoder::emit(std::uint8_t length, const std::uint8_t* bytes, std::size_t n) {
    sink_.rawWrite(&length, 1);
    sink_.rawWrite(bytes, n);
}

void RunLengthCoder::codeBuffer(bool final) {
    const std::uint8_t* b = buffer_.data();
    std::size_t p = 0;
    while (p < fill_) {
        const std::size_t left = fill_ - p;
        if (left == 1) {
            emit(0, b + p, 1);
            ++p;
            break;
        }
        std::size_t run = 1;
        while (run < kMaxRun && run < left && b[p + run] == b[p]) ++run;
        if (run >= 2) {
            if (run == left && !final) break;
            // A run of 2 gives 255 and one of 128 gives 129, so no length byte equals the end
            // mark.
            emit(static_cast<std::uint8_t>(257 - run), b + p, 1);
        } else {
            // A literal run ends before a pair of equal bytes, which starts a repeat run.
            run = 1;
            while (run < kMaxRun && run < left && !(run + 1 < left && b[p + run] == b[p + run + 1])) ++run;
            if (run == left && !final) break;
            // At finish, "a b b" becomes 0 a, then 255 b.
            emit(static_cast<std::uint8_t>(run - 1), b + p, run);
        }
        p += run;
    }
    fill_ -= p;
    // The ranges may overlap, hence memmove.
    std::memmove(buffer_.data(), b + p, fill_);
}

}  // namespace korvi
