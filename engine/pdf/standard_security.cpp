/*
 * Derives the RC4 values of revision 3 from passwords, permissions and identifier. The steps form
 * a chain: padded passwords give the owner key, which together with the user password, permissions
 * and identifier gives the file key. From the file key come the user key and one cipher per
 * object. Readers repeat the same chain, so byte order, hash order and round counts must stay
 * exactly as they are.
 */
#include "engine/pdf/standard_security.h"

#include <cstring>

namespace korvi {
namespace {

using platform::crypto::Md5Digest;
using platform::crypto::Rc4;

constexpr std::uint8_t kStandardPadding[32] = {
    0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E, 0x56, 0xFF, 0xFA, 0x01, 0x08,
    0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68, 0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A,
};

constexpr int kHashRounds = 50;
constexpr int kRc4Passes = 19;

// Callers pass in a digest, so with these 50 rounds the data has gone through MD5 51 times in all.
Md5Digest rehash(Md5Digest digest) {
    for (int k = 0; k < kHashRounds; ++k) digest = platform::crypto::md5(digest.data(), digest.size());
    return digest;
}

Md5Digest md5Of(platform::crypto::Hash& hash) {
    const std::vector<std::uint8_t> bytes = hash.finish();
    Md5Digest out{};
    std::memcpy(out.data(), bytes.data(), out.size());
    return out;
}

// The first pass with the key itself, then passes 1 to 19, each with a fresh
// key stream of the key XOR the pass number.
template <std::size_t N>
void encryptPasses(const std::array<std::uint8_t, 16>& key, std::array<std::uint8_t, N>& data) {
    Rc4(key.data(), key.size()).apply(data.data(), data.size());
    for (int pass = 1; pass <= kRc4Passes; ++pass) {
        std::array<std::uint8_t, 16> passKey;
        for (std::size_t k = 0; k < passKey.size(); ++k) passKey[k] = std::uint8_t(key[k] ^ pass);
        Rc4(passKey.data(), passKey.size()).apply(data.data(), data.size());
    }
}

}  // namespace

Key32 padPassword(const char* password, std::size_t maxLength) {
    Key32 out;
    std::size_t length = 0;
    if (password != nullptr) {
        // The limit never exceeds 32, whatever maxLength says, so the copy cannot overrun the
        // result. A 5-byte password is followed by the first 27 padding bytes; a null or empty one
        // gives the padding alone.
        const std::size_t limit = maxLength < out.size() ? maxLength : out.size();
        while (length < limit && password[length] != '\0') ++length;
        std::memcpy(out.data(), password, length);
    }
    std::memcpy(out.data() + length, kStandardPadding, out.size() - length);
    return out;
}

Key32 computeOwnerKey(const Key32& paddedOwner, const Key32& paddedUser) {
    const Md5Digest key = rehash(platform::crypto::md5(paddedOwner.data(), paddedOwner.size()));
    Key32 out = paddedUser;
    encryptPasses(key, out);
    return out;
}

std::int32_t computePermissions(const SecurityRecord& record) {
    // Starts from the bits that are set whatever the record says. High-resolution printing
    // (0x804), change level 4 (0x5E8) and copying (0x210) bring it to 0xFFFFFFFC, which is -4 as a
    // signed number. An unknown print or change value adds nothing.
    std::uint32_t bits = 0xFFFFF0C0u;
    if (record.printPermission == 1) bits |= 0x4;
    if (record.printPermission == 2) bits |= 0x804;
    static const std::uint32_t kChange[] = {0, 0x400, 0x100, 0x120, 0x5E8};
    if (record.changePermission < sizeof kChange / sizeof kChange[0]) bits |= kChange[record.changePermission];
    // Copying already includes the accessibility bit 0x200, so the second switch matters only when
    // copying is off.
    if (record.allowCopy != 0) {
        bits |= 0x210;
    } else if (record.allowAccessibility != 0) {
        bits |= 0x200;
    }
    return std::int32_t(bits);
}

FileKey computeFileKey(const Key32& paddedUser, const Key32& ownerKey, std::int32_t permissions,
                       const std::uint8_t* id16) {
    // Unsigned, then split low byte first: -4 is hashed as FC FF FF FF.
    const auto p = std::uint32_t(permissions);
    const std::uint8_t pBytes[4] = {std::uint8_t(p), std::uint8_t(p >> 8), std::uint8_t(p >> 16),
                                    std::uint8_t(p >> 24)};
    platform::crypto::Hash m(platform::crypto::HashAlgorithm::Md5);
    m.update(paddedUser.data(), paddedUser.size()).update(ownerKey.data(), ownerKey.size());
    m.update(pBytes, sizeof pBytes).update(id16, 16);
    return rehash(md5Of(m));
}

Key32 computeUserKey(const FileKey& fileKey, const std::uint8_t* id16) {
    platform::crypto::Hash m(platform::crypto::HashAlgorithm::Md5);
    m.update(kStandardPadding, sizeof kStandardPadding).update(id16, 16);
    Md5Digest data = md5Of(m);
    encryptPasses(fileKey, data);
    Key32 out{};
    std::memcpy(out.data(), data.data(), data.size());
    return out;
}

Rc4 objectCipher(const FileKey& fileKey, std::int32_t objectNumber, std::int32_t generation) {
    const auto n = std::uint32_t(objectNumber);
    const auto g = std::uint32_t(generation);
    // Three bytes of object number, low byte first, are enough for numbers up to kMaxObjectNumber
    // (0x7FFFFF); two bytes of generation follow.
    const std::uint8_t suffix[5] = {std::uint8_t(n), std::uint8_t(n >> 8), std::uint8_t(n >> 16), std::uint8_t(g),
                                    std::uint8_t(g >> 8)};
    platform::crypto::Hash m(platform::crypto::HashAlgorithm::Md5);
    m.update(fileKey.data(), fileKey.size()).update(suffix, sizeof suffix);
    const Md5Digest key = md5Of(m);
    return Rc4(key.data(), key.size());
}

}  // namespace korvi
