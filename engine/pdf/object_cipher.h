// The encryption of one object's strings and stream data: RC4 under the
// object's own key (revision 3), or AES-256 in CBC mode under the file key,
// a random vector before the data and PKCS#7 padding after it (revision 6).
#pragma once

#include "engine/pdf/stream_coder.h"
#include "platform/crypto.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace korvi {

// The values of the settings' byte: 0, every record's value before the
// choice existed, is the safe one.
enum class EncryptionMethod : std::uint8_t { Aes256 = 0, Rc4 = 1 };

// A file key of either method: 16 bytes for RC4, 32 for AES-256.
struct EncryptionKey {
    EncryptionMethod method = EncryptionMethod::Rc4;
    std::array<std::uint8_t, 32> bytes{};
};

class ObjectCipher {
public:
    ObjectCipher(const EncryptionKey& key, std::int32_t objectNumber, std::int32_t generation);

    // The encryption of n more bytes, to `out`; AES keeps a part block back.
    void update(const std::uint8_t* bytes, std::size_t n, ByteSink& out);
    // Whatever is kept back, and AES's padding.
    void finish(ByteSink& out);

    // How many bytes n bytes take once encrypted.
    static std::size_t encryptedSize(EncryptionMethod method, std::size_t n);
    // One string's bytes, encrypted whole.
    static std::vector<std::uint8_t> encryptString(const EncryptionKey& key, std::int32_t objectNumber,
                                                   std::int32_t generation, const std::uint8_t* bytes, std::size_t n);

private:
    static constexpr std::size_t kBlock = platform::crypto::AesCbc::kBlockSize;

    void emitVector(ByteSink& out);

    std::optional<platform::crypto::Rc4> rc4_;
    std::optional<platform::crypto::AesCbc> aes_;
    std::uint8_t vector_[kBlock];
    bool vectorWritten_ = false;
    std::uint8_t pending_[kBlock];
    std::size_t pendingBytes_ = 0;
    std::vector<std::uint8_t> work_;
};

}  // namespace korvi
