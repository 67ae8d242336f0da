/*
 * Computes MD5 over input that may come in pieces of any size. update() passes full 64-byte blocks
 * to block(), which folds them into the four state words, and keeps the remainder pending.
 * finish() pads through update() too, so it alters the object and can be used once per message.
 */
#include "engine/pdf/md5.h"

#include <cstring>

namespace korvi {
namespace {

constexpr std::uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// One row per round; the four shifts of a row repeat every four steps.
constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// n must lie in 1..31, since shifting 32 bits by 32 is undefined; the shifts in kShift run from 4
// to 23.
inline std::uint32_t rotl(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

}  // namespace

Md5::Md5() : state_{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476} {}

void Md5::block(const std::uint8_t* p) {
    std::uint32_t x[16];
    for (int k = 0; k < 16; ++k) {
        // Assembled low byte first, so the digest does not depend on the machine's byte order. The
        // casts come before the shifts to keep a high byte out of the sign bit of an int.
        x[k] = std::uint32_t(p[4 * k]) | std::uint32_t(p[4 * k + 1]) << 8 | std::uint32_t(p[4 * k + 2]) << 16 |
               std::uint32_t(p[4 * k + 3]) << 24;
    }
    std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
    for (int step = 0; step < 64; ++step) {
        const int round = step / 16;
        std::uint32_t f;
        int index;
        switch (round) {
            case 0: f = (b & c) | (~b & d); index = step; break;
            case 1: f = (b & d) | (c & ~d); index = (5 * step + 1) % 16; break;
            // The multipliers 5, 3 and 7 are odd, so each round reads all 16 words once in a
            // different order. Round 1 starts with words 1, 6 and 11.
            case 2: f = b ^ c ^ d; index = (3 * step + 5) % 16; break;
            default: f = c ^ (b | ~d); index = (7 * step) % 16; break;
        }
        const std::uint32_t next = b + rotl(a + f + kSine[step] + x[index], kShift[round][step % 4]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
}

void Md5::update(const void* bytes, std::size_t n) {
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    length_ += n;
    if (pendingBytes_ > 0) {
        // Tops up a partial block first. With 60 bytes pending and 10 arriving, 4 complete the
        // block and the other 6 become the new pending bytes.
        const std::size_t take = n < 64 - pendingBytes_ ? n : 64 - pendingBytes_;
        std::memcpy(pending_ + pendingBytes_, p, take);
        pendingBytes_ += take;
        p += take;
        n -= take;
        if (pendingBytes_ < 64) return;
        block(pending_);
        pendingBytes_ = 0;
    }
    for (; n >= 64; p += 64, n -= 64) block(p);
    if (n > 0) {
        std::memcpy(pending_, p, n);
        pendingBytes_ = n;
    }
}

Md5Digest Md5::finish() {
    // Taken before padding, because update() also counts the padding in length_.
    const std::uint64_t bits = length_ * 8;
    static const std::uint8_t kPad[64] = {0x80};
    // Pads to 56 bytes modulo 64, leaving 8 for the length. 3 pending bytes get 53 of padding and
    // fill one block; 60 get 60 and fill two. The result runs from 1 to 64, so the 0x80 marker
    // always goes in and kPad is long enough.
    const std::size_t padBytes = pendingBytes_ < 56 ? 56 - pendingBytes_ : 120 - pendingBytes_;
    update(kPad, padBytes);
    std::uint8_t tail[8];
    for (int k = 0; k < 8; ++k) tail[k] = std::uint8_t(bits >> (8 * k));
    // These 8 bytes complete the last block, so nothing stays pending when the state is read.
    update(tail, 8);
    Md5Digest out;
    for (int k = 0; k < 16; ++k) out[k] = std::uint8_t(state_[k / 4] >> (8 * (k % 4)));
    return out;
}

Md5Digest md5(const void* bytes, std::size_t n) {
    Md5 m;
    m.update(bytes, n);
    return m.finish();
}

}  // namespace korvi
