// Cryptography from the system's own libraries, for writing protected PDF
// files and for reading them: digests (MD5, SHA-256/384/512), RC4, AES in
// CBC mode and random bytes. Windows: CNG (bcrypt), and the CryptoAPI's RC4
// (CNG under Wine has none); host: Nettle and the kernel's random source.
// Nothing here knows PDF; the standard security handler's algorithms are
// built on it (engine/pdf/standard_security, korvi_pdfsecurity).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

namespace platform::crypto {

// The system's cryptography refused a call, or a call was given what no
// algorithm takes (a key of the wrong length, part of a block); what() says which.
class CryptoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class HashAlgorithm { Md5, Sha256, Sha384, Sha512 };

constexpr std::size_t digestSize(HashAlgorithm algorithm) {
    switch (algorithm) {
    case HashAlgorithm::Md5: return 16;
    case HashAlgorithm::Sha256: return 32;
    case HashAlgorithm::Sha384: return 48;
    case HashAlgorithm::Sha512: return 64;
    }
    return 0;
}

// A digest being computed: any number of updates, then one finish.
class Hash {
public:
    explicit Hash(HashAlgorithm algorithm);
    ~Hash();
    Hash(Hash&&) noexcept;
    Hash& operator=(Hash&&) noexcept;

    Hash& update(const void* bytes, std::size_t n);
    // digestSize(algorithm) bytes; the object takes no more updates.
    std::vector<std::uint8_t> finish();

    struct State;

private:
    std::unique_ptr<State> state_;
};

std::vector<std::uint8_t> digest(HashAlgorithm algorithm, const void* bytes, std::size_t n);

using Md5Digest = std::array<std::uint8_t, 16>;
Md5Digest md5(const void* bytes, std::size_t n);

// The RC4 key stream of one key of 1 to 16 bytes (all that PDF files use).
class Rc4 {
public:
    static constexpr std::size_t kMaxKeyLength = 16;

    Rc4(const void* key, std::size_t keyLength);
    ~Rc4();
    Rc4(Rc4&&) noexcept;
    Rc4& operator=(Rc4&&) noexcept;

    // Encrypts, or decrypts, in place; each call carries the key stream on
    // from where the last one ended.
    void apply(void* bytes, std::size_t n);

    struct State;

private:
    std::unique_ptr<State> state_;
};

enum class Direction { Encrypt, Decrypt };

// AES in cipher-block chaining mode without padding, with a key of 16, 24 or
// 32 bytes and a 16-byte initialisation vector. Each call takes whole blocks
// and carries the chain on from the last one; one block with a zero vector
// is the electronic code book mode.
class AesCbc {
public:
    static constexpr std::size_t kBlockSize = 16;

    AesCbc(Direction direction, const void* key, std::size_t keyLength, const void* iv);
    ~AesCbc();
    AesCbc(AesCbc&&) noexcept;
    AesCbc& operator=(AesCbc&&) noexcept;

    // n must be a multiple of kBlockSize.
    void apply(void* bytes, std::size_t n);

    struct State;

private:
    std::unique_ptr<State> state_;
};

// n bytes from the system's cryptographic random source, or from the fixed
// source while one is installed.
void randomBytes(void* out, std::size_t n);

// For tests: while one lives, randomBytes gives the bytes of SHA-256 over
// the seed and a counter, the same on every target, so that two builds can
// be shown to write the same file. Not for product code.
class FixedRandomSource {
public:
    explicit FixedRandomSource(std::uint64_t seed);
    ~FixedRandomSource();
    FixedRandomSource(const FixedRandomSource&) = delete;
    FixedRandomSource& operator=(const FixedRandomSource&) = delete;
};

}  // namespace platform::crypto
