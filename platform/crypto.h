// Cryptography from the system's own libraries: random bytes.
#pragma once

#include <cstddef>
#include <stdexcept>

namespace platform::crypto {

// The system's cryptography refused a call (no such algorithm, no random
// bytes); what() names the call.
class CryptoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// n bytes from the system's cryptographic random source.
void randomBytes(void* out, std::size_t n);

}  // namespace platform::crypto
