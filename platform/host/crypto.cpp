// Nettle's digests and ciphers; random bytes from the kernel.
#include "platform/crypto.h"

#include <nettle/aes.h>
#include <nettle/arcfour.h>
#include <nettle/cbc.h>
#include <nettle/md5.h>
#include <nettle/sha2.h>
#include <sys/random.h>

#include <cerrno>
#include <cstring>

namespace platform::crypto {

// Wraps Nettle's hash, RC4 and AES-CBC contexts behind objects that each keep their working state
// in a State block, and fills buffers with random bytes from the kernel. A hash picks its
// algorithm once, at construction, and the same choice then steers every update and the final
// digest. The two ciphers work in place and carry their position from one apply to the next, so a
// message may be fed in pieces, provided the pieces come in order. Bad key lengths, partial AES
// blocks and a failing random source are reported by throwing CryptoError.
struct Hash::State {
    HashAlgorithm algorithm;
    union {
        md5_ctx md5;
        sha256_ctx sha256;
        sha512_ctx sha512;  // SHA-384 too
    } ctx;
};

Hash::Hash(HashAlgorithm algorithm) : state_(std::make_unique<State>()) {
    state_->algorithm = algorithm;
    switch (algorithm) {
    case HashAlgorithm::Md5: md5_init(&state_->ctx.md5); break;
    case HashAlgorithm::Sha256: sha256_init(&state_->ctx.sha256); break;
    // SHA-384 is SHA-512 with other starting values and a shortened result, so it shares the
    // context and the update, but needs its own init and digest calls.
    case HashAlgorithm::Sha384: sha384_init(&state_->ctx.sha512); break;
    case HashAlgorithm::Sha512: sha512_init(&state_->ctx.sha512); break;
    }
}

Hash::~Hash() = default;
Hash::Hash(Hash&&) noexcept = default;
Hash& Hash::operator=(Hash&&) noexcept = default;

Hash& Hash::update(const void* bytes, std::size_t n) {
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    switch (state_->algorithm) {
    case HashAlgorithm::Md5: md5_update(&state_->ctx.md5, n, p); break;
    case HashAlgorithm::Sha256: sha256_update(&state_->ctx.sha256, n, p); break;
    case HashAlgorithm::Sha384:
    case HashAlgorithm::Sha512: sha512_update(&state_->ctx.sha512, n, p); break;
    }
    return *this;
}

// Nettle's digest calls also reset the context to its starting values, so a later update begins a
// new message instead of extending this one.
std::vector<std::uint8_t> Hash::finish() {
    std::vector<std::uint8_t> out(digestSize(state_->algorithm));
    switch (state_->algorithm) {
    case HashAlgorithm::Md5: md5_digest(&state_->ctx.md5, out.size(), out.data()); break;
    case HashAlgorithm::Sha256: sha256_digest(&state_->ctx.sha256, out.size(), out.data()); break;
    case HashAlgorithm::Sha384: sha384_digest(&state_->ctx.sha512, out.size(), out.data()); break;
    case HashAlgorithm::Sha512: sha512_digest(&state_->ctx.sha512, out.size(), out.data()); break;
    }
    return out;
}

struct Rc4::State {
    arcfour_ctx ctx;
};

Rc4::Rc4(const void* key, std::size_t keyLength) : state_(std::make_unique<State>()) {
    if (keyLength < 1 || keyLength > kMaxKeyLength) throw CryptoError("an RC4 key has 1 to 16 bytes");
    arcfour_set_key(&state_->ctx, keyLength, static_cast<const std::uint8_t*>(key));
}

Rc4::~Rc4() = default;
Rc4::Rc4(Rc4&&) noexcept = default;
Rc4& Rc4::operator=(Rc4&&) noexcept = default;

// The keystream moves on by n bytes with each call. Encrypting and decrypting are the same XOR, so
// the other side needs a fresh object with the same key.
void Rc4::apply(void* bytes, std::size_t n) {
    auto* p = static_cast<std::uint8_t*>(bytes);
    arcfour_crypt(&state_->ctx, n, p, p);
}

struct AesCbc::State {
    union {
        aes128_ctx aes128;
        aes192_ctx aes192;
        aes256_ctx aes256;
    } ctx;
    // Set together with the key schedule for one key size and direction; it must match the union
    // member that was filled.
    nettle_cipher_func* cipher = nullptr;
    Direction direction = Direction::Encrypt;
    std::uint8_t iv[kBlockSize];
};

AesCbc::AesCbc(Direction direction, const void* key, std::size_t keyLength, const void* iv)
    : state_(std::make_unique<State>()) {
    State& s = *state_;
    const auto* k = static_cast<const std::uint8_t*>(key);
    const bool encrypt = direction == Direction::Encrypt;
    s.direction = direction;
    switch (keyLength) {
    case 16:
        encrypt ? aes128_set_encrypt_key(&s.ctx.aes128, k) : aes128_set_decrypt_key(&s.ctx.aes128, k);
        s.cipher = reinterpret_cast<nettle_cipher_func*>(encrypt ? aes128_encrypt : aes128_decrypt);
        break;
    case 24:
        encrypt ? aes192_set_encrypt_key(&s.ctx.aes192, k) : aes192_set_decrypt_key(&s.ctx.aes192, k);
        s.cipher = reinterpret_cast<nettle_cipher_func*>(encrypt ? aes192_encrypt : aes192_decrypt);
        break;
    case 32:
        encrypt ? aes256_set_encrypt_key(&s.ctx.aes256, k) : aes256_set_decrypt_key(&s.ctx.aes256, k);
        s.cipher = reinterpret_cast<nettle_cipher_func*>(encrypt ? aes256_encrypt : aes256_decrypt);
        break;
    default: throw CryptoError("an AES key has 16, 24 or 32 bytes");
    }
    std::memcpy(s.iv, iv, kBlockSize);
}

AesCbc::~AesCbc() = default;
AesCbc::AesCbc(AesCbc&&) noexcept = default;
AesCbc& AesCbc::operator=(AesCbc&&) noexcept = default;

void AesCbc::apply(void* bytes, std::size_t n) {
    // No padding is added here: 20 bytes leave a remainder of 4 and throw before any data or the
    // IV changes, while 0 bytes pass and do nothing.
    if (n % kBlockSize != 0) throw CryptoError("AES-CBC takes whole 16-byte blocks");
    State& s = *state_;
    auto* p = static_cast<std::uint8_t*>(bytes);
    if (s.direction == Direction::Encrypt) {
        // Nettle writes the last ciphertext block back to s.iv, so 32 bytes followed by 16 give
        // the same result as 48 at once.
        cbc_encrypt(&s.ctx, s.cipher, kBlockSize, s.iv, n, p, p);
    } else {
        cbc_decrypt(&s.ctx, s.cipher, kBlockSize, s.iv, n, p, p);
    }
}

void systemRandomBytes(void* out, std::size_t n) {
    auto* p = static_cast<unsigned char*>(out);
    while (n > 0) {
        // May return fewer bytes than asked: if 300 are wanted and 256 arrive, the loop asks again
        // for the other 44.
        const ssize_t got = ::getrandom(p, n, 0);
        if (got < 0) {
            // A signal came before any byte was delivered; p and n are unchanged, so the same
            // request is repeated.
            if (errno == EINTR) continue;
            throw CryptoError("getrandom failed");
        }
        p += got;
        n -= static_cast<std::size_t>(got);
    }
}

}  // namespace platform::crypto
