// Key material of the PDF standard security handler's revision 6 (AES-256):
// hash algorithm 2.B and the /U, /UE, /O, /OE and /Perms values, on the
// platform's SHA-2 and AES. Pure functions but for the salts, which come from
// the platform's random source.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace korvi {

using AesFileKey = std::array<std::uint8_t, 32>;
using Key48 = std::array<std::uint8_t, 48>;
using Hash32 = std::array<std::uint8_t, 32>;
using Block16 = std::array<std::uint8_t, 16>;

// The most bytes of a password's UTF-8 that revision 6 takes.
constexpr std::size_t kMaxRevision6Password = 127;

// The password as revision 6 takes it: its UTF-8 bytes, the first 127 only.
std::string revision6Password(std::string_view utf8);

// Hash algorithm 2.B over the password (already cut), an 8-byte salt and,
// for the owner's values, the 48 bytes of /U (empty for the user's).
Hash32 revision6Hash(std::string_view password, const std::uint8_t* salt8, std::string_view userKey);

struct Revision6Keys {
    Key48 user;       // /U: hash, validation salt, key salt
    Hash32 userKey;   // /UE: the file key under the user password's key
    Key48 owner;      // /O, made with /U
    Hash32 ownerKey;  // /OE
    Block16 perms;    // /Perms: /P and "adb" under the file key
};

// Every value of the encryption dictionary for these passwords (as
// revision6Password gives them), the file key and /P.
Revision6Keys computeRevision6Keys(std::string_view userPassword, std::string_view ownerPassword,
                                   const AesFileKey& fileKey, std::int32_t permissions);

}  // namespace korvi
