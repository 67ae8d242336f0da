#include "engine/pdf/aes256_keys.h"

#include "platform/crypto.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace korvi {
namespace {

using platform::crypto::AesCbc;
using platform::crypto::Direction;
using platform::crypto::HashAlgorithm;

constexpr std::size_t kSaltSize = 8;
constexpr std::uint8_t kZeroVector[AesCbc::kBlockSize] = {};

// The file key under the key of a password, as /UE and /OE hold it.
Hash32 wrapFileKey(const Hash32& key, const AesFileKey& fileKey) {
    Hash32 out;
    std::copy(fileKey.begin(), fileKey.end(), out.begin());
    AesCbc(Direction::Encrypt, key.data(), key.size(), kZeroVector).apply(out.data(), out.size());
    return out;
}

// /U or /O and its /UE or /OE: the hash with a validation salt, both salts,
// and the file key under the hash with the key salt.
void passwordValues(std::string_view password, std::string_view userKey, const AesFileKey& fileKey, Key48& check,
                    Hash32& wrapped) {
    std::uint8_t salts[2 * kSaltSize];
    platform::crypto::randomBytes(salts, sizeof salts);
    const Hash32 hash = revision6Hash(password, salts, userKey);
    std::copy(hash.begin(), hash.end(), check.begin());
    std::copy(salts, salts + sizeof salts, check.begin() + hash.size());
    wrapped = wrapFileKey(revision6Hash(password, salts + kSaltSize, userKey), fileKey);
}

}  // namespace

std::string revision6Password(std::string_view utf8) {
    return std::string(utf8.substr(0, std::min(utf8.size(), kMaxRevision6Password)));
}

Hash32 revision6Hash(std::string_view password, const std::uint8_t* salt8, std::string_view userKey) {
    std::vector<std::uint8_t> k = platform::crypto::Hash(HashAlgorithm::Sha256)
                                      .update(password.data(), password.size())
                                      .update(salt8, kSaltSize)
                                      .update(userKey.data(), userKey.size())
                                      .finish();
    std::vector<std::uint8_t> block;
    for (int round = 0;; ++round) {
        // 64 copies of password, K and /U, encrypted with AES-128 under K's
        // first half and K's second half as vector.
        std::vector<std::uint8_t> one;
        one.insert(one.end(), password.begin(), password.end());
        one.insert(one.end(), k.begin(), k.end());
        one.insert(one.end(), userKey.begin(), userKey.end());
        block.clear();
        for (int copy = 0; copy < 64; ++copy) block.insert(block.end(), one.begin(), one.end());
        AesCbc(Direction::Encrypt, k.data(), 16, k.data() + 16).apply(block.data(), block.size());
        // The first 16 bytes as a number modulo 3 choose the next digest
        // (256 is 1 modulo 3, so their sum does).
        unsigned sum = 0;
        for (int b = 0; b < 16; ++b) sum += block[b];
        static constexpr HashAlgorithm kNext[] = {HashAlgorithm::Sha256, HashAlgorithm::Sha384, HashAlgorithm::Sha512};
        k = platform::crypto::digest(kNext[sum % 3], block.data(), block.size());
        if (round >= 63 && block.back() <= round + 1 - 32) break;
    }
    Hash32 out;
    std::copy(k.begin(), k.begin() + out.size(), out.begin());
    return out;
}

Revision6Keys computeRevision6Keys(std::string_view userPassword, std::string_view ownerPassword,
                                   const AesFileKey& fileKey, std::int32_t permissions) {
    Revision6Keys keys{};
    passwordValues(userPassword, {}, fileKey, keys.user, keys.userKey);
    const std::string_view user(reinterpret_cast<const char*>(keys.user.data()), keys.user.size());
    passwordValues(ownerPassword, user, fileKey, keys.owner, keys.ownerKey);

    // /P low byte first, four 0xFF, "T" (metadata encrypted), "adb", four
    // random bytes; one block under the file key without chaining.
    const auto p = static_cast<std::uint32_t>(permissions);
    Block16& perms = keys.perms;
    for (int b = 0; b < 4; ++b) perms[b] = static_cast<std::uint8_t>(p >> (8 * b));
    std::fill(perms.begin() + 4, perms.begin() + 8, 0xFF);
    std::memcpy(perms.data() + 8, "Tadb", 4);
    platform::crypto::randomBytes(perms.data() + 12, 4);
    AesCbc(Direction::Encrypt, fileKey.data(), fileKey.size(), kZeroVector).apply(perms.data(), perms.size());
    return keys;
}

}  // namespace korvi
