#include "platform/crypto.h"
#include "platform/wintypes.h"

#include <bcrypt.h>


namespace platform::crypto {

void randomBytes(void* out, std::size_t n) {
    auto* p = static_cast<unsigned char*>(out);
    while (n > 0) {
        const ULONG part = n > 0x10000000 ? 0x10000000 : static_cast<ULONG>(n);
        if (!BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, p, part, BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
            throw CryptoError("BCryptGenRandom failed");
        p += part;
        n -= part;
    }
}

}  // namespace platform::crypto
