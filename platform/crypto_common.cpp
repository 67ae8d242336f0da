// What both targets share: the one-call digests and the random source's
// switch to the fixed one of the tests.
#include "platform/crypto.h"

#include <algorithm>
#include <cstring>

namespace platform::crypto {

// Each target's system source (host/crypto.cpp, win32/crypto.cpp).
void systemRandomBytes(void* out, std::size_t n);

namespace {

struct FixedSource {
    bool active = false;
    std::uint64_t seed = 0;
    std::uint64_t counter = 0;
    std::vector<std::uint8_t> block;  // the unused rest of the last digest
};

// The one state that randomBytes reads and FixedRandomSource replaces.
FixedSource& fixedSource() {
    static FixedSource source;
    return source;
}

// Shifts make the bytes independent of the machine's byte order: 0x0102 gives 02 01 and six zeros.
void littleEndian(std::uint64_t value, std::uint8_t* out) {
    for (int k = 0; k < 8; ++k) out[k] = static_cast<std::uint8_t>(value >> (8 * k));
}

// Unused digest bytes carry over between calls, so the stream does not depend on how it is cut:
// requests of 20 and 20 bytes take 20 from the first digest, then its last 12 and 8 from the
// second, just as one request of 40 would.
void fixedRandomBytes(FixedSource& source, std::uint8_t* out, std::size_t n) {
    while (n > 0) {
        if (source.block.empty()) {
            std::uint8_t input[16];
            littleEndian(source.seed, input);
            littleEndian(source.counter++, input + 8);
            source.block = digest(HashAlgorithm::Sha256, input, sizeof input);
        }
        // The block was refilled if empty, so part is at least 1 and the loop ends.
        const std::size_t part = std::min(n, source.block.size());
        std::memcpy(out, source.block.data(), part);
        source.block.erase(source.block.begin(), source.block.begin() + static_cast<std::ptrdiff_t>(part));
        out += part;
        n -= part;
    }
}

}  // namespace

std::vector<std::uint8_t> digest(HashAlgorithm algorithm, const void* bytes, std::size_t n) {
    // The temporary Hash lives to the end of this expression, so the reference from update still
    // holds for finish.
    return Hash(algorithm).update(bytes, n).finish();
}

Md5Digest md5(const void* bytes, std::size_t n) {
    const std::vector<std::uint8_t> d = digest(HashAlgorithm::Md5, bytes, n);
    Md5Digest out{};
    std::copy(d.begin(), d.end(), out.begin());
    return out;
}

void randomBytes(void* out, std::size_t n) {
    FixedSource& source = fixedSource();
    if (source.active) {
        fixedRandomBytes(source, static_cast<std::uint8_t*>(out), n);
    } else {
        systemRandomBytes(out, n);
    }
}

// Replacing the whole state restarts the counter and drops leftover bytes, so equal seeds repeat
// the same stream.
FixedRandomSource::FixedRandomSource(std::uint64_t seed) { fixedSource() = FixedSource{true, seed, 0, {}}; }

FixedRandomSource::~FixedRandomSource() { fixedSource() = FixedSource{}; }

}  // namespace platform::crypto
