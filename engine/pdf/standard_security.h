// Key derivation of the PDF standard security handler, revision 3
// (RC4, 128-bit key), on the platform's MD5 and RC4. Pure functions; the
// stream and writer hold the state.
#pragma once

#include "engine/pdf/records.h"
#include "platform/crypto.h"

#include <array>
#include <cstdint>

namespace korvi {

using Key32 = std::array<std::uint8_t, 32>;
using FileKey = std::array<std::uint8_t, 16>;

// The password's bytes up to its NUL (at most maxLength), completed with the
// standard padding string, or cut, to exactly 32 bytes.
Key32 padPassword(const char* password, std::size_t maxLength = 32);
// /O from the padded owner and user passwords.
Key32 computeOwnerKey(const Key32& paddedOwner, const Key32& paddedUser);
// /P from the record's permission choices.
std::int32_t computePermissions(const SecurityRecord& record);
// The file key from the padded user password, /O, /P and the first 16 bytes
// of the identifier.
FileKey computeFileKey(const Key32& paddedUser, const Key32& ownerKey, std::int32_t permissions,
                       const std::uint8_t* id16);
// /U from the file key and the first 16 bytes of the identifier: 16 bytes
// that readers compare, then 16 zero bytes.
Key32 computeUserKey(const FileKey& fileKey, const std::uint8_t* id16);
// The RC4 key stream for one object's strings and streams.
platform::crypto::Rc4 objectCipher(const FileKey& fileKey, std::int32_t objectNumber, std::int32_t generation);

}  // namespace korvi
